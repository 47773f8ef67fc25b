#pragma once

// What the program tests share beyond driving the program: the window a
// hotkey shows, the clipboard a round starts from, busy cores, and the
// state each test starts from.
#include "core/data/appinfo.h"
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "programdriving.h"
#include "support/filebytes.h"
#include "support/windowmanager.h"
#include "support/xkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

// After Qt: X11 defines names Qt uses.
#include "support/focuswatcher.h"

#include <X11/Xlib.h>

namespace programdriving {

// No service unless a test serves one: nothing leaves the machine.
inline void useNoService()
{
    qputenv("BRIMLET_SERVICE_HOSTS", "http://127.0.0.1:9");
}

// After each test: the next starts its own primary, from no data.
inline void forgetTheRun()
{
    useNoService();
    QDir(QDir::homePath() + "/.Brimlet").removeRecursively();
}

// The hotkeys of the two windows that take typing, what is typed and what
// Return then copies.
inline void addHotkeyRows()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // A lost keystroke computes another number, or none.
    QTest::newRow("quick search") << "ctrl+space"
                                  << "12*34"
                                  << "408";
    // Only the whole text puts the older record first; the newest
    // matches any text that lost its first letters.
    QTest::newRow("clipboard window") << "ctrl+grave"
                                      << "abc"
                                      << "abc target";
}

inline void setClipboardText(const QString& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(10000));
}

// The window of process `pid` that `keys` bring up: the one that became
// viewable.
inline Window shownBy(testsupport::FocusWatcher& finder, const QString& keys, qint64 pid)
{
    const std::vector<Window> before = finder.viewable(pid);
    testsupport::pressKeys({keys});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        for (Window window : finder.viewable(pid)) {
            if (std::find(before.begin(), before.end(), window) == before.end())
                return window;
        }
        QTest::qWait(50);
    }
    return 0;
}

// The real program under openbox with a tray, started and preloaded, and
// the window a hotkey shows, found by showing it once and hiding it; the X
// server's map and focus events for it are watched from outside.
class HotkeyWindowRun final
{
public:
    testsupport::WindowManager wm;
    TrayStandIn tray;
    Brimlet program{{QStringLiteral("--mode=startup")}};
    testsupport::FocusWatcher watcher;
    QString id; // the window's

    // What went wrong, or an empty text once the window is found.
    QString start(const QString& hotkey)
    {
        if (!wm.isRunning())
            return QStringLiteral("openbox did not start");
        if (!program.waitFor(QStringLiteral("I/main: ready")) ||
            !program.waitFor(QStringLiteral("tools preloaded")) || !waitForStartWindows())
            return QStringLiteral("the program did not start: ") + program.output();
        if (!watcher.isOpen())
            return QStringLiteral("no X connection to watch the window");
        const Window window = shownBy(watcher, hotkey, program.process().processId());
        if (!window) {
            program.count(QString());
            return QStringLiteral("the hotkey showed no window; the program said:\n") +
                   program.output();
        }
        id = QString::number(window);
        testsupport::pressKeys({QStringLiteral("Escape")});
        if (!hidden())
            return QStringLiteral("Escape left the window shown");
        watcher.watch(window);
        return QString();
    }

    // Hides the window if a round left it shown.
    bool hidden()
    {
        if (visibleWindowIds().contains(id))
            testsupport::pressKeys({QStringLiteral("Escape")});
        return QTest::qWaitFor([this] { return !visibleWindowIds().contains(id); }, 10000);
    }
};

// A clipboard owner of its own (clipowner) serving one text; it ends with
// the object.
class ClipboardOwner final
{
public:
    explicit ClipboardOwner(const QString& text)
    {
        m_folder.setAutoRemove(true);
        const QString path = m_folder.filePath(QStringLiteral("text"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return;
        file.close();
        m_process.start(QStringLiteral(CLIPOWNER_PATH),
                        {QStringLiteral("--offer"), QStringLiteral("UTF8_STRING=") + path,
                         QStringLiteral("--offer"),
                         QStringLiteral("text/plain;charset=utf-8=") + path,
                         QStringLiteral("--report")});
    }
    ~ClipboardOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Whether the text was read within `ms` of the owner's start.
    bool waitForRead(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && m_process.state() != QProcess::NotRunning) {
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains("served"))
                return true;
            m_process.waitForReadyRead(50);
        }
        m_output += m_process.readAllStandardOutput();
        return m_output.contains("served");
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
};

// Owns the clipboard with `text` until the program has read it. The program
// drops a change that comes within 360 ms of its last capture: then the
// clipboard is taken again, a little later.
inline std::unique_ptr<ClipboardOwner> ownUntilRead(const QString& text)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto owner = std::make_unique<ClipboardOwner>(text);
        // A loaded machine's read, with its 180 ms quiet time.
        if (owner->waitForRead(3000)) {
            // The record is made on the program's GUI thread, a turn of its
            // idle event loop after the read; a change seen before that
            // would drop it.
            QTest::qWait(1000);
            return owner;
        }
    }
    return nullptr;
}

// The clipboard a round starts from. For the history (`result` "abc
// target") only the whole typed text puts that older record first; the
// newest matches any text that lost its first letters. Both are in the
// history before the round; `owner` keeps the newest on the clipboard for
// the round. False when the program never read them.
inline bool seedClipboard(const QString& result, std::unique_ptr<ClipboardOwner>* owner)
{
    owner->reset();
    if (result == QLatin1String("abc target")) {
        if (!ownUntilRead(result))
            return false;
        *owner = ownUntilRead(QStringLiteral("xbc"));
        return *owner != nullptr;
    }
    setClipboardText(QStringLiteral("-"));
    return true;
}

// Busy loops (one on every core unless told) while it lives, each ended by
// `timeout` should the test die first.
class CpuHogs final
{
public:
    explicit CpuHogs(int loops = QThread::idealThreadCount())
    {
        for (int i = 0; i < loops; ++i) {
            auto* hog = new QProcess;
            hog->start(QStringLiteral("timeout"),
                       {QStringLiteral("600"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("while :; do :; done")});
            m_hogs.emplace_back(hog);
        }
    }
    ~CpuHogs()
    {
        // `timeout` hands SIGTERM on to its loop; SIGKILL would leave the
        // loop running without it.
        for (const auto& hog : m_hogs)
            hog->terminate();
        for (const auto& hog : m_hogs) {
            if (!hog->waitForFinished(10000))
                hog->kill();
        }
    }
    CpuHogs(const CpuHogs&) = delete;
    CpuHogs& operator=(const CpuHogs&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_hogs;
};

// The windows openbox manages, from the root's _NET_CLIENT_LIST. Openbox
// sets it once a new window is managed, after it chose whether to focus it.
inline QStringList managedWindows()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    xprop.waitForFinished(10000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QStringList ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(out); it.hasNext();)
        ids << QString::number(it.next().captured(0).toULong(nullptr, 16));
    return ids;
}

// The windows of process `pid` that openbox manages, but those titled
// `except`.
inline QStringList managedWindowsOf(const QString& pid, const QString& except = QString())
{
    QStringList ours;
    for (const QString& id : managedWindows()) {
        if (windowPid(id) == pid &&
            (except.isEmpty() || xdotoolOutput({QStringLiteral("getwindowname"), id}) != except))
            ours << id;
    }
    return ours;
}

// A returning user's data folder: the settings of an earlier run (the dark
// theme, started at login) and a file on the sticky launcher, also floated
// as an icon on the desktop when `floatIcon`. The launcher stores its float
// icons by path and place.
inline bool plantReturningUser(bool floatIcon)
{
    // Flags are stored as 0 and 1: JSON true and false read as their
    // setting's default.
    if (!writeEdbFile(R"({"theme":2,"runAtStartup":1})", globalConfigPath(), true))
        return false;
    const QString file = QDir::homePath() + QStringLiteral("/notes.txt");
    if (!testsupport::writeBytes(file, "x"))
        return false;
    const QString floats =
        floatIcon ? QStringLiteral(R"({"path":"%1","x":600,"y":80,"fixed":0})").arg(file)
                  : QString();
    return writeEdbFile(
        QStringLiteral(R"({"fileList":["%1"],"floatList":[%2]})").arg(file, floats).toUtf8(),
        appConfigPath(StickyLauncherAppId), true);
}

inline QString loadAverage()
{
    return QString::fromLatin1(testsupport::readBytes(QStringLiteral("/proc/loadavg")))
        .section(QLatin1Char(' '), 0, 0);
}

} // namespace programdriving
