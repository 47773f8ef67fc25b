#include "match/pinyin.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

namespace {

// The GB2312 character at a zone-position code, through Qt's own codec: an
// independent source for the generated table.
QString gbCharacter(QTextCodec* codec, int qw)
{
    const char bytes[] = {char(qw / 100 + 0xA0), char(qw % 100 + 0xA0)};
    return codec->toUnicode(bytes, 2);
}

quint16 gbCode(int qw)
{
    return quint16((qw / 100 + 0xA0) << 8 | (qw % 100 + 0xA0));
}

bool isUpperAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

} // namespace

class TestPinyin : public QObject
{
    Q_OBJECT
private slots:
    void keysOfNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("pinyin");
        QTest::newRow("china") << "中国"
                               << "ZG"
                               << "ZHONGGUO";
        QTest::newRow("music") << "音乐"
                               << "YL"
                               << "YINLE";
        QTest::newRow("ascii stays in initials only") << "QQ音乐"
                                                      << "QQYL"
                                                      << "YINLE";
        QTest::newRow("digits and spaces") << "3 号 线"
                                           << "3 H X"
                                           << "HAOXIAN";
        QTest::newRow("latin words") << "Hello World"
                                     << "HW"
                                     << "";
        QTest::newRow("double space") << "a  b"
                                      << "ab"
                                      << "";
        QTest::newRow("words keep their case") << "Visual studio Code"
                                               << "VsC"
                                               << "";
        QTest::newRow("tab does not split") << "\tTab Word"
                                            << "\tW"
                                            << "";
        QTest::newRow("leading and trailing spaces") << "  x y  "
                                                     << "xy"
                                                     << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("emoji adds nothing") << QString::fromUtf8("😀中") << "Z"
                                            << "ZHONG";
        QTest::newRow("full-width comma adds nothing") << "中，国"
                                                       << "ZG"
                                                       << "ZHONGGUO";
        QTest::newRow("latin-1 letter in mixed text") << "é中"
                                                      << "Z"
                                                      << "ZHONG";
        QTest::newRow("U+00FF is not latin") << "ÿ"
                                             << ""
                                             << "";
        QTest::newRow("level 2 has a syllable, no initial") << "芈月"
                                                            << "Y"
                                                            << "MIYUE";
        // Polyphonic characters come under the reading that files them.
        QTest::newRow("chang, not zhang") << "长城"
                                          << "CC"
                                          << "CHANGCHENG";
        QTest::newRow("xing") << "行"
                              << "X"
                              << "XING";
        QTest::newRow("zhong") << "重"
                               << "Z"
                               << "ZHONG";
        QTest::newRow("du") << "都"
                            << "D"
                            << "DU";
        QTest::newRow("da") << "大"
                            << "D"
                            << "DA";
        QTest::newRow("ling") << "拎"
                              << "L"
                              << "LING";
        QTest::newRow("lv") << "绿"
                            << "L"
                            << "LV";
    }
    void keysOfNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QFETCH(QString, pinyin);
        QCOMPARE(toPinyinInitials(text), initials);
        QCOMPARE(toPinyin(text), pinyin);
        QVERIFY(!toPinyin(text).isNull());
        QVERIFY(!toPinyinInitials(text).isNull());
    }

    void syllablesOfCodes_data()
    {
        QTest::addColumn<int>("qw");
        QTest::addColumn<QString>("syllable");
        QTest::newRow("first") << 1601 << "A";
        QTest::newRow("end of a") << 1602 << "A";
        QTest::newRow("ai") << 1603 << "AI";
        QTest::newRow("end of ai") << 1615 << "AI";
        QTest::newRow("an") << 1616 << "AN";
        QTest::newRow("ang") << 1625 << "ANG";
        QTest::newRow("ao") << 1636 << "AO";
        QTest::newRow("ba") << 1637 << "BA";
        QTest::newRow("ba across a row") << 1654 << "BA";
        QTest::newRow("guo") << 2588 << "GUO";
        QTest::newRow("end of guo") << 2593 << "GUO";
        QTest::newRow("zhong") << 5448 << "ZHONG";
        QTest::newRow("end of zhong") << 5458 << "ZHONG";
        QTest::newRow("zuo") << 5582 << "ZUO";
        QTest::newRow("last of level 1") << 5589 << "ZUO";
        QTest::newRow("empty place after level 1") << 5590 << "";
        QTest::newRow("first of level 2") << 5601 << "CHU";
        QTest::newRow("mi") << 5634 << "MI";
        QTest::newRow("bei") << 5635 << "BEI";
        QTest::newRow("last of level 2") << 8794 << "ZHA";
        QTest::newRow("after level 2") << 8795 << "";
        QTest::newRow("symbol") << 101 << "";
        QTest::newRow("before level 1") << 1600 << "";
        QTest::newRow("no place 95") << 1695 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1601 << "";
    }
    void syllablesOfCodes()
    {
        QFETCH(int, qw);
        QFETCH(QString, syllable);
        QCOMPARE(quweiToPinyin(qw), syllable);
        QVERIFY(!quweiToPinyin(qw).isNull());
    }

    void firstLetterRanges_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<char>("letter");
        const struct
        {
            char letter;
            int first;
            int last;
        } ranges[] = {
            {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED},
            {'D', 0xB4EE, 0xB6E9}, {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0},
            {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6}, {'J', 0xBBF7, 0xBFA5},
            {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
            {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9},
            {'Q', 0xC6DA, 0xC8BA}, {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9},
            {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3}, {'X', 0xCEF4, 0xD1B8},
            {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
        };
        for (const auto& r : ranges)
            QTest::newRow(QByteArray(1, r.letter).constData()) << r.first << r.last << r.letter;
    }
    void firstLetterRanges()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(char, letter);
        QCOMPARE(pinyinFirstLetter(quint16(first)), letter);
        QCOMPARE(pinyinFirstLetter(quint16(last)), letter);
        QVERIFY(pinyinFirstLetter(quint16(first - 1)) != letter);
        QVERIFY(pinyinFirstLetter(quint16(last + 1)) != letter);
    }

    void firstLetterOutsideLevelOne_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<char>("letter");
        QTest::newRow("zero") << 0 << char(0);
        QTest::newRow("ascii letter") << int('a') << 'a';
        QTest::newRow("ascii digit") << int('7') << '7';
        QTest::newRow("delete") << 0x7F << char(0x7F);
        QTest::newRow("one high byte") << 0x80 << char(0);
        QTest::newRow("symbol") << 0xA1A1 << char(0);
        QTest::newRow("before a") << 0xB0A0 << char(0);
        QTest::newRow("empty place after z") << 0xD7FA << char(0);
        QTest::newRow("level 2") << 0xD8A1 << char(0);
        // GBK codes inside the level-1 span whose second byte is below 0xA1
        // are no level-1 hanzi.
        QTest::newRow("gbk inside b") << 0xB140 << char(0);
        QTest::newRow("gbk inside z") << 0xD680 << char(0);
    }
    void firstLetterOutsideLevelOne()
    {
        QFETCH(int, code);
        QFETCH(char, letter);
        QCOMPARE(pinyinFirstLetter(quint16(code)), letter);
    }

    // Every GB2312 hanzi, reached through Qt's codec, converts as its code
    // says: the generated table agrees with the codec place by place.
    void everyHanziAgreesWithItsCode()
    {
        QTextCodec* codec = QTextCodec::codecForName("GB18030");
        QVERIFY(codec);
        int levelTwoWithSyllable = 0;
        for (int row = 16; row <= 87; ++row) {
            for (int place = 1; place <= 94; ++place) {
                const int qw = row * 100 + place;
                if (qw > 5589 && qw < 5601)
                    continue;
                const QString hanzi = gbCharacter(codec, qw);
                QCOMPARE(hanzi.size(), 1);
                const QString syllable = quweiToPinyin(qw);
                QCOMPARE(toPinyin(hanzi), syllable);
                QVERIFY2(isUpperAscii(syllable), qPrintable(QString::number(qw)));
                if (qw <= 5589) {
                    QVERIFY2(!syllable.isEmpty(), qPrintable(QString::number(qw)));
                    const char letter = pinyinFirstLetter(gbCode(qw));
                    QCOMPARE(toPinyinInitials(hanzi), QString(QLatin1Char(letter)));
                    QCOMPARE(syllable.at(0), QLatin1Char(letter));
                } else {
                    QCOMPARE(toPinyinInitials(hanzi), QString());
                    levelTwoWithSyllable += syllable.isEmpty() ? 0 : 1;
                }
            }
        }
        QCOMPARE(levelTwoWithSyllable, 3008);
    }

    // A hanzi outside GB2312 (here one GBK adds) has no key.
    void hanziOutsideGb2312()
    {
        QTextCodec* codec = QTextCodec::codecForName("GB18030");
        QVERIFY(codec);
        const QString gbk = codec->toUnicode("\xB1\x40", 2);
        QCOMPARE(gbk.size(), 1);
        QCOMPARE(toPinyinInitials(QStringLiteral("a") + gbk), QStringLiteral("a"));
        QCOMPARE(toPinyin(gbk + QStringLiteral("中")), QStringLiteral("ZHONG"));
    }

    // Every BMP character, lone surrogates and random mixtures: no crash, the
    // same answer twice, keys made only of what they may hold.
    void anyTextIsSafe()
    {
        for (uint u = 0; u <= 0xFFFF; ++u) {
            const QString text = QString(QChar(ushort(u))) + QStringLiteral("中");
            const QString pinyin = toPinyin(text);
            QVERIFY(pinyin.endsWith(QLatin1String("ZHONG")));
            QVERIFY(isUpperAscii(pinyin));
            const QString initials = toPinyinInitials(text);
            QVERIFY(initials.endsWith(QLatin1Char('Z')));
            for (const QChar c : initials)
                QVERIFY(c.unicode() < 0x80);
        }
        QRandomGenerator random(20211027);
        for (int i = 0; i < 2000; ++i) {
            QString text;
            const int length = random.bounded(12);
            for (int k = 0; k < length; ++k) {
                switch (random.bounded(4)) {
                case 0:
                    text += QChar(ushort(random.bounded(0x80)));
                    break;
                case 1:
                    text += QChar(ushort(0x4E00 + random.bounded(0x5200)));
                    break;
                case 2: {
                    const uint emoji = 0x1F600u + random.bounded(0x50u);
                    text += QString::fromUcs4(&emoji, 1);
                    break;
                }
                default:
                    text += QChar(ushort(random.bounded(0x10000)));
                }
            }
            const QString pinyin = toPinyin(text);
            QCOMPARE(toPinyin(text), pinyin);
            QCOMPARE(toPinyinInitials(text), toPinyinInitials(text));
            QVERIFY(isUpperAscii(pinyin));
        }
    }
};

QObject* createPinyinTest()
{
    return new TestPinyin;
}

#include "tst_pinyin.moc"
