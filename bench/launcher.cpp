// The sticky launcher with 500 items and 50 float icons: from construction
// to the panel's first paint and to every float icon painted, and the memory
// each float icon adds. Each run is a child process of its own, so memory is
// not shared between runs; run it under an X server (xvfb-run).
//
// Targets: first paint <= 100 ms; each float icon <= 1 MB.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" build/bench/bench_launcher

#include "benchstats.h"
#include "catalog/catalogue.h"
#include "core/data/codec.h"
#include "core/data/paths.h"
#include "core/runtime/seams.h"
#include "support/homefolders.h"
#include "tools/launcher/floatwidget.h"
#include "tools/launcher/stickylauncher.h"
#include "widget/itemviews/recyclerview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int runs = 11;
constexpr int itemCount = 500;
constexpr int floatCount = 50;

// Resident memory of this process in KB.
double residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// Records which widgets have painted since the last reset.
class PaintWatch final : public QObject
{
public:
    QSet<QObject*> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted.insert(watched);
        return QObject::eventFilter(watched, e);
    }
};

void waitFor(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int measure(int argc, char* argv[])
{
    QTemporaryDir home;
    testsupport::useHomeFolders(home.path());
    QApplication app(argc, argv);

    // The tools the items name, in the catalogue.
    for (int i = 8; i < itemCount; i += 10) {
        AppInfo info;
        info.id = 2001 + i;
        info.name = QStringLiteral("Tool %1").arg(i);
        info.icon = QStringLiteral(":res/svg/calculator.svg");
        addAppInfo(info);
    }
    commitAppList();
    setAppInfoLookup(&catalogueAppInfo);

    // 500 items (files, folders and tools), 50 of them floating.
    QDir files(home.filePath(QStringLiteral("items")));
    files.mkpath(QStringLiteral("."));
    QJsonArray fileList;
    QJsonArray floatList;
    for (int i = 0; i < itemCount; ++i) {
        QString path;
        if (i % 10 == 9) {
            path = files.filePath(QStringLiteral("folder %1").arg(i));
            QDir().mkpath(path);
        } else if (i % 10 == 8) {
            path = QStringLiteral(":app/%1").arg(2001 + i);
        } else {
            path = files.filePath(QStringLiteral("file %1.txt").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
        }
        fileList.append(path);
        if (i < floatCount * 2 && i % 2 == 0) {
            floatList.append(QJsonObject{{QStringLiteral("path"), path},
                                         {QStringLiteral("x"), 40 + (i / 2 % 10) * 90},
                                         {QStringLiteral("y"), 40 + (i / 20) * 90},
                                         {QStringLiteral("fixed"), 0}});
        }
    }
    const QString configPath = appConfigPath(StickyLauncher::appId);
    QDir().mkpath(QFileInfo(configPath).absolutePath());
    if (!writeEdbFile(QJsonDocument(QJsonObject{{QStringLiteral("fileList"), fileList},
                                                {QStringLiteral("floatList"), floatList}})
                          .toJson(QJsonDocument::Compact),
                      configPath, true))
        return 1;

    PaintWatch watch;
    app.installEventFilter(&watch);
    {
        // The running program has shown windows before: fonts, the style,
        // the image plugins and the translucent windows' visual lookup are
        // loaded when the launcher is built.
        QWidget warm;
        warm.setAttribute(Qt::WA_TranslucentBackground);
        auto* label = new QLabel(QStringLiteral("warm"), &warm);
        label->setPixmap(QIcon(QStringLiteral(":res/svg/img.svg")).pixmap(32));
        warm.show();
        waitFor([&] { return watch.painted.contains(&warm); });
    }
    QElapsedTimer timer;
    timer.start();
    auto* launcher = new StickyLauncher;
    launcher->setGeometry(600, 600, 480, 260);
    launcher->show();
    waitFor([&] { return watch.painted.contains(launcher->recyclerView->viewport()); });
    const double firstPaint = double(timer.nsecsElapsed()) / 1e6;
    waitFor([&] {
        for (FloatWidget* item : qAsConst(launcher->floatItems)) {
            if (!watch.painted.contains(item))
                return false;
        }
        return true;
    });
    const double floatsPainted = double(timer.nsecsElapsed()) / 1e6;
    const int restored = launcher->floatItems.size();

    // The memory 50 more float icons add, once shown, painted and their
    // icons loaded.
    settle(1500);
    const double before = residentKb();
    QList<FloatWidget*> added;
    for (int i = 0; i < floatCount; ++i) {
        const QString path = fileList.at(floatCount * 2 + 1 + i * 2).toString();
        if (FloatWidget* item = launcher->addFloatItem(path, false, nullptr))
            added.append(item);
    }
    waitFor([&] {
        for (FloatWidget* item : qAsConst(added)) {
            if (!watch.painted.contains(item))
                return false;
        }
        return true;
    });
    settle(1500);
    const double perFloat = added.isEmpty() ? 0 : (residentKb() - before) / added.size();

    QTextStream(stdout) << QStringLiteral("RESULT %1 %2 %3 %4 %5\n")
                               .arg(firstPaint, 0, 'f', 1)
                               .arg(floatsPainted, 0, 'f', 1)
                               .arg(perFloat, 0, 'f', 1)
                               .arg(launcher->items.size())
                               .arg(restored);
    delete launcher;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--measure") == 0)
        return measure(argc, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> paint, floats, perFloat;
    QString counts;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(self, {QStringLiteral("--measure")});
        child.waitForFinished(120000);
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("RESULT ")))
                continue;
            const QStringList f = line.mid(7).split(QLatin1Char(' '));
            if (f.size() < 5)
                continue;
            paint.push_back(f.at(0).toDouble());
            floats.push_back(f.at(1).toDouble());
            perFloat.push_back(f.at(2).toDouble());
            counts =
                f.at(3) + QStringLiteral(" items, ") + f.at(4) + QStringLiteral(" float icons");
        }
    }
    if (paint.empty()) {
        std::printf("every run failed (is there an X server?)\n");
        return 1;
    }
    std::printf("sticky launcher (%s), medians of %zu runs\n\n", qPrintable(counts), paint.size());
    std::printf("| measure | median | target |\n|---|---|---|\n");
    std::printf("| construction to the panel's first paint (ms) | %.1f | <= 100 |\n",
                median(paint));
    std::printf("| construction to every float icon painted (ms) | %.1f | - |\n", median(floats));
    std::printf("| memory per float icon, shown and painted (KB) | %.1f | <= 1024 |\n",
                median(perFloat));
    return 0;
}
