#include "core/data/globals.h"
#include "core/data/translations.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void lookupOrder_data();
    void lookupOrder();
    void bothKeyFormsAgree();
    void argumentReplacesEveryS1();
    void unreadableTablesKeepWhatTheyHad();
    void withoutAnyTableKeysShowThemselves();
    void resourceTablesLoad();

private:
    QString writeTable(const QString& name, const QByteArray& json);
    QTemporaryDir m_dir;
    QString m_user;
    QString m_english;
};

QString TestTranslations::writeTable(const QString& name, const QByteArray& json)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        qFatal("cannot write a fixture table");
    return path;
}

void TestTranslations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A user table (Chinese-like) and the English fallback.
    m_user =
        writeTable(QStringLiteral("user.json"),
                   "{\n"
                   "  \"Cancel\": \"\xe5\x8f\x96\xe6\xb6\x88\",\n"
                   "  \"reg_enable\": \"\xe5\x90\xaf\xe7\x94\xa8 S1\",\n"
                   "  \"Remind Me Later\": \"\xe7\xa8\x8d\xe5\x90\x8e\xe6\x8f\x90\xe9\x86\x92\",\n"
                   "  \"count\": 5,\n"
                   "  \"broken\": null,\n"
                   "  \"listed\": [\"a\"],\n"
                   "  \"nested\": {\"a\": 1},\n"
                   "  \"\xe4\xb8\xad\xe6\x96\x87\": \"zh key\"\n"
                   "}\n");
    m_english = writeTable(QStringLiteral("en.json"),
                           "{\"Cancel\":\"Cancel\",\"reg_enable\":\"Enable S1\","
                           "\"symbol_like\":\"\xe2\x98\x85\",\"broken\":\"English broken\","
                           "\"reg_tip_quit_app\":\"Are you sure to quit S1?\","
                           "\"only_english\":\"From English\"}");
}

void TestTranslations::init()
{
    loadLanguageTable(m_user);
    loadFallbackLanguageTable(m_english);
}

void TestTranslations::lookupOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("user table first") << "Cancel" << QString::fromUtf8("\xe5\x8f\x96\xe6\xb6\x88");
    QTest::newRow("English behind it") << "symbol_like" << QString::fromUtf8("\xe2\x98\x85");
    QTest::newRow("neither: the key") << "no such key"
                                      << "no such key";
    QTest::newRow("empty key") << ""
                               << "";
    QTest::newRow("number as text") << "count"
                                    << "5";
    QTest::newRow("object as compact text") << "nested"
                                            << "{\"a\":1}";
    // Present in the user table but unusable: the key, English not consulted.
    QTest::newRow("null wins over English") << "broken"
                                            << "broken";
    QTest::newRow("array gives the key") << "listed"
                                         << "listed";
    QTest::newRow("case-sensitive") << "cancel"
                                    << "cancel";
    QTest::newRow("UTF-8 key") << QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87") << "zh key";
}

void TestTranslations::lookupOrder()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(::tr(key), expected);
}

void TestTranslations::bothKeyFormsAgree()
{
    for (const char* key :
         {"Cancel", "symbol_like", "missing", "count", "broken", "\xe4\xb8\xad\xe6\x96\x87"})
        QCOMPARE(::tr(key), ::tr(QString::fromUtf8(key)));
    QCOMPARE(::tr(static_cast<const char*>(nullptr)), QString());
}

void TestTranslations::argumentReplacesEveryS1()
{
    loadLanguageTable(m_english);
    QCOMPARE(trWithArg(QStringLiteral("reg_enable"), QStringLiteral("Clipboard")),
             QStringLiteral("Enable Clipboard"));
    QCOMPARE(trWithArg(QStringLiteral("reg_tip_quit_app"), appName),
             QStringLiteral("Are you sure to quit Brimlet?"));
    // Every occurrence, case-sensitive, also in a key that shows itself.
    QCOMPARE(trWithArg(QStringLiteral("S1 and S1, not s1"), QStringLiteral("x")),
             QStringLiteral("x and x, not s1"));
    QCOMPARE(trWithArg(QStringLiteral("only_english"), QStringLiteral("x")),
             QStringLiteral("From English"));
}

void TestTranslations::unreadableTablesKeepWhatTheyHad()
{
    loadLanguageTable(m_dir.filePath(QStringLiteral("missing.json")));
    QCOMPARE(::tr("Cancel"), QString::fromUtf8("\xe5\x8f\x96\xe6\xb6\x88"));
    loadLanguageTable(writeTable(QStringLiteral("bad.json"), "{\"Cancel\": \"x\""));
    QCOMPARE(::tr("Cancel"), QString::fromUtf8("\xe5\x8f\x96\xe6\xb6\x88"));
    loadFallbackLanguageTable(writeTable(QStringLiteral("empty.json"), ""));
    QCOMPARE(::tr("symbol_like"), QString::fromUtf8("\xe2\x98\x85"));
}

void TestTranslations::withoutAnyTableKeysShowThemselves()
{
    // A table whose root is no object is no table: lookups go on.
    loadLanguageTable(writeTable(QStringLiteral("array.json"), "[\"Cancel\"]"));
    QCOMPARE(::tr("Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(::tr("only_english"), QStringLiteral("From English"));
    languageTable.setText(QStringLiteral("null"));
    fallbackLanguageTable.setText(QStringLiteral("null"));
    QCOMPARE(::tr("only_english"), QStringLiteral("only_english"));
    QCOMPARE(trWithArg(QStringLiteral("reg_enable"), QStringLiteral("X")),
             QStringLiteral("reg_enable"));
}

void TestTranslations::resourceTablesLoad()
{
    const QString english = QStringLiteral(":res/lang/lang_en.json");
    const QString chinese = QStringLiteral(":res/lang/lang_zh.json");
    QVERIFY(QFile::exists(english));
    QVERIFY(QFile::exists(chinese));

    loadLanguageTable(chinese);
    loadFallbackLanguageTable(english);
    QCOMPARE(::tr("app_name"), QStringLiteral("Brimlet"));
    QVERIFY(::tr("Cancel") != QLatin1String("Cancel"));
    // Only in the English table: found behind the Chinese one.
    QCOMPARE(::tr("symbol_like"), QString::fromUtf8("\xe2\x98\x85"));
    languageTable.setText(QStringLiteral("null"));
    QCOMPARE(::tr("Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(::tr("Remind Me Later"), QStringLiteral("Remind Me Later"));
    QCOMPARE(trWithArg(QStringLiteral("reg_enable"), QStringLiteral("Clip")),
             QStringLiteral("Enable Clip"));
}

BRIMLET_TEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
