#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/data/windowhelpers.h"
#include "support/loopwatchdog.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"
#include "support/windowmanager.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sets the clipboard from another client, as a user's program would: xclip
// stays behind as the owner until someone else takes it.
void xclipSet(const QByteArray& bytes, const QString& type = QString())
{
    QStringList args{"-selection", "clipboard"};
    if (!type.isEmpty())
        args << "-t" << type;
    QProcess xclip;
    xclip.start("xclip", args);
    QVERIFY2(xclip.waitForStarted(5000), "xclip did not start");
    xclip.write(bytes);
    xclip.closeWriteChannel();
    QVERIFY2(xclip.waitForFinished(10000), "xclip did not finish");
    QCOMPARE(xclip.exitCode(), 0);
}

void xclipGet(QByteArray* out, const QString& type = QString())
{
    QStringList args{"-o", "-selection", "clipboard"};
    if (!type.isEmpty())
        args << "-t" << type;
    // Our own process may own the clipboard: it answers xclip from its
    // event loop, which must run meanwhile.
    QProcess xclip;
    xclip.start("xclip", args);
    QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 10000);
    *out = xclip.readAllStandardOutput();
}

QByteArray pngBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor("#cc3366"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Runs xdotool with `args`; what it printed.
QString xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void clickAt(const QPoint& global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Whether Qt has `window` where the X server has it. While the window
// manager takes in a window just shown, Qt holds its place in the frame
// (0,0) for a while: a click aimed from that misses.
bool placeIsKnown(const QWidget* window)
{
    const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
    const QRegularExpressionMatch match = position.match(
        xdotool({QStringLiteral("getwindowgeometry"), QString::number(window->winId())}));
    return match.hasMatch() && window->mapToGlobal(QPoint(0, 0)) ==
                                   QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

class ClipboardX11Test final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cleanup();
    void eachKindAppearsOnce();
    void repeatMovesToFront();
    void tooSoonIsDropped();
    void disabledRecordsNothing();
    void secretIsNotRecorded();
    void pasteBackIntoAnotherWindow();
    void settingsDialogLeavesTheDeactivationRule_data();
    void settingsDialogLeavesTheDeactivationRule();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Clipboard> m_window;
    // Started once: a window manager started again right after another
    // one ended can lose the windows mapped while it starts.
    std::unique_ptr<testsupport::WindowManager> m_wm;
    ClipboardHistory* history() const { return m_window->history; }
    // Waits until `count` records are there and the capture guard has passed.
    void awaitCount(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(int(history()->items.size()), count, 30000);
        QTest::qWait(400);
        QVERIFY(history()->flushWrites());
    }
};

void ClipboardX11Test::initTestCase()
{
    runAtStartup = true;
}

void ClipboardX11Test::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<Clipboard>(m_dir->filePath("clip.bdb1"));
    QTest::qWait(400); // the window's own start is no capture
}

void ClipboardX11Test::cleanupTestCase()
{
    m_wm.reset();
}

void ClipboardX11Test::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(history()->runningEncodings(), 0, 10000);
    QCoreApplication::processEvents();
    m_window.reset();
}

void ClipboardX11Test::eachKindAppearsOnce()
{
    xclipSet("plain text from xclip");
    awaitCount(1);
    QCOMPARE(history()->items.at(0)->text, QByteArray("plain text from xclip"));
    QCOMPARE(history()->items.at(0)->hash, ClipData::hashBytes("plain text from xclip"));

    xclipSet("<b>bold</b>", "text/html");
    awaitCount(2);
    std::unique_ptr<ClipData> row = history()->storage().loadRow(history()->items.at(0)->id);
    QCOMPARE(row->formats, QByteArray(R"([{"key":"text/html","size":11}])"));
    QCOMPARE(row->data, QByteArray("<b>bold</b>"));

    xclipSet("file:///tmp/a.txt", "text/uri-list");
    awaitCount(3);
    row = history()->storage().loadRow(history()->items.at(0)->id);
    QCOMPARE(row->data, QByteArray("file:///tmp/a.txt\r\n"));

    xclipSet(pngBytes(800, 600), "image/png");
    awaitCount(4);
    ClipData* image = history()->items.at(0);
    QVERIFY(image->hasImage);
    QTRY_VERIFY_WITH_TIMEOUT(!image->imagePending, 10000);
    row = history()->storage().loadRow(image->id);
    QCOMPARE(QImage::fromData(row->image).size(), QSize(800, 600));
    QCOMPARE(QImage::fromData(row->thumbnail).size(), QSize(64, 48));
    // Each once, in the table too.
    ClipboardHistory reloaded(m_dir->filePath("clip.bdb1"), history()->settings);
    reloaded.open();
    QCOMPARE(reloaded.items.size(), 4);
}

void ClipboardX11Test::repeatMovesToFront()
{
    xclipSet("A");
    awaitCount(1);
    const qint64 idA = history()->items.at(0)->id;
    xclipSet("B");
    awaitCount(2);
    xclipSet("A");
    QTRY_COMPARE_WITH_TIMEOUT(history()->items.at(0)->text, QByteArray("A"), 30000);
    QCOMPARE(history()->items.size(), 2);
    QCOMPARE(history()->items.at(0)->id, idA);
}

void ClipboardX11Test::tooSoonIsDropped()
{
    // B comes within 360 ms of A's capture: dropped, not postponed. A loaded
    // machine can take longer than that just to start xclip; such a round
    // proves nothing and is run again.
    for (int round = 0; round < 5; ++round) {
        const QByteArray a = "A" + QByteArray::number(round);
        const QByteArray b = "B" + QByteArray::number(round);
        bool sent = false;
        qint64 took = 0;
        const auto connection =
            connect(history(), &ClipboardHistory::itemsChanged, this, [&sent, &took, &b] {
                if (sent)
                    return;
                sent = true;
                QElapsedTimer sinceCapture;
                sinceCapture.start();
                xclipSet(b);
                took = sinceCapture.elapsed();
            });
        xclipSet(a);
        QTRY_VERIFY_WITH_TIMEOUT(sent, 5000);
        QTest::qWait(800);
        disconnect(connection);
        if (took > 120)
            continue;
        QCOMPARE(history()->items.at(0)->text, a);
        for (const auto& item : history()->items)
            QVERIFY(item->text != b);
        return;
    }
    QSKIP("xclip never set the clipboard within 120 ms of a capture on this machine");
}

void ClipboardX11Test::disabledRecordsNothing()
{
    history()->settings.enabled = false;
    xclipSet("while off");
    QTest::qWait(800);
    QVERIFY(history()->items.isEmpty());
    history()->settings.enabled = true;
    xclipSet("while on");
    awaitCount(1);
}

void ClipboardX11Test::secretIsNotRecorded()
{
    auto* mime = new QMimeData;
    mime->setText("correct horse battery staple");
    mime->setData("x-kde-passwordManagerHint", "secret");
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::qWait(800);
    QVERIFY(history()->items.isEmpty());
    // Other clients still get the password itself.
    QByteArray out;
    xclipGet(&out);
    QCOMPARE(out, QByteArray("correct horse battery staple"));
}

void ClipboardX11Test::pasteBackIntoAnotherWindow()
{
    xclipSet("the record to paste");
    awaitCount(1);
    xclipSet("something else");
    awaitCount(2);

    QWidget other;
    auto* field = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(field);
    other.resize(300, 80);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    field->setFocus();

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->paste(history()->items.at(1), false);
    QVERIFY(!m_window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("the record to paste"), 30000);
    QByteArray out;
    xclipGet(&out);
    QCOMPARE(out, QByteArray("the record to paste"));
    QCOMPARE(history()->items.size(), 2);
    QCOMPARE(history()->items.at(0)->text, QByteArray("the record to paste"));
}

void ClipboardX11Test::settingsDialogLeavesTheDeactivationRule_data()
{
    QTest::addColumn<bool>("top");
    QTest::newRow("hides") << false;
    QTest::newRow("stay-on-top mode keeps it") << true;
}

// Under a window manager that hands the focus elsewhere when a dialog
// closes: after the settings dialog's OK the history has the activation
// back, and a click into another program's window hides it, unless its Top
// button keeps it shown.
void ClipboardX11Test::settingsDialogLeavesTheDeactivationRule()
{
    QFETCH(bool, top);
    if (!m_wm)
        m_wm = std::make_unique<testsupport::WindowManager>();
    QVERIFY2(m_wm->isRunning(), "openbox did not start");

    QProcess other;
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-name"), QStringLiteral("brimletother"),
                 QStringLiteral("-geometry"), QStringLiteral("300x120+900+700"),
                 QStringLiteral("another program")});
    QVERIFY(other.waitForStarted(10000));
    QString otherId;
    const bool found = QTest::qWaitFor(
        [&] {
            return !(otherId =
                         xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--classname"), QStringLiteral("brimletother")})
                             .section(QLatin1Char('\n'), 0, 0))
                        .isEmpty();
        },
        30000);
    QVERIFY2(found, "xmessage did not show");

    // Another window of the program, as the sticky launcher is: openbox
    // gives it the focus when the dialog closes.
    QWidget companion;
    companion.setGeometry(900, 100, 200, 100);
    companion.show();
    QVERIFY(QTest::qWaitForWindowExposed(&companion));

    // As the hotkey shows it: at the cursor, here away from the other
    // windows, and activated.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
    showWindow(m_window.get(), false, true);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_window.get(), 10000);
    if (top)
        m_window->updateTopButton();

    // The dialog blocks in a loop of its own: its OK is clicked from there
    // once the window manager has activated it.
    bool clickedOk = false;
    QTimer okWhenReady;
    connect(&okWhenReady, &QTimer::timeout, this, [&] {
        AppDialog* dialog = testsupport::shownDialog();
        if (!dialog || clickedOk || QApplication::activeWindow() != dialog)
            return;
        clickedOk = true;
        testsupport::clickDialogButton(dialog, QStringLiteral("OK"));
    });
    okWhenReady.start(50);
    auto* gear = m_window->findChild<QWidget*>(QStringLiteral("settingsButton"));
    QVERIFY(gear);
    QTRY_VERIFY_WITH_TIMEOUT(placeIsKnown(m_window.get()), 10000);
    {
        const testsupport::LoopWatchdog watchdog;
        clickAt(centreOf(gear));
        QTRY_VERIFY_WITH_TIMEOUT(clickedOk && testsupport::shownDialogs().isEmpty(), 20000);
    }
    okWhenReady.stop();
    QVERIFY(m_window->isVisible());

    // The history has the activation back; a click elsewhere, past the
    // guard of its own appearance, takes it away.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == m_window.get(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(currentMSecsSinceEpoch() - m_window->shownAt > 200, 10000);
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), otherId, QStringLiteral("20"),
             QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getactivewindow")}), otherId, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != m_window.get(), 10000);
    if (top)
        QVERIFY(m_window->isVisible());
    else
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
    other.kill();
    other.waitForFinished(5000);
}

BRIMLET_TEST_MAIN(ClipboardX11Test)
#include "tst_clipboardx11.moc"
