// The quick search window for looking at by hand in both themes: with
// results, with favourites, and its settings page. Not a test.
//
//   search_gallery [--dark] [--page results|favorites|settings] [--out page.png]

#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/searchsettingspage_p.h"
#include "support/gallery.h"
#include "widget/containers/basewidget.h"
#include "widget/inputs/baselineinput.h"
#include "widget/layouts/vlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

QString fixtureFolder()
{
    const QString root = QDir::homePath() + QStringLiteral("/Documents");
    for (const char* name : {"report-2024.pdf", "report draft.odt", "quarterly report.ods",
                             "reports/", "<b>report</b> notes.txt", "photo report.png"}) {
        const QString path = root + QLatin1Char('/') + QLatin1String(name);
        if (path.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(root);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return root;
}

QuickSearchWindow* window(const QString& query)
{
    auto* w = new QuickSearchWindow;
    const QString root = fixtureFolder();
    auto scope = std::make_shared<SearchScope>(root);
    scope->depth = 9;
    w->engine().index().appendScope(scope);
    w->engine().index().indexScope(scope, root);
    if (query.isEmpty()) {
        w->addFavoritePaths(
            {root, root + QStringLiteral("/reports"), root + QStringLiteral("/report-2024.pdf")});
    } else {
        w->queryLine->setText(query);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 800)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return w;
}

// The page on a float window's root, as its dialog shows it.
QWidget* settingsPage(bool)
{
    auto* w = window(QString());
    auto* frame = new FloatWindow(AppInfo(), nullptr, 8, 8);
    auto* layout = new VLayout(frame->rootWidget());
    layout->setContentsMargins(16, 16, 16, 16);
    auto* content = new BaseWidget(frame->rootWidget());
    content->setSize(640, 360, pt);
    new SearchSettingsPage(w, content);
    layout->addWidget(content);
    return frame;
}

} // namespace

int main(int argc, char* argv[])
{
    return testsupport::runGallery(
        argc, argv,
        {{QStringLiteral("results"),
          [](bool) -> QWidget* { return window(QStringLiteral("report")); },
          {}},
         {QStringLiteral("calculator"),
          [](bool) -> QWidget* { return window(QStringLiteral("2*3+1")); },
          {}},
         {QStringLiteral("web"),
          [](bool) -> QWidget* { return window(QStringLiteral("gg qt layouts")); },
          {}},
         {QStringLiteral("favorites"), [](bool) -> QWidget* { return window(QString()); }, {}},
         {QStringLiteral("settings"), settingsPage, {}}});
}
