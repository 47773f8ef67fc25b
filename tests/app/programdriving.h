#pragma once

// Driving the real program from outside, through the X server, as a user
// would: its runs, its windows as the X server has them, keys and the
// clipboard.
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/xkeys.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

#include <functional>

#include <X11/Xlib.h>

// X11 last: its macros break Qt headers included after it.
#include "support/traystandin.h"

namespace programdriving {

inline const QString program = QStringLiteral(BRIMLET_PROGRAM);

// One run of the real program, its output read as it comes.
class Brimlet final
{
public:
    explicit Brimlet(const QStringList& args, const QString& path = program)
    {
        m_process.setProgram(path);
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~Brimlet()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits up to `timeoutMs` for a line containing `text`, from where the
    // last wait stopped; true when one came. The default bound is a loaded
    // machine's: a start under the sanitizers takes 2.5 s of CPU, and about
    // 20 s at a load of 30 with every core busy.
    bool waitFor(const QString& text, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            readAvailable();
            for (; m_seen < m_output.size(); ++m_seen) {
                if (m_output.at(m_seen).contains(text)) {
                    ++m_seen;
                    return true;
                }
            }
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            // Runs the test's own event loop too: a fixture server in this
            // process answers the program only from there.
            QTest::qWait(50);
        }
    }

    // How many lines so far contain `text`.
    int count(const QString& text)
    {
        readAvailable();
        int n = 0;
        for (const QString& line : qAsConst(m_output))
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    QString output() const { return m_output.join(QString()); }
    QProcess& process() { return m_process; }

private:
    void readAvailable()
    {
        while (m_process.canReadLine())
            m_output << QString::fromLocal8Bit(m_process.readLine());
    }

    QProcess m_process;
    QStringList m_output;
    int m_seen = 0;
};

// The ids of the visible windows titled exactly `name` (of any process).
inline QStringList visibleWindows(const QString& name)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), '^' + name + '$'});
    xdotool.waitForFinished(10000);
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

using testsupport::TrayStandIn;

inline QString xdotoolOutput(const QStringList& args)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    xdotool.waitForFinished(10000);
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

// Starts a real tray host (trayer) at the top right of the screen; the id of
// its panel window once it shows, or an empty text.
inline QString startTrayHost(QProcess& trayer, int timeoutMs)
{
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                  QStringLiteral("--height"), QStringLiteral("24")});
    if (!trayer.waitForStarted(10000))
        return {};
    QString panel;
    const bool shown = QTest::qWaitFor(
        [&panel] {
            panel = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--class"), QStringLiteral("trayer")})
                        .section('\n', 0, 0);
            return !panel.isEmpty();
        },
        timeoutMs);
    return shown ? panel : QString();
}

inline QString activeWindow()
{
    return xdotoolOutput({QStringLiteral("getactivewindow")});
}

inline QString windowPid(const QString& id)
{
    return xdotoolOutput({QStringLiteral("getwindowpid"), id});
}

inline QStringList visibleWindowIds()
{
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), QStringLiteral(".*")})
        .split('\n', Qt::SkipEmptyParts);
}

// The sticky launcher, which a fresh start shows, is up. A test waits for it
// before it presses a hotkey: mapped late by a loaded window manager, it
// would take the keyboard from the window the hotkey shows, or be taken for
// it.
inline bool waitForStartWindows()
{
    return QTest::qWaitFor(
        [] { return !visibleWindows(QStringLiteral("StickyLauncher")).isEmpty(); }, 30000);
}

// The program's active window if it is not one of `before`: the window a
// hotkey pressed after `before` was taken brought up.
inline QString newActiveWindow(const QString& pid, const QStringList& before)
{
    const QString active = activeWindow();
    if (active.isEmpty() || before.contains(active) || windowPid(active) != pid)
        return {};
    return active;
}

inline void typeText(const QString& text)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    QVERIFY(xdotool.waitForFinished(10000));
}

// Presses `key` until `done` holds: a press before the window has the
// keyboard, or before the search has shown its rows, does nothing, so a
// loaded machine only takes more presses, never the wrong outcome.
inline bool pressKeyUntil(const QString& key, const std::function<bool()>& done,
                          int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        testsupport::pressKeys({key});
        QElapsedTimer press;
        press.start();
        while (press.elapsed() < 1000) {
            if (done())
                return true;
            QTest::qWait(100);
        }
    }
    return done();
}

// Return until `done` holds: opens the search's first row.
inline bool pressReturnUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    return pressKeyUntil(QStringLiteral("Return"), done, timeoutMs);
}

// A window's place on the screen and whether it is mapped, as the X server
// has them (xwininfo), not as the program believes.
struct XWindowState
{
    QRect geometry;
    bool viewable = false;
};

inline XWindowState xWindowState(const QString& id)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    xwininfo.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto field = [&out](const QString& name) {
        const QRegularExpression re(QStringLiteral("^\\s*%1:\\s*(-?\\d+)").arg(name),
                                    QRegularExpression::MultilineOption);
        return re.match(out).captured(1).toInt();
    };
    XWindowState state;
    state.geometry = QRect(field(QStringLiteral("Absolute upper-left X")),
                           field(QStringLiteral("Absolute upper-left Y")),
                           field(QStringLiteral("Width")), field(QStringLiteral("Height")));
    state.viewable = out.contains(QLatin1String("Map State: IsViewable"));
    return state;
}

inline QString clipboardText()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// The text of the focused field, selected and copied by the user's keys:
// the clipboard's text once it is no longer `before`, else empty. A loaded
// program may take a while to answer: the keys are pressed again.
inline QString copyField(const QString& before)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        testsupport::pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
        if (QTest::qWaitFor([&before] { return clipboardText() != before; }, 1000))
            return clipboardText();
    }
    return {};
}

// The fixture catalogue on its own server, named to the programs started
// after it as their service.
struct ServedCatalogue
{
    ServedCatalogue()
    {
        catalogue.serve();
        qputenv("BRIMLET_SERVICE_HOSTS", catalogue.hosts().join(' ').toUtf8());
    }
    testsupport::FixtureHttpServer server;
    testsupport::FixtureCatalogue catalogue{server};
};

} // namespace programdriving
