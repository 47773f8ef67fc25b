// Inflating layouts and starting script tools.
//
// - the largest settings layout of the resources (a settings-like sample
//   when there is none yet), inflated 1,000 times: target 5 ms each;
// - a generated layout of 2,000 nodes, inflated once;
// - a small tool started 50 times: package read, engine, prelude, main.js,
//   the window shown up to its first paint: target 100 ms each.
//
// Runs on the offscreen platform unless another is chosen; HOME points at a
// temporary folder. Exits 1 when a target is missed.

#include "core/data/appidentity.h"
#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/json.h"
#include "script/host/jswindow.h"
#include "script/layout/inflater.h"
#include "widget/containers/basewidget.h"
#include "widget/windows/appwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kSettingsRounds = 1000;
constexpr int kToolStarts = 50;
constexpr double kSettingsTargetMs = 5.0;
constexpr double kToolTargetMs = 100.0;

// A settings page as the program's own are written: rows of captions,
// switches, inputs and hotkeys in groups, with a shared theme.
QByteArray sampleSettingsLayout()
{
    QByteArray rows;
    const char* kinds[] = {"CheckBox", "Input1", "ComboView", "ShortcutView", "SlideView"};
    for (int group = 0; group < 6; ++group) {
        rows += R"({"type":"Text","text":"@app:Group","style":"@groupStyle","margin-top":8},)";
        for (int row = 0; row < 5; ++row) {
            rows += R"({"type":"HLayout","spacing":6,"ui":[{"type":"Text","text":"@app:Option",)"
                    R"("minWidth":120,"align":"left|vcenter"},{"type":")" +
                    QByteArray(kinds[row % 5]) + R"(","id":"opt)" +
                    QByteArray::number(group * 5 + row) + R"(","weight":1},{"type":"Stretch"}]},)";
        }
        rows += R"({"type":"Divider","height":"1px"},)";
    }
    return R"({"type":"VLayout","margin":[16,12,16,12],"spacing":8,"theme":{"groupStyle":)"
           R"("#id{font-weight:bold;color:#43ae3c;font-size:10pt;}"},"ui":[)" +
           rows +
           R"({"type":"HLayout","gravity":"end","ui":[{"type":"Button","text":"@app:Reset"},)"
           R"({"type":"Button","text":"@app:OK"}]}]})";
}

// The largest ":res/layout/settings*.json", else the sample.
QByteArray settingsLayout(QString* name)
{
    QByteArray best;
    const QDir dir(QStringLiteral(":res/layout"));
    for (const QString& file : dir.entryList({QStringLiteral("settings*.json")}, QDir::Files)) {
        const QByteArray text = readFile(dir.filePath(file));
        if (text.size() > best.size()) {
            best = text;
            *name = file;
        }
    }
    if (best.isEmpty()) {
        *name = QStringLiteral("built-in sample");
        best = sampleSettingsLayout();
    }
    return best;
}

// A layout of `nodes` nodes: rows of five labels and inputs in a column.
QByteArray generatedLayout(int nodes)
{
    QByteArray rows;
    int made = 1;
    while (made < nodes) {
        QByteArray row = R"({"type":"HLayout","ui":[)";
        ++made;
        for (int i = 0; i < 5 && made < nodes; ++i, ++made)
            row += QByteArray(i ? "," : "") + (i % 2 ? R"({"type":"Input1","text":"x"})"
                                                     : R"({"type":"Text","text":"label"})");
        rows += (rows.isEmpty() ? "" : ",") + row + "]}";
    }
    return R"({"type":"VLayout","ui":[)" + rows + "]}";
}

int countViews(QWidget* page)
{
    return page->findChildren<QWidget*>().size();
}

QByteArray bigEndian(qint32 value)
{
    const auto v = quint32(value);
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// A small tool: a form with a button bound to a handler.
void storeSmallTool(const AppInfo& info)
{
    const QByteArray header = R"({"id":)" + QByteArray::number(info.id) + R"(,"name":"Small"})";
    const QByteArray mainJs = R"(
        var clicks = 0;
        function onOk(button) { clicks++; }
        function main() { jsWindow.inflaterLayout(":bpak/ui.json", mainView); })";
    const QByteArray ui = R"({"type":"VLayout","margin":12,"ui":[
        {"type":"Text","text":"Name"},{"type":"Input1","id":"name"},
        {"type":"HLayout","gravity":"end","ui":[{"type":"Button","id":"ok","text":"OK","click":"onOk"}]}]})";
    QByteArray bytes = bigEndian(0) + bigEndian(header.size()) + header;
    for (const auto& entry :
         {qMakePair(QByteArray("main.js"), mainJs), qMakePair(QByteArray("ui.json"), ui)})
        bytes += bigEndian(entry.first.size()) + entry.first + bigEndian(entry.second.size()) +
                 entry.second;
    encodeEdb(bytes, true);
    writeFile(bytes, AppWindow::getAppPath(&info));
}

// Runs events until `window` was painted once.
class FirstPaint final : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

struct Figures
{
    double min;
    double median;
    double max;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms.back()};
}

void printRow(const char* what, const Figures& f, const char* target)
{
    std::printf("| %-50s | %9.3f | %9.3f | %9.3f | %-10s |\n", what, f.min, f.median, f.max,
                target);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setAppIdentity();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg && !text.contains(QLatin1String("does not support")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    QString settingsName;
    const QString settings = QString::fromUtf8(settingsLayout(&settingsName));
    std::vector<double> settingsMs;
    int settingsViews = 0;
    for (int i = 0; i < kSettingsRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        BaseWidget page;
        inflateNode(nullptr, parseLayoutText(settings), &page, nullptr, nullptr);
        settingsMs.push_back(clock.nsecsElapsed() / 1e6);
        settingsViews = countViews(&page);
    }

    const QString big = QString::fromUtf8(generatedLayout(2000));
    QElapsedTimer bigClock;
    bigClock.start();
    int bigViews = 0;
    double bigMs = 0;
    {
        BaseWidget page;
        inflateNode(nullptr, parseLayoutText(big), &page, nullptr, nullptr);
        bigMs = bigClock.nsecsElapsed() / 1e6;
        bigViews = countViews(&page);
    }

    AppInfo info;
    info.id = 2500;
    info.name = QStringLiteral("Small");
    info.icon = QStringLiteral(":res/svg/img.svg");
    storeSmallTool(info);
    std::vector<double> toolMs;
    for (int i = 0; i < kToolStarts; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<JSWindow>(&info, nullptr);
        if (!window->run()) {
            std::fprintf(stderr, "the small tool did not start\n");
            return 1;
        }
        FirstPaint paint;
        window->installEventFilter(&paint);
        window->resize(360, 240);
        window->show();
        while (!paint.painted)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        toolMs.push_back(clock.nsecsElapsed() / 1e6);
        window->removeEventFilter(&paint);
    }

    const Figures s = figures(settingsMs);
    const Figures t = figures(toolMs);
    std::printf("| %-50s | %9s | %9s | %9s | %-10s |\n", "ms", "min", "median", "max", "target");
    std::printf("|%s|%s|%s|%s|%s|\n", "----------------------------------------------------",
                "-----------", "-----------", "-----------", "------------");
    const QByteArray settingsRow = QStringLiteral("settings page (%1, %2 views) x%3")
                                       .arg(settingsName)
                                       .arg(settingsViews)
                                       .arg(kSettingsRounds)
                                       .toUtf8();
    printRow(settingsRow.constData(), s, "<= 5 ms");
    const QByteArray bigRow =
        QStringLiteral("generated layout, 2000 nodes (%1 views) x1").arg(bigViews).toUtf8();
    printRow(bigRow.constData(), {bigMs, bigMs, bigMs}, "-");
    const QByteArray toolRow =
        QStringLiteral("small tool to first paint x%1").arg(kToolStarts).toUtf8();
    printRow(toolRow.constData(), t, "<= 100 ms");
    const bool met = s.median <= kSettingsTargetMs && t.median <= kToolTargetMs;
    std::printf("%s\n", met ? "targets met (medians)" : "TARGET MISSED");
    return met ? 0 : 1;
}
