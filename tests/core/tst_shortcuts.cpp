#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/seams.h"
#include "support/startrecorder.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace {

void writeTable(const QByteArray& text)
{
    QVERIFY(writeEdbFile(text, shortcutConfigPath(), true));
}

// The saved table's "shortcuts" member as compact text.
QString savedShortcuts()
{
    JSON saved(readEdbFile(shortcutConfigPath(), true));
    return saved.get("shortcuts").toString();
}

} // namespace

class TestShortcuts final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
        QFile::remove(shortcutConfigPath());
        QDir(shortcutConfigPath()).removeRecursively();
    }

    void withoutATableTheDefaultsExist()
    {
        loadShortcuts();
        QCOMPARE(appShortcuts.size(), 3);
        const QList<QPair<int, QKeySequence>> expected{
            {1002, QKeySequence(Qt::CTRL | Qt::Key_Space)},
            {1003, QKeySequence(Qt::CTRL | Qt::Key_QuoteLeft)},
            {1004, QKeySequence(Qt::Key_F1)},
        };
        for (int i = 0; i < expected.size(); ++i) {
            AppShortcut* shortcut = appShortcuts[i];
            QCOMPARE(shortcut->appId, expected[i].first);
            QCOMPARE(shortcut->shortcut(), expected[i].second);
            QCOMPARE(shortcut->type, 0);
            QCOMPARE(shortcut->nativeKey, 0u);
            QCOMPARE(shortcut->parent(), QCoreApplication::instance());
            QCOMPARE(findAppShortcut(expected[i].first), shortcut);
            // No X server here: registering fails cleanly, the key stays.
            QVERIFY(!shortcut->isRegistered());
        }
        // Defaults reach the file only with the first save.
        QVERIFY(!QFile::exists(shortcutConfigPath()));
        saveShortcuts();
        QCOMPARE(savedShortcuts(),
                 QString(R"([{"key":"Ctrl+Space","val":1002},)"
                         R"({"key":"Ctrl+`","val":1003},{"key":"F1","val":1004}])"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("saved");
        const QString defaults1003 = R"({"key":"Ctrl+`","val":1003})";
        const QString defaults1004 = R"({"key":"F1","val":1004})";
        QTest::newRow("empty key keeps the app without a default")
            << QByteArray(R"({"shortcuts":[{"key":"","val":1002}]})")
            << R"([{"key":"","val":1002},)" + defaults1003 + "," + defaults1004 + "]";
        QTest::newRow("first entry per app wins")
            << QByteArray(R"({"shortcuts":[{"key":"Ctrl+Alt+Q","val":1004},)"
                          R"({"key":"Ctrl+Alt+W","val":1004}]})")
            << R"([{"key":"Ctrl+Alt+Q","val":1004},{"key":"Ctrl+Space","val":1002},)" +
                   defaults1003 + "]";
        QTest::newRow("other types are dropped")
            << QByteArray(R"({"shortcuts":[{"key":"F2","val":1003,"type":1}]})")
            << R"([{"key":"Ctrl+Space","val":1002},)" + defaults1003 + "," + defaults1004 + "]";
        QTest::newRow("zero members are omitted")
            << QByteArray(R"({"shortcuts":[{"key":"F3","val":2001,"type":0,"ext":0,"native":0}]})")
            << R"([{"key":"F3","val":2001},{"key":"Ctrl+Space","val":1002},)" + defaults1003 + "," +
                   defaults1004 + "]";
        QTest::newRow("native all ones and ext kept")
            << QByteArray(R"({"shortcuts":[{"native":4294967295,"ext":-3,"val":2002,"key":"F4"}]})")
            << R"([{"key":"F4","val":2002,"ext":-3,"native":4294967295},)"
               R"({"key":"Ctrl+Space","val":1002},)" +
                   defaults1003 + "," + defaults1004 + "]";
        QTest::newRow("element that is no object is app 0")
            << QByteArray(R"({"shortcuts":[7]})")
            << R"([{"key":""},{"key":"Ctrl+Space","val":1002},)" + defaults1003 + "," +
                   defaults1004 + "]";
        QTest::newRow("no array") << QByteArray(R"({"shortcuts":5})")
                                  << R"([{"key":"Ctrl+Space","val":1002},)" + defaults1003 + "," +
                                         defaults1004 + "]";
        QTest::newRow("damaged file")
            << QByteArray("{\"shortcuts\":[{\"key\":\"F9\"")
            << R"([{"key":"Ctrl+Space","val":1002},)" + defaults1003 + "," + defaults1004 + "]";
    }

    void roundTrip()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, saved);
        writeTable(table);
        loadShortcuts();
        saveShortcuts();
        QCOMPARE(savedShortcuts(), saved);
    }

    // Loading drops other types, but one made at run time is saved with its type.
    void otherTypeIsSavedWithItsType()
    {
        loadShortcuts();
        AppShortcut* other = AppShortcut::create(2003, nullptr, QStringLiteral("F5"), 0);
        other->type = 1;
        saveShortcuts();
        QVERIFY2(savedShortcuts().endsWith(R"(,{"key":"F5","val":2003,"type":1}])"),
                 qPrintable(savedShortcuts()));
        delete other;
    }

    void nativeAllOnesLoadsAsTheBitPattern()
    {
        writeTable(R"({"shortcuts":[{"key":"F4","val":2002,"native":4294967295}]})");
        loadShortcuts();
        QCOMPARE(findAppShortcut(2002)->nativeKey, 0xffffffffu);
    }

    void otherMembersOfTheTableStay()
    {
        writeTable(R"({"version":3,"shortcuts":[]})");
        loadShortcuts();
        saveShortcuts();
        JSON saved(readEdbFile(shortcutConfigPath(), true));
        QCOMPARE(saved.getInt("version", 0), 3);
        QCOMPARE(saved.get("shortcuts").size(), 3);
    }

    // Keys are read in the user's language and written in the portable form.
    void nativeTextReadPortableTextWritten()
    {
        chooseLanguage(QStringLiteral("zh_CN"));
        const QString native =
            QKeySequence(Qt::CTRL | Qt::Key_Space).toString(QKeySequence::NativeText);
        QVERIFY2(native != "Ctrl+Space", "the Chinese Qt translation names the key");
        writeTable(R"({"shortcuts":[{"key":")" + native.toUtf8() + R"(","val":1002}]})");
        loadShortcuts();
        chooseLanguage(QStringLiteral("C"));
        QCOMPARE(findAppShortcut(1002)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));
        saveShortcuts();
        QVERIFY(savedShortcuts().startsWith(R"([{"key":"Ctrl+Space","val":1002})"));
    }

    // Keys without a name come back as they were set.
    void keysWithoutANameReadBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("dead grave") << int(Qt::CTRL | Qt::Key_Dead_Grave);
        QTest::newRow("dead acute with shift") << int(Qt::SHIFT | Qt::ALT | Qt::Key_Dead_Acute);
        QTest::newRow("compose") << int(Qt::META | Qt::Key_Multi_key);
        QTest::newRow("named input-method key") << int(Qt::CTRL | Qt::Key_Henkan);
    }

    void keysWithoutANameReadBack()
    {
        QFETCH(int, key);
        loadShortcuts();
        findAppShortcut(1002)->setShortcut(QKeySequence(key), true);
        saveShortcuts();
        qDeleteAll(QList<AppShortcut*>(appShortcuts));
        loadShortcuts();
        QCOMPARE(findAppShortcut(1002)->shortcut(), QKeySequence(key));
        // Saved again unchanged.
        const QString saved = savedShortcuts();
        saveShortcuts();
        QCOMPARE(savedShortcuts(), saved);
    }

    void failedWriteIsLogged()
    {
        loadShortcuts();
        QVERIFY(QDir().mkpath(shortcutConfigPath() + "/blocker"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("shortcut table not saved"));
        saveShortcuts();
    }

    void activationStartsItsTool()
    {
        testsupport::StartRecorder starts(false);
        QWidget window;
        setMainWindowWidget(&window);

        AppShortcut* tool = AppShortcut::create(1003, nullptr, QString(), 0);
        emit tool->activated();
        QCOMPARE(starts.calls.size(), 1);
        QCOMPARE(starts.calls[0].parent, &window);
        QCOMPARE(starts.calls[0].info.id, 1003);
        QCOMPARE(starts.calls[0].source, 2);
        QCOMPARE(starts.calls[0].newWindow, false);

        // Only app hotkeys act.
        tool->type = 1;
        emit tool->activated();
        QCOMPARE(starts.calls.size(), 1);
        delete tool;
        QVERIFY(appShortcuts.isEmpty());
        setMainWindowWidget(nullptr);
    }

    void appNameComesFromTheCatalogue()
    {
        AppInfo notes;
        notes.id = 2005;
        notes.name = QStringLiteral("Notes");
        setAppInfoLookup([&notes](int id) { return id == notes.id ? &notes : nullptr; });
        AppShortcut* known = AppShortcut::create(2005, nullptr, QString(), 0);
        AppShortcut* unknown = AppShortcut::create(2006, nullptr, QString(), 0);
        QCOMPARE(known->appName(), QString("Notes"));
        QCOMPARE(unknown->appName(), QString());
        known->type = 1;
        QCOMPARE(known->appName(), QString());
        setAppInfoLookup(nullptr);
        delete known;
        delete unknown;
    }
};

QObject* createShortcutsTest()
{
    return new TestShortcuts;
}

#include "tst_shortcuts.moc"
