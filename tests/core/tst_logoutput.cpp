#include "core/runtime/logoutput.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

const QTime fixedTime(12, 34, 56, 789);

} // namespace

class TestLogOutput final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString logPath() const { return m_dir.path() + "/log/brimlet.log"; }

    QByteArray logged() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void cleanup()
    {
        setLogFile(QString());
        QDir(m_dir.path() + "/log").removeRecursively();
    }

    void lines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("file"); // "null" for none
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");

        const QByteArray null("null");
        QTest::newRow("no source: short form")
            << int(QtWarningMsg) << null << QByteArray("f()") << "careful"
            << QByteArray("12:34:56.789 [N/A] W/: careful\n");
        QTest::newRow("no function: short form")
            << int(QtInfoMsg) << QByteArray("a.cpp") << null << "note"
            << QByteArray("12:34:56.789 [N/A] I/: note\n");
        QTest::newRow("long form")
            << int(QtDebugMsg) << QByteArray("/src/shell/mainwindow.cpp")
            << QByteArray("void MainWindow::checkUpdate()") << "checking"
            << QByteArray("12:34:56.789 [mainwindow.cpp:42] D/MainWindow#checkUpdate: checking\n");
        QTest::newRow("backslash path, critical")
            << int(QtCriticalMsg) << QByteArray("C:\\src\\net.cpp") << QByteArray("bool get(int)")
            << "lost" << QByteArray("12:34:56.789 [net.cpp:42] E/get: lost\n");
        QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray("x.cpp") << QByteArray("int main()")
                               << "bye" << QByteArray("12:34:56.789 [x.cpp:42] F/main: bye\n");
        QTest::newRow("nested names") << int(QtDebugMsg) << QByteArray("x.cpp")
                                      << QByteArray("static QString a::b::c(const QString &)")
                                      << "m" << QByteArray("12:34:56.789 [x.cpp:42] D/a#b#c: m\n");
        QTest::newRow("script source")
            << int(QtDebugMsg) << QByteArray("") << QByteArray("expression")
            << "base.js@@@run base.js"
            << QByteArray("12:34:56.789 [base.js:42] D/expression: run base.js\n");
        QTest::newRow("@@@ at the start is no source")
            << int(QtDebugMsg) << QByteArray("") << QByteArray("f") << "@@@x"
            << QByteArray("12:34:56.789 [:42] D/f: @@@x\n");
        QTest::newRow("@@@ with a file name stays in the message")
            << int(QtDebugMsg) << QByteArray("a.cpp") << QByteArray("f") << "s@@@x"
            << QByteArray("12:34:56.789 [a.cpp:42] D/f: s@@@x\n");
        const QByteArray longName(70, 'n');
        QTest::newRow("file name cut at 63")
            << int(QtDebugMsg) << "/d/" + longName << QByteArray("f") << "m"
            << "12:34:56.789 [" + longName.left(63) + ":42] D/f: m\n";
        QTest::newRow("script source cut at 63")
            << int(QtDebugMsg) << QByteArray("") << QByteArray("f") << QString(longName) + "@@@m"
            << "12:34:56.789 [" + longName.left(63) + ":42] D/f: m\n";
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        QTest::newRow("surrogate pair at the cut stays whole")
            << int(QtDebugMsg) << QByteArray("") << QByteArray("f")
            << QString(62, 'a') + emoji + "@@@m"
            << "12:34:56.789 [" + QByteArray(62, 'a') + ":42] D/f: m\n";
        QTest::newRow("surrogate pair before the cut kept")
            << int(QtDebugMsg) << QByteArray("") << QByteArray("f")
            << QString(61, 'a') + emoji + "b@@@m"
            << "12:34:56.789 [" + QByteArray(61, 'a') + emoji.toLocal8Bit() + ":42] D/f: m\n";
        QTest::newRow("function cut at 64")
            << int(QtDebugMsg) << QByteArray("x.cpp") << "void " + longName + "(int)"
            << "m"
            << "12:34:56.789 [x.cpp:42] D/" + longName.left(64) + ": m\n";
        QTest::newRow("unknown level prints nothing")
            << 42 << QByteArray("x.cpp") << QByteArray("f") << "m" << QByteArray();
    }

    void lines()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, function);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        const char* filePointer = file == "null" ? nullptr : file.constData();
        const char* functionPointer = function == "null" ? nullptr : function.constData();
        const QMessageLogContext context(filePointer, 42, functionPointer, "default");
        QCOMPARE(formatLogLine(QtMsgType(type), context, message, fixedTime), line);
    }

    // Console lines of the script engine: the source is the name the script
    // was evaluated with, which the engine hands over as a URL, unless the
    // message names its own before "@@@".
    void scriptLines_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("line");

        const QByteArray js("js");
        QTest::newRow("tagged, evaluated with a name")
            << js << QByteArray("file:base.js") << "base.js@@@run base.js"
            << QByteArray("12:34:56.789 [base.js:42] D/%entry: run base.js\n");
        QTest::newRow("tagged, evaluated without a name")
            << js << QByteArray("") << "base.js@@@run base.js"
            << QByteArray("12:34:56.789 [base.js:42] D/%entry: run base.js\n");
        QTest::newRow("untagged") << js << QByteArray("file:main.js") << "hello"
                                  << QByteArray("12:34:56.789 [main.js:42] D/%entry: hello\n");
        QTest::newRow("a folder in the URL")
            << js << QByteArray("file:///tools/x/main.js") << "hello"
            << QByteArray("12:34:56.789 [main.js:42] D/%entry: hello\n");
        QTest::newRow("@@@ at the start is no source")
            << js << QByteArray("file:main.js") << "@@@x"
            << QByteArray("12:34:56.789 [main.js:42] D/%entry: @@@x\n");
        QTest::newRow("the program's own lines keep their file")
            << QByteArray("default") << QByteArray("file:x.cpp") << "s@@@x"
            << QByteArray("12:34:56.789 [file:x.cpp:42] D/%entry: s@@@x\n");
    }

    void scriptLines()
    {
        QFETCH(QByteArray, category);
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        const QMessageLogContext context(file.constData(), 42, "%entry", category.constData());
        QCOMPARE(formatLogLine(QtDebugMsg, context, message, fixedTime), line);
    }

    void shortFunctionNameFitsItsBuffer()
    {
        char out[65];
        std::memset(out, 'x', sizeof out);
        const QByteArray signature =
            "int " + QByteArray(200, 'f') + "::" + QByteArray(200, 'g') + "()";
        QCOMPARE(QByteArray(shortFunctionName(out, signature.constData())), QByteArray(64, 'f'));
        QCOMPARE(QByteArray(shortFunctionName(out, "")), QByteArray());
        QCOMPARE(QByteArray(shortFunctionName(out, "a::")), QByteArray("a#"));
    }

    void linesGoToTheLogFile()
    {
        QVERIFY(setLogFile(logPath()));
        const QMessageLogContext context("/src/a.cpp", 7, "void f()", "default");
        messageHandler(QtWarningMsg, context, QStringLiteral("first"));
        logDebug(LogContext(), "try run invalid app: %d", 0);
        logDebug(LogContext(), "check update for start app");
        const QList<QByteArray> lines = logged().split('\n');
        QCOMPARE(lines.size(), 4); // three lines and the end
        QVERIFY(lines.at(0).endsWith(" [a.cpp:7] W/f: first"));
        QVERIFY(lines.at(1).endsWith(" [N/A] D/: try run invalid app: 0"));
        QVERIFY(lines.at(2).endsWith(" [N/A] D/: check update for start app"));
        QCOMPARE(QFile(logPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void logDebugCutsAt511Bytes()
    {
        QVERIFY(setLogFile(logPath()));
        const QByteArray text(1000, 'x');
        logDebug(LogContext(), "%s", text.constData());
        const QByteArray line = logged();
        QVERIFY(line.endsWith(": " + QByteArray(511, 'x') + "\n"));
    }

    void fullFileIsMovedAside()
    {
        QDir().mkpath(m_dir.path() + "/log");
        QFile old(logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(3 * 1024 * 1024, 'o'));
        old.close();
        QVERIFY(setLogFile(logPath()));
        QVERIFY(QFile::exists(logPath() + ".1"));
        messageHandler(QtInfoMsg, QMessageLogContext(), QStringLiteral("fresh"));
        QVERIFY(logged().endsWith("I/: fresh\n"));
        QVERIFY(logged().size() < 100);
    }

    // A log file that cannot take a line (a full disk, a folder that cannot
    // be made) loses lines, never the program.
    void failingLogFileNeverBreaksLogging()
    {
        if (QFile::exists("/dev/full")) {
            QVERIFY(setLogFile(QStringLiteral("/dev/full")));
            for (int i = 0; i < 100; ++i)
                messageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("disk full"));
            logDebug(LogContext(), "still %s", "alive");
        }
        // A file where the log folder should be.
        QFile blocker(m_dir.path() + "/log");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot open the log file"));
        QVERIFY(!setLogFile(logPath()));
        messageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("stdout only"));
        QFile::remove(m_dir.path() + "/log");
    }
};

BRIMLET_TEST_GUILESS_MAIN(TestLogOutput)
#include "tst_logoutput.moc"
