#include "core/data/globals.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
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

} // namespace

class ClipboardX11Test final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachKindAppearsOnce();
    void repeatMovesToFront();
    void tooSoonIsDropped();
    void disabledRecordsNothing();
    void secretIsNotRecorded();
    void pasteBackIntoAnotherWindow();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Clipboard> m_window;
    ClipboardHistory* history() const { return m_window->history; }
    // Waits until `count` records are there and the capture guard has passed.
    void awaitCount(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(int(history()->items.size()), count, 5000);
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
    QTRY_COMPARE_WITH_TIMEOUT(history()->items.at(0)->text, QByteArray("A"), 5000);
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
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("the record to paste"), 5000);
    QByteArray out;
    xclipGet(&out);
    QCOMPARE(out, QByteArray("the record to paste"));
    QCOMPARE(history()->items.size(), 2);
    QCOMPARE(history()->items.at(0)->text, QByteArray("the record to paste"));
}

BRIMLET_TEST_MAIN(ClipboardX11Test)
#include "tst_clipboardx11.moc"
