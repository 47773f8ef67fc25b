// The language tables as the program loads them: through the resources. What
// is checked here are the faults a user would see: a table that does not load
// (every text falls back to its key), a translation that loses the argument of
// its text or breaks a file-dialog filter, and a key the code or a layout asks
// for that no table holds.

#include "core/data/fileio.h"
#include "support/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

const QString englishPath = QStringLiteral(":res/lang/lang_en.json");
const QString chinesePath = QStringLiteral(":res/lang/lang_zh.json");

QJsonObject readTable(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open ") + path;
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return {};
    }
    return doc.object();
}

// Group `group` of every match of `pattern` in `text`, in order.
QStringList capturedAll(const QRegularExpression& pattern, const QString& text, int group)
{
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(group);
    return found;
}

// The argument markers the program fills: "S1" (trWithArg) and "%1", "%2" (QString::arg).
QStringList placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("S1|%[1-9]"));
    QStringList found = capturedAll(marker, text, 0);
    found.removeDuplicates();
    found.sort();
    return found;
}

QStringList spanColours(const QString& text)
{
    static const QRegularExpression colour(QStringLiteral("color:\\s*([^;'\"]+)"));
    QStringList found = capturedAll(colour, text, 1);
    for (QString& value : found)
        value = value.trimmed();
    return found;
}

// The entry form Qt's file dialog accepts (its own filter pattern); anything
// else, such as full-width parentheses, makes the dialog filter on the whole text.
const QRegularExpression& filterEntry()
{
    static const QRegularExpression entry(
        QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
    return entry;
}

// Drops C++ comments, keeping string and character literals intact.
QString stripComments(const QString& source)
{
    QString out;
    out.reserve(source.size());
    const int n = source.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < n ? source.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && source.at(i) != QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            out += c;
            for (++i; i < n && source.at(i) != c; ++i) {
                out += source.at(i);
                if (source.at(i) == QLatin1Char('\\') && i + 1 < n)
                    out += source.at(++i);
            }
            if (i < n)
                out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Literal keys given to the program's lookup (`tr`, `::tr`, `trWithArg`), not
// to QObject::tr or a member named tr.
QStringList keysLookedUpInSource(const QString& source)
{
    static const QRegularExpression call(
        QStringLiteral("(\\w*::|\\.|->)?\\b(?:tr|trWithArg)\\s*\\(\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList keys;
    auto it = call.globalMatch(stripComments(source));
    while (it.hasNext()) {
        const auto match = it.next();
        const QString qualifier = match.captured(1);
        if (qualifier.isEmpty() || qualifier == QLatin1String("::")) {
            QString key = match.captured(2);
            key.replace(QLatin1String("\\\""), QLatin1String("\""));
            key.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            keys << key;
        }
    }
    return keys;
}

// Keys of "@app:" references in a layout resource.
QStringList keysLookedUpInLayout(const QString& layout)
{
    static const QRegularExpression reference(QStringLiteral("\"@app:((?:[^\"\\\\]|\\\\.)+)\""));
    return capturedAll(reference, layout, 1);
}

} // namespace

class TestLangTables final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tableLoadsAsFlatTexts_data();
    void tableLoadsAsFlatTexts();
    void bothLanguagesHoldTheSameKeys();
    void translationKeepsArgumentsAndColours();
    void argumentTextsHoldTheirMarkers_data();
    void argumentTextsHoldTheirMarkers();
    void fileDialogFiltersStayUsable();

    void lookupScanFindsProgramKeys_data();
    void lookupScanFindsProgramKeys();
    void everyKeyTheProgramLooksUpExists();

private:
    QJsonObject m_english;
    QJsonObject m_chinese;
};

void TestLangTables::initTestCase()
{
    QString error;
    m_english = readTable(englishPath, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_chinese = readTable(chinesePath, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestLangTables::tableLoadsAsFlatTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("English") << englishPath;
    QTest::newRow("Chinese") << chinesePath;
}

void TestLangTables::tableLoadsAsFlatTexts()
{
    QFETCH(QString, path);
    QString error;
    const QJsonObject table = readTable(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(table.size() > 200);
    // A value that is no text makes the lookup show the key; an empty text
    // makes a dialog drop the button it labels.
    for (auto it = table.begin(); it != table.end(); ++it) {
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
    }
    QCOMPARE(table.value(QStringLiteral("app_name")).toString(), QStringLiteral("Brimlet"));
}

void TestLangTables::bothLanguagesHoldTheSameKeys()
{
    QStringList onlyEnglish;
    QStringList onlyChinese;
    for (const QString& key : m_english.keys())
        if (!m_chinese.contains(key))
            onlyEnglish << key;
    for (const QString& key : m_chinese.keys())
        if (!m_english.contains(key))
            onlyChinese << key;
    // The stars are symbols for every language; the two update buttons read
    // as their keys in English.
    QCOMPARE(onlyEnglish, (QStringList{"symbol_like", "symbol_normal"}));
    QCOMPARE(onlyChinese, (QStringList{"Remind Me Later", "Skip For Now"}));
}

void TestLangTables::translationKeepsArgumentsAndColours()
{
    for (auto it = m_english.begin(); it != m_english.end(); ++it) {
        if (!m_chinese.contains(it.key()))
            continue;
        const QString english = it.value().toString();
        const QString chinese = m_chinese.value(it.key()).toString();
        QVERIFY2(
            placeholders(english) == placeholders(chinese),
            qPrintable(QStringLiteral("%1: \"%2\" vs \"%3\"").arg(it.key(), english, chinese)));
        QVERIFY2(
            spanColours(english) == spanColours(chinese),
            qPrintable(QStringLiteral("%1: \"%2\" vs \"%3\"").arg(it.key(), english, chinese)));
    }
}

void TestLangTables::argumentTextsHoldTheirMarkers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("markers");
    // Texts the code fills with a name, a path, or an engine and a query.
    QTest::newRow("enable switch") << "reg_enable" << QStringList{"S1"};
    QTest::newRow("disable prompt") << "reg_tip_disable" << QStringList{"S1"};
    QTest::newRow("quit prompt") << "reg_tip_quit_app" << QStringList{"S1"};
    QTest::newRow("folder request") << "request_file_msg" << QStringList{"S1"};
    QTest::newRow("web search") << "reg_search_web" << QStringList{"%1", "%2"};
}

void TestLangTables::argumentTextsHoldTheirMarkers()
{
    QFETCH(QString, key);
    QFETCH(QStringList, markers);
    QCOMPARE(placeholders(m_english.value(key).toString()), markers);
    QCOMPARE(placeholders(m_chinese.value(key).toString()), markers);
}

void TestLangTables::fileDialogFiltersStayUsable()
{
    int filters = 0;
    for (const QString& key : m_english.keys()) {
        if (!key.startsWith(QLatin1String("format_")))
            continue;
        ++filters;
        QList<QStringList> patterns;
        for (const QJsonObject* table : {&m_english, &m_chinese}) {
            const QString filter = table->value(key).toString();
            QStringList tablePatterns;
            for (const QString& entry : filter.split(QStringLiteral(";;"))) {
                const auto match = filterEntry().match(entry);
                QVERIFY2(match.hasMatch(), qPrintable(key + QStringLiteral(": ") + entry));
                QVERIFY2(!match.captured(2).trimmed().isEmpty(),
                         qPrintable(key + QStringLiteral(": ") + entry));
                tablePatterns << match.captured(2).simplified();
            }
            patterns << tablePatterns;
        }
        // Only the names are translated: the same entries, in the same order.
        QCOMPARE(patterns.at(1), patterns.at(0));
    }
    QVERIFY(filters >= 4);
}

void TestLangTables::lookupScanFindsProgramKeys_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("global lookup") << R"(label->setText(::tr("Copy")); tip = tr("tip_reset");)"
                                   << QStringList{"Copy", "tip_reset"};
    QTest::newRow("with argument")
        << R"(trWithArg("reg_enable", name))" << QStringList{"reg_enable"};
    QTest::newRow("Qt's own tr") << R"(QObject::tr("Qt text"); widget->tr("x"); item.tr("y");)"
                                 << QStringList{};
    QTest::newRow("other names") << R"(ptr("a"); attr("b"); trace("c"); str("d");)"
                                 << QStringList{};
    QTest::newRow("comments") << "// tr(\"old\")\n/* tr(\"older\") */ tr(\"Paste\")"
                              << QStringList{"Paste"};
    QTest::newRow("comment marks in a string")
        << R"(tr("a//b"); tr("c/*d"); tr("Cut"))" << QStringList{"a//b", "c/*d", "Cut"};
}

void TestLangTables::lookupScanFindsProgramKeys()
{
    QFETCH(QString, source);
    QFETCH(QStringList, keys);
    QCOMPARE(keysLookedUpInSource(source), keys);
}

void TestLangTables::everyKeyTheProgramLooksUpExists()
{
    // A key no table holds shows as itself: an identifier on screen in every
    // language, or an English text in the Chinese interface.
    const auto known = [this](const QString& key) {
        if (m_english.contains(key))
            return true;
        const bool readsAsEnglish =
            !key.contains(QLatin1Char('_')) && !key.isEmpty() && key.at(0).isUpper();
        return readsAsEnglish && m_chinese.contains(key);
    };

    QStringList missing;
    int scanned = 0;

    const QString root = QStringLiteral(BRIMLET_SRC_DIR);
    QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
    QDirIterator sources(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        const QString path = sources.next();
        ++scanned;
        for (const QString& key : keysLookedUpInSource(readTextFile(path)))
            if (!known(key))
                missing << QStringLiteral("%1 (%2)").arg(key, QDir(root).relativeFilePath(path));
    }

    QDirIterator resources(QStringLiteral(":/res"), {QStringLiteral("*.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
    while (resources.hasNext()) {
        const QString path = resources.next();
        if (path.contains(QLatin1String("/lang/")))
            continue;
        for (const QString& key : keysLookedUpInLayout(readTextFile(path)))
            if (!known(key))
                missing << QStringLiteral("%1 (%2)").arg(key, path);
    }

    QVERIFY(scanned > 0);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("keys missing from the language tables: ") +
                        missing.join(QStringLiteral(", "))));
}

BRIMLET_TEST_GUILESS_MAIN(TestLangTables)
#include "tst_langtables.moc"
