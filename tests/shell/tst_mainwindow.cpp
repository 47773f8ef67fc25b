#include "support/contrast.h"
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/scopedtheme.h"
#include "support/shownmenus.h"
#include "support/startrecorder.h"
#include "support/testenvironment.h"

#include "catalog/catalogloader.h"
#include "catalog/catalogpage.h"
#include "catalog/catalogue.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/appshortcut.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "core/style/theme.h"
#include "net/nethelper.h"
#include "shell/appgrid.h"
#include "shell/mainpages.h"
#include "shell/mainwindow.h"
#include "shell/shellseams.h"
#include "widget/display/loadingtext.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/shortcutview.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appwindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using testsupport::FixtureCatalogue;
using testsupport::FixtureHttpServer;

namespace {

QStringList shownNames(const MainWindow& window)
{
    QStringList names;
    for (int i = 0; i < window.appAdaptor->itemCount(); ++i)
        names.append(window.appAdaptor->record(i)->name);
    return names;
}

AppViewHolder* tileOf(const MainWindow& window, int id)
{
    return qobject_cast<AppViewHolder*>(window.appAdaptor->findHolder(id));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    std::unique_ptr<FixtureCatalogue> m_catalogue;

    // A main window showing the fixture catalogue, loaded by its own check.
    std::unique_ptr<MainWindow> loadedWindow()
    {
        auto window = std::make_unique<MainWindow>();
        window->resize(760, 520);
        window->show();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(window->appAdaptor->itemCount(), 7, 10000); }();
        return window;
    }

    // Types `text` as a replacement of the field and waits for its pass.
    void search(MainWindow& window, const QString& text, int expected)
    {
        window.searchInput->setText(text);
        QTRY_COMPARE(window.headerLabel->text(),
                     ::tr("Search Result") + QStringLiteral("  %1").arg(expected));
        QCOMPARE(window.lastSearchText, text);
    }

private slots:
    void initTestCase() { loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json")); }

    void init()
    {
        m_catalogue = FixtureCatalogue::startService(m_server);
        QDir(dataDirPath() + QStringLiteral("/icon")).removeRecursively();
        QDir().mkpath(dataDirPath() + QStringLiteral("/icon"));
        resetCatalogue();
    }

    // The icon queue outlives the windows: an icon still on its way would be
    // stored after the next test emptied the folder, and that test's window
    // would find it there and never ask for it.
    void cleanup()
    {
        const auto queueEmpty = [] {
            QMutexLocker lock(&iconQueueMutex);
            return iconQueue.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(queueEmpty(), 60000);
    }

    void firstStartLoadsTheCatalogue()
    {
        auto window = std::make_unique<MainWindow>();
        QVERIFY(window->loadingText);
        QCOMPARE(window->appAdaptor->itemCount(), 0);
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(window->appAdaptor->itemCount(), 7, 10000);
        QVERIFY(!window->loadingText);
        QCOMPARE(window->headerLabel->text(), QStringLiteral("All"));
        QTRY_VERIFY(!window->checkingUpdate());

        // The next start shows the cached catalogue at once.
        window.reset();
        resetCatalogue();
        MainWindow again;
        QCOMPARE(again.appAdaptor->itemCount(), 7);
        QVERIFY(!again.loadingText);
    }

    void typingFilters_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // A name starting with the query comes before one holding it.
        QTest::newRow("calc") << "calc" << QStringList{"Calculator", "Scientific Calculator"};
        QTest::newRow("tag at its start") << "tim" << QStringList{"Countdown"};
        QTest::newRow("initials") << "ewm" << QStringList{"二维码"};
        QTest::newRow("pinyin") << "erwei" << QStringList{"二维码"};
        QTest::newRow("description") << "quickly" << QStringList{"Calculator"};
        QTest::newRow("nothing") << "zzzz" << QStringList();
    }
    void typingFilters()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        auto window = loadedWindow();
        search(*window, query, names.size());
        QCOMPARE(shownNames(*window), names);
        QVERIFY(window->clearButton->isVisible());

        window->clearButton->click();
        QCOMPARE(window->headerLabel->text(), QStringLiteral("All"));
        QCOMPARE(window->appAdaptor->itemCount(), 7);
        QVERIFY(!window->clearButton->isVisible());
        QVERIFY(window->lastSearchText.isEmpty());
    }

    void extendedQueriesRefine()
    {
        auto window = loadedWindow();
        search(*window, QStringLiteral("c"), 7);
        search(*window, QStringLiteral("ca"), 3);
        search(*window, QStringLiteral("CAL"), 2);
        QCOMPARE(shownNames(*window), (QStringList{"Calculator", "Scientific Calculator"}));
        // A query that does not extend the last one looks at everything.
        search(*window, QStringLiteral("json"), 1);
    }

    void highlightIsEscaped()
    {
        auto window = loadedWindow();
        search(*window, QStringLiteral("json"), 1);
        AppViewHolder* tile = tileOf(*window, 2007);
        QVERIFY(tile);
        QCOMPARE(tile->nameLabel->text(),
                 QStringLiteral("<span style=\"color:#43ae3c\">JSON</span> Viewer"));
        QCOMPARE(tile->descLabel->text(),
                 QStringLiteral("Fold, search and format &lt;<span style=\"color:#43ae3c\">"
                                "json</span>&gt; &amp; more"));
    }

    void escapeClearsOnlyTheFocusedField()
    {
        auto window = loadedWindow();
        window->activateWindow();
        window->searchInput->setFocus();
        search(*window, QStringLiteral("calc"), 2);
        window->appGrid->setFocus();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QCOMPARE(window->searchInput->text(), QStringLiteral("calc"));
        window->searchInput->setFocus();
        QTest::keyClick(window->searchInput, Qt::Key_Escape);
        QVERIFY(window->searchInput->text().isEmpty());
        QCOMPARE(window->headerLabel->text(), QStringLiteral("All"));
    }

    void clickStartsTheTool_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("starts");
        QTest::newRow("30 px apart") << 30 << 1;
        QTest::newRow("40 px apart") << 40 << 0;
    }
    void clickStartsTheTool()
    {
        QFETCH(int, distance);
        QFETCH(int, starts);
        auto window = loadedWindow();
        testsupport::StartRecorder recorder;
        AppViewHolder* tile = tileOf(*window, 2003);
        QVERIFY(tile);
        const QPoint from(2, 2);
        QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseRelease(tile, Qt::LeftButton, Qt::NoModifier, from);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first().info.id, 2003);
        QCOMPARE(recorder.calls.first().source, int(LaunchFromView));
        QVERIFY(!recorder.calls.first().newWindow);

        recorder.calls.clear();
        // The release lands on a wider tile so that both points lie inside.
        tile->resize(qMax(tile->width(), distance + 10), tile->height());
        QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseRelease(tile, Qt::LeftButton, Qt::NoModifier, from + QPoint(distance, 0));
        QCOMPARE(recorder.calls.size(), starts);
    }

    void tileMenu()
    {
        auto window = loadedWindow();
        AppViewHolder* tile = tileOf(*window, 2001);
        QVERIFY(tile);
        QTest::mousePress(tile, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        QTest::mouseRelease(tile, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
        QMenu* menu = testsupport::shownMenu(window.get());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        QCOMPARE(texts, (QStringList{"Open", "Open New Window", "Send To", "Sticky Window",
                                     "Float Widget"}));
        testsupport::StartRecorder recorder;
        menu->actions().at(1)->trigger();
        QCOMPARE(recorder.calls.size(), 1);
        QVERIFY(recorder.calls.first().newWindow);
        testsupport::closeMenus(window.get());
    }

    void iconsArriveTileByTile()
    {
        QSignalSpy icons(appNotifier(), &AppNotifier::appIconReady);
        auto window = loadedWindow();
        AppViewHolder* svgTile = tileOf(*window, 2001);
        AppViewHolder* pngTile = tileOf(*window, 2002);
        QVERIFY(svgTile && pngTile);
        const int px = window->appAdaptor->iconPx();
        const QImage fallback = AppWindow::getIcon(nullptr, px).toImage();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(AppWindow::getIconPath(catalogueAppInfo(2001))) &&
                                     QFile::exists(AppWindow::getIconPath(catalogueAppInfo(2002))),
                                 10000);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/icon/2001.svg")), 1);
        // One notice per stored icon; the tile of each shows it.
        QTRY_VERIFY(icons.size() >= 2);
        // The icon may have arrived before the window was first shown: compare
        // with the fallback picture, not with what the tile showed at first.
        QTRY_VERIFY(svgTile->iconLabel->pixmap(Qt::ReturnByValue).toImage() != fallback);
        QTRY_VERIFY(pngTile->iconLabel->pixmap(Qt::ReturnByValue).toImage() != fallback);
    }

    void commitKeepsTheQuery()
    {
        auto window = loadedWindow();
        search(*window, QStringLiteral("viewer"), 1);
        QJsonObject page = FixtureCatalogue::document(QStringLiteral("apps_en_1"));
        QJsonArray apps = page.value("group").toArray().at(0).toObject().value("apps").toArray();
        apps.append(QJsonObject{{"id", 2009}, {"name", "Image Viewer"}});
        page.insert("group", QJsonArray{QJsonObject{{"apps", apps}}});
        m_catalogue->setDocument(QStringLiteral("v1/apps/en_1.edb"), page);
        m_catalogue->bumpPage(1, 77);
        QSignalSpy committed(window->catalogue(), &CatalogLoader::committed);
        QTRY_VERIFY(!window->checkingUpdate());
        QVERIFY(window->checkUpdate());
        QTRY_COMPARE_WITH_TIMEOUT(committed.size(), 1, 10000);
        QTRY_COMPARE(window->headerLabel->text(), QStringLiteral("Search Result  2"));
        QCOMPARE(shownNames(*window), (QStringList{"JSON Viewer", "Image Viewer"}));
    }

    // The menu button is the only way to the settings and about pages: its
    // plus stands out in either theme, also when the theme changes after
    // the window was built.
    void menuButtonStandsOut_data() { testsupport::addThemeChangeRows(); }
    void menuButtonStandsOut()
    {
        QFETCH(bool, builtDark);
        QFETCH(bool, shownDark);
        testsupport::ScopedTheme theme(builtDark);
        auto window = std::make_unique<MainWindow>();
        window->resize(760, 520);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (shownDark != builtDark)
            loadThemeStyleSheet(shownDark);
        window->grab(); // the first paint in a new theme restyles
        const QImage picture = window->grab().toImage();
        const QRect button(window->menuButton->mapTo(window.get(), QPoint(0, 0)),
                           window->menuButton->size());
        QColor glyph;
        QColor ground;
        const double ratio = testsupport::glyphContrast(picture, button, &glyph, &ground);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(glyph.name(), ground.name())
                                              .arg(ratio, 0, 'f', 2)));
    }

    // Settings, from the window's menu, takes the window as it is: its
    // shortcut rows (a hidden section, yet one the page's size counts) fit
    // the width its other sections need, so opening it neither widens the
    // window nor leaves a wider size to be saved for the next start.
    void settingsKeepTheWindowsWidth()
    {
        setMainPageHook(&createShellPage);
        const auto openSettings = [](MainWindow& window) -> QWidget* {
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                return nullptr;
            window.openSettings();
            auto* page = window.findChild<QWidget*>(QStringLiteral("SettingsPage"));
            if (page && !QTest::qWaitFor(
                            [page] { return page->isVisible() && page->pos() == QPoint(0, 0); }))
                return nullptr;
            return page;
        };
        // What the other sections need: no shortcut to list.
        int needed = 0;
        {
            MainWindow bare;
            QVERIFY(openSettings(bare));
            needed = bare.minimumWidth();
        }
        QObject shortcuts;
        AppShortcut::create(1003, &shortcuts, QKeySequence("Ctrl+`"), 0);
        AppShortcut::create(1004, &shortcuts, QKeySequence("F1"), 0);
        MainWindow window;
        window.resize(needed, 600);
        QWidget* page = openSettings(window);
        QVERIFY(page);
        QCOMPARE(window.minimumWidth(), needed);
        QCOMPARE(window.width(), needed);

        // The key fields show their whole combination, a long one too (for
        // which the page may grow).
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Shortcuts"))
                b->click();
        const QList<ShortcutView*> rows = page->findChildren<ShortcutView*>();
        QCOMPARE(rows.size(), 2);
        const auto keysShown = [&rows] {
            for (ShortcutView* row : rows) {
                BaseLineInput* field = row->input();
                if (!row->isVisible() || field->contentsRect().width() <=
                                             field->fontMetrics().horizontalAdvance(field->text()))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(keysShown());
        rows.at(1)->setKeySequence(QKeySequence("Ctrl+Alt+Shift+F12"));
        QTRY_VERIFY(keysShown());
        setMainPageHook(nullptr);
    }

    // Pictures to look at: the grid in both themes, searching.
    void grabBothThemes()
    {
        for (const bool dark : {false, true}) {
            testsupport::ScopedTheme theme(dark);
            auto window = loadedWindow();
            QTest::qWait(200);
            window->grab().save(QStringLiteral("/tmp/brimlet-main-%1.png")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
            search(*window, QStringLiteral("calc"), 2);
            window->grab().save(QStringLiteral("/tmp/brimlet-main-search-%1.png")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
};

BRIMLET_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
