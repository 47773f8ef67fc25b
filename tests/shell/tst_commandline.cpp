#include "core/data/codec.h"
#include "core/runtime/seams.h"
#include "shell/commandline.h"
#include "support/startrecorder.h"

#include <QWidget>
#include <QtTest>

#include <memory>

class TestCommandLine final : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::StartRecorder> m_starts;
    std::unique_ptr<QWidget> m_mainWindow;
    AppInfo m_notes;

private slots:
    void init()
    {
        m_starts = std::make_unique<testsupport::StartRecorder>();
        m_mainWindow = std::make_unique<QWidget>();
        setMainWindowWidget(m_mainWindow.get());
        m_notes = AppInfo();
        m_notes.id = 2005;
        m_notes.name = QStringLiteral("Notes");
        setAppInfoLookup([this](int id) { return id == m_notes.id ? &m_notes : nullptr; });
    }

    void cleanup()
    {
        setAppInfoLookup(nullptr);
        setMainWindowWidget(nullptr);
        m_mainWindow.reset();
        m_starts.reset();
    }

    void argValue_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("mode") << "a --mode=startup b"
                              << "--mode="
                              << "startup";
        QTest::newRow("quoted") << "x --appid=\"A B\" y"
                                << "--appid="
                                << "A B";
        QTest::newRow("key without =, one separator") << "-k v"
                                                      << "-k"
                                                      << "v";
        QTest::newRow("absent") << "brimlet --mode=startup"
                                << "--appid="
                                << "";
        QTest::newRow("empty text") << ""
                                    << "--mode="
                                    << "";
        QTest::newRow("value at the end") << "brimlet --mode=reboot"
                                          << "--mode="
                                          << "reboot";
        QTest::newRow("key at the end") << "brimlet --appid="
                                        << "--appid="
                                        << "";
        QTest::newRow("key without = at the end") << "brimlet -k"
                                                  << "-k"
                                                  << "";
        QTest::newRow("unclosed quote runs to the end") << "x --appid=\"A B c"
                                                        << "--appid="
                                                        << "A B c";
        QTest::newRow("quote in the middle") << "x --appid=ab\"c d\"e f"
                                             << "--appid="
                                             << "abc d";
        QTest::newRow("inside a URL") << "brimlet brimlet://open?--appid=Zx9&x=1"
                                      << "--appid="
                                      << "Zx9&x=1";
        QTest::newRow("first occurrence") << "--mode=a --mode=b"
                                          << "--mode="
                                          << "a";
        QTest::newRow("case-sensitive") << "--MODE=startup"
                                        << "--mode="
                                        << "";
        QTest::newRow("1 MiB value")
            << "--appid=" + QString(1024 * 1024, 'a') << "--appid=" << QString(1024 * 1024, 'a');
    }

    void argValue()
    {
        QFETCH(QString, args);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(::argValue(args, key), value);
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("opened");   // the result
        QTest::addColumn<int>("startedId"); // 0: no start
        QTest::addColumn<bool>("mainShown");

        const QString notes = encodeEdbString(QStringLiteral("2005"));
        QTest::newRow("known tool") << "/usr/bin/brimlet --appid=" + notes << true << 2005 << false;
        QTest::newRow("known tool, from a second start")
            << "/usr/bin/brimlet --appid=" + notes + " -secondary=1" << true << 2005 << false;
        QTest::newRow("in a URL") << "/usr/bin/brimlet brimlet://open/--appid=" + notes << true
                                  << 2005 << false;
        QTest::newRow("unknown tool: the second start still shows")
            << "/usr/bin/brimlet --appid=" + encodeEdbString("2999") + " -secondary=1" << false << 0
            << true;
        QTest::newRow("garbage id") << "brimlet --appid=%%%!! -secondary=1" << false << 0 << true;
        QTest::newRow("token of no number")
            << "brimlet --appid=" + encodeEdbString("abc") << false << 0 << false;
        QTest::newRow("empty id") << "brimlet --appid= -secondary=1" << false << 0 << true;
        QTest::newRow("open quote") << "brimlet --appid=\"" + notes << true << 2005 << false;
        QTest::newRow("second start") << "/usr/bin/brimlet -secondary=1" << false << 0 << true;
        QTest::newRow("first start") << "/usr/bin/brimlet --mode=startup" << false << 0 << false;
        QTest::newRow("empty") << "" << false << 0 << false;
        QTest::newRow("invalid UTF-8")
            << QString::fromUtf8("\xff\xfe --appid=\xc3\x28 -secondary=1") << false << 0 << true;
        QTest::newRow("1 MiB") << QString(1024 * 1024, 'x') + " -secondary=1" << false << 0 << true;
    }

    void commandLines()
    {
        QFETCH(QString, args);
        QFETCH(bool, opened);
        QFETCH(int, startedId);
        QFETCH(bool, mainShown);
        QCOMPARE(handleCommandLine(7, args), opened);
        if (startedId) {
            QCOMPARE(m_starts->calls.size(), 1);
            QCOMPARE(m_starts->calls[0].info.id, startedId);
            QCOMPARE(m_starts->calls[0].source, int(LaunchFromCommandLine));
            QCOMPARE(m_starts->calls[0].parent, m_mainWindow.get());
            QCOMPARE(m_starts->calls[0].newWindow, false);
        } else {
            QVERIFY(m_starts->calls.isEmpty());
        }
        QCOMPARE(m_mainWindow->isVisible(), mainShown);
    }
};

QObject* createCommandLineTest()
{
    return new TestCommandLine;
}

#include "tst_commandline.moc"
