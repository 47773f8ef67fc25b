// The clipboard history under an X server (run it under xvfb-run): the time
// from the clipboard changing (set by xclip) to the record stored, for 1 KB
// of text, 1 MB of text and a 4K image (its PNG encoded off the GUI thread);
// the GUI thread's time per capture; and the load of 4,999 stored rows into
// the history window. Prints min / median / max in ms.
//
// Targets: a text capture costs <= 5 ms of GUI-thread time; the load
// <= 100 ms; set -> stored beyond the 180 ms quiet time <= 20 ms for 1 KB.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" build/bench/bench_clipboard

#include "core/globals.h"
#include "support/homefolders.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures
{
    QString name;
    std::vector<double> ms;
};

void print(const Figures& f)
{
    std::vector<double> v = f.ms;
    if (v.empty()) {
        std::printf("%-44s %10s\n", qPrintable(f.name), "n/a");
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%-44s %9.2f %9.2f %9.2f %5zu\n", qPrintable(f.name), v.front(), v[v.size() / 2],
                v.back(), v.size());
}

// Runs xclip as the owner of the clipboard with `bytes`; it stays behind.
bool xclipSet(const QString& file, const QString& type)
{
    QStringList args{"-selection", "clipboard", "-i", file};
    if (!type.isEmpty())
        args << "-t" << type;
    return QProcess::execute("xclip", args) == 0;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A photo-like 4K picture: gradients with fine detail, so that PNG has work.
QImage sampleImage()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 255 / 3840 + (x * y) % 7) & 0xff, (y * 255 / 2160 + x % 5) & 0xff,
                           ((x + y) % 256 + (x ^ y) % 3) & 0xff);
    }
    return image;
}

// One content set by xclip `rounds` times (told apart by a counter), the
// capture run as the window runs it after the quiet time.
void measureCapture(ClipboardHistory& history, const QString& name, const QString& type,
                    const std::function<QByteArray(int)>& content, int rounds,
                    std::vector<Figures>& out, const QString& dir)
{
    Figures stored{name + QStringLiteral(": change -> stored"), {}};
    Figures beyond{name + QStringLiteral(": beyond the 180 ms quiet time"), {}};
    Figures gui{name + QStringLiteral(": GUI thread per capture"), {}};
    for (int i = 0; i < rounds; ++i) {
        const QString file = dir + QStringLiteral("/content");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(content(i));
        f.close();
        QElapsedTimer sinceChange;
        bool changed = false;
        const auto connection =
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
                if (!changed) {
                    changed = true;
                    sinceChange.start();
                }
            });
        history.lastCapture = 0;
        if (!xclipSet(file, type)) {
            std::printf("xclip failed\n");
            return;
        }
        QElapsedTimer wait;
        wait.start();
        while (!changed && wait.elapsed() < 5000)
            spin(1);
        QObject::disconnect(connection);
        if (!changed)
            continue;
        // The quiet time the window waits before it reads the clipboard.
        while (sinceChange.elapsed() < captureQuietMs)
            spin(1);
        const int before = history.items.size();
        QElapsedTimer guiTime;
        guiTime.start();
        history.checkClipData();
        gui.ms.push_back(guiTime.nsecsElapsed() / 1e6);
        if (history.items.size() == before && history.items.size() < history.settings.maxCount)
            continue;
        while (history.runningEncodings() > 0 || (!history.items.isEmpty() &&
                                                   history.items.at(0)->imagePending)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (sinceChange.elapsed() > 20000)
                break;
        }
        const double total = sinceChange.nsecsElapsed() / 1e6;
        stored.ms.push_back(total);
        beyond.ms.push_back(total - captureQuietMs);
    }
    out.push_back(stored);
    out.push_back(beyond);
    out.push_back(gui);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    testsupport::useHomeFolders(home.path());
    QApplication app(argc, argv);
    runAtStartup = true;
    if (QStandardPaths::findExecutable("xclip").isEmpty()) {
        std::printf("xclip is needed\n");
        return 1;
    }
    QTemporaryDir work;
    std::vector<Figures> figures;
    {
        ClipboardSettings settings;
        settings.types = defaultClipTypes();
        settings.maxCount = 4999;
        settings.maxDataSize = 99;
        ClipboardHistory history(work.filePath("bench.bdb1"), settings);
        history.open();
        measureCapture(
            history, QStringLiteral("1 KB text"), QString(),
            [](int i) { return QByteArray::number(i) + QByteArray(1024, 'k'); }, 20, figures,
            work.path());
        measureCapture(
            history, QStringLiteral("1 MB text"), QString(),
            [](int i) { return QByteArray::number(i) + QByteArray(1024 * 1024, 'm'); }, 10,
            figures, work.path());
        const QImage image = sampleImage();
        measureCapture(
            history, QStringLiteral("4K image (PNG)"), QStringLiteral("image/png"),
            [&image](int i) {
                // A corner of its own colour: another thumbnail, a new record.
                QImage copy = image;
                QPainter(&copy).fillRect(0, 0, 800, 800, QColor::fromHsv(i * 60, 200, 200));
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                copy.save(&buffer, "png");
                return png;
            },
            5, figures, work.path());
    }

    // The history window over 4,999 rows.
    const QString big = work.filePath("big.bdb1");
    {
        ClipboardStorage storage(big);
        storage.syncSchema();
        for (int i = 0; i < 4999; ++i) {
            ClipData r;
            r.text = "record " + QByteArray::number(i) + ' ' + QByteArray(200, 'x');
            r.hash = ClipData::hashBytes(r.text);
            r.createT = r.updateT = 1000000 + i;
            storage.insertRow(r);
        }
    }
    Figures load{QStringLiteral("load 4,999 rows into the window"), {}};
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        Clipboard window(big);
        load.ms.push_back(t.nsecsElapsed() / 1e6);
        if (window.history->items.size() != 4999)
            std::printf("loaded %d rows\n", int(window.history->items.size()));
    }
    figures.push_back(load);

    std::printf("%-44s %9s %9s %9s %5s\n", "ms", "min", "median", "max", "runs");
    for (const Figures& f : figures)
        print(f);
    if (QStandardPaths::findExecutable("copyq").isEmpty())
        std::printf("%-44s %s\n", "copyq (peer)", "not installed: not measured");
    return 0;
}
