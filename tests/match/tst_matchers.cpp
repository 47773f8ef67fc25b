#include "match/matchers.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString green = QStringLiteral("#43ae3c");

QString span(const QString& inner)
{
    return QStringLiteral("<span style=\"color:#43ae3c\">") + inner + QStringLiteral("</span>");
}

QString randomText(QRandomGenerator& random, int maxLength)
{
    static const QString alphabet = QStringLiteral("aAbBcC-中国é") + QString::fromUtf8("😀");
    QString text;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i) {
        if (random.bounded(8) == 0)
            text += QChar(ushort(random.bounded(0x10000)));
        else
            text += alphabet.at(random.bounded(alphabet.size()));
    }
    return text;
}

// The matching rule written out step by step, to check the fast one against.
bool referenceFuzzyMatch(const QString& text, const QString& query)
{
    int ti = 0;
    int qi = 0;
    int breaks = 0;
    bool lastMatched = false;
    while (qi < query.size()) {
        if (text.size() - ti < query.size() - qi)
            return false;
        while (true) {
            const bool equal = text.at(ti++).toLower() == query.at(qi).toLower();
            if (equal) {
                lastMatched = true;
                ++qi;
                break;
            }
            if (lastMatched && ++breaks > 2)
                return false;
            lastMatched = false;
            if (text.size() - ti < query.size() - qi)
                return false;
        }
    }
    return true;
}

} // namespace

class TestMatchers : public QObject
{
    Q_OBJECT
private slots:
    void fuzzy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");
        QTest::newRow("two runs") << "abcxdef"
                                  << "abd" << true;
        QTest::newRow("three runs") << "a-b-cd"
                                    << "abcd" << true;
        QTest::newRow("four runs") << "a-b-c-d"
                                   << "abcd" << false;
        QTest::newRow("text too short") << "ab"
                                        << "abc" << false;
        QTest::newRow("empty query") << "abc"
                                     << "" << true;
        QTest::newRow("empty query, empty text") << ""
                                                 << "" << true;
        QTest::newRow("empty text") << ""
                                    << "a" << false;
        QTest::newRow("gaps before the first match are free") << "xxxxab"
                                                              << "ab" << true;
        QTest::newRow("case ignored") << "Text Tool"
                                      << "TT" << true;
        QTest::newRow("case ignored beyond ascii") << "ÉCOLE"
                                                   << "école" << true;
        QTest::newRow("order kept") << "abc"
                                    << "cba" << false;
        QTest::newRow("repeated letters") << "aab"
                                          << "ab" << true;
        QTest::newRow("hanzi") << "中国人民"
                               << "中民" << true;
        QTest::newRow("pinyin initials") << "ZHONGGUO"
                                         << "zg" << true;
        // Matched greedily from the left: a later contiguous copy is not sought.
        QTest::newRow("greedy") << "a-b-c-dabcd"
                                << "abcd" << false;
        QTest::newRow("surrogate pair")
            << QString::fromUtf8("x😀y") << QString::fromUtf8("😀y") << true;
        // The two characters beyond ASCII that an ASCII query letter matches.
        QTest::newRow("kelvin sign") << QStringLiteral("\u212A") << "k" << true;
        QTest::newRow("dotted capital I") << QStringLiteral("\u0130x") << "ix" << true;
        QTest::newRow("dotted capital I is no j") << QStringLiteral("\u0130") << "j" << false;
        QTest::newRow("capital sharp s lowers")
            << QStringLiteral("STRA\u1E9EE") << "straße" << true;
        // Queries longer than most are matched alike.
        QTest::newRow("long query") << QString(20, 'a') + "-" + QString(20, 'B')
                                    << QString(20, 'A') + QString(20, 'b') << true;
        QTest::newRow("long query, four runs") << QString(10, 'a') + "-" + QString(10, 'a') + "-" +
                                                      QString(10, 'a') + "-" + QString(10, 'a')
                                               << QString(40, 'a') << false;
    }
    void fuzzy()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(fuzzyMatch(text, query), match);
    }

    // Every character matches itself and its lower case, whatever table
    // the matcher skips.
    void everyCharacterMatchesItsLowerCase()
    {
        for (uint u = 0; u <= 0xFFFF; ++u) {
            const auto c = QChar(ushort(u));
            QVERIFY2(fuzzyMatch(QString(c), QString(c.toLower())),
                     qPrintable(QString::number(u, 16)));
            QVERIFY(fuzzyMatch(QString(c), QString(c)));
            QVERIFY(fuzzyMatch(QString(c.toUpper()), QString(c.toLower())) ==
                    (c.toUpper().toLower() == c.toLower()));
        }
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("rich");
        QTest::newRow("first only") << "Text Tool"
                                    << "t" << false << span("T") + "ext Tool";
        QTest::newRow("all, either case")
            << "Text Tool"
            << "t" << true << span("T") + "ex" + span("t") + " " + span("T") + "ool";
        QTest::newRow("spelled as the text spells it") << "Notes"
                                                       << "NOTE" << false << span("Note") + "s";
        QTest::newRow("no occurrence") << "Notes"
                                       << "x" << true << "Notes";
        QTest::newRow("empty query") << "Notes"
                                     << "" << true << "Notes";
        QTest::newRow("occurrences do not overlap") << "aaa"
                                                    << "aa" << true << span("aa") + "a";
        QTest::newRow("markup in the name is text")
            << "a<b> & c"
            << "b" << true << "a&lt;" + span("b") + "&gt; &amp; c";
        QTest::newRow("query of markup") << "x<y"
                                         << "<" << false << "x" + span("&lt;") + "y";
        QTest::newRow("markup with an empty query") << "<i>"
                                                    << "" << false << "&lt;i&gt;";
    }
    void highlight()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, all);
        QFETCH(QString, rich);
        QCOMPARE(highlightMatch(text, query, all, green), rich);
    }

    // Random texts with surrogates and every kind of character: the matcher
    // follows the rule, a prefix always matches, the highlight only adds spans.
    void randomTexts()
    {
        QRandomGenerator random(6);
        for (int i = 0; i < 5000; ++i) {
            const QString text = randomText(random, 24);
            const QString query = randomText(random, 4);
            QCOMPARE(fuzzyMatch(text, query), referenceFuzzyMatch(text, query));
            QVERIFY(fuzzyMatch(text, text.left(random.bounded(5))));
            for (const bool all : {false, true}) {
                const QString rich = highlightMatch(text, query, all, green);
                QString plain = rich;
                plain.remove(QStringLiteral("<span style=\"color:#43ae3c\">"));
                plain.remove(QStringLiteral("</span>"));
                QCOMPARE(plain, text.toHtmlEscaped());
            }
        }
    }
};

QObject* createMatchersTest()
{
    return new TestMatchers;
}

#include "tst_matchers.moc"
