#include "core/data/codec.h"
#include "core/data/paths.h"
#include "core/style/theme.h"
#include "search/run/searchengine.h"
#include "search/window/favorites_p.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/resultrows.h"
#include "support/contrast.h"
#include "support/loopwatchdog.h"
#include "support/recordinglauncher.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/shownmenus.h"
#include "widget/containers/appmenu.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/text/baselabel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList pathsOf(const QList<LauncherBean>& items)
{
    QStringList paths;
    for (const LauncherBean& item : items)
        paths << (item.type == LauncherBean::AddTile ? QStringLiteral("+") : item.path);
    return paths;
}

QByteArray storedConfig()
{
    return readEdbFile(appConfigPath(QuickSearchWindow::appId));
}

} // namespace

class TestFavorites final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The machine's own file manager would be a default favourite: only
        // the test's empty data folder is looked at for programs.
        const QString share = m_dir.path() + QStringLiteral("/share");
        QDir().mkpath(share + QStringLiteral("/applications"));
        qputenv("XDG_DATA_DIRS", share.toLocal8Bit());
    }
    void init()
    {
        QFile::remove(appConfigPath(QuickSearchWindow::appId));
        for (const char* name : {"a", "b", "c"}) {
            QDir().mkpath(m_dir.path() + '/' + QLatin1String(name));
            m_paths << m_dir.path() + '/' + QLatin1String(name);
        }
    }
    void cleanup()
    {
        m_paths.clear();
        QFile::remove(appConfigPath(QuickSearchWindow::appId));
    }

    // Added, reordered, saved with the next change and read back.
    void addMoveAndReload()
    {
        const QString a = m_paths[0], b = m_paths[1], c = m_paths[2];
        {
            QuickSearchWindow window;
            // No saved list and no file manager entry in the test home.
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), QStringList{"+"});
            window.addFavoritePaths({a, b, a, QString()});
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), (QStringList{a, b, "+"}));
            window.addFavoritePaths({c});

            // A drag to the far end puts it before the add tile; the add
            // tile itself does not move.
            window.favoriteView->moveListener(0, 99);
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), (QStringList{b, c, a, "+"}));
            window.favoriteView->moveListener(3, 0);
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), (QStringList{b, c, a, "+"}));
            window.favoriteView->moveListener(2, 0);
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), (QStringList{a, b, c, "+"}));
            // The move alone is not saved.
            QVERIFY(storedConfig().indexOf(b.toUtf8()) < storedConfig().indexOf(c.toUtf8()));
            window.saveSearchSettings();
        }
        QuickSearchWindow again;
        QCOMPARE(pathsOf(again.favoriteAdaptor->favorites), (QStringList{a, b, c, "+"}));
    }

    // Removal by position: a favourite goes and the list is saved; the add
    // tile and positions outside the list stay as they are.
    void removeAt_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("left"); // indexes into m_paths, "+" the add tile
        QTest::newRow("first") << 0 << QStringList{"1", "2", "+"};
        QTest::newRow("last favourite") << 2 << QStringList{"0", "1", "+"};
        QTest::newRow("the add tile") << 3 << QStringList{"0", "1", "2", "+"};
        QTest::newRow("past the end") << 4 << QStringList{"0", "1", "2", "+"};
        QTest::newRow("negative") << -1 << QStringList{"0", "1", "2", "+"};
    }
    void removeAt()
    {
        QFETCH(int, position);
        QFETCH(QStringList, left);
        for (QString& entry : left) {
            if (entry != QLatin1String("+"))
                entry = m_paths.at(entry.toInt());
        }
        {
            QuickSearchWindow window;
            window.addFavoritePaths(m_paths);
            window.removeFavoriteAt(position);
            QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), left);
        }
        QuickSearchWindow again;
        QCOMPARE(pathsOf(again.favoriteAdaptor->favorites), left);
    }

    // The add tile's plus stands out in either theme, also when the theme
    // changes while the window exists.
    void addTileStandsOut_data() { testsupport::addThemeChangeRows(); }
    void addTileStandsOut()
    {
        QFETCH(bool, builtDark);
        QFETCH(bool, shownDark);
        testsupport::ScopedTheme theme(builtDark);
        QuickSearchWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (shownDark != builtDark)
            loadThemeStyleSheet(shownDark);
        window.grab(); // the first paint in a new theme restyles
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const int last = window.favoriteAdaptor->itemCount() - 1;
        auto* tile = qobject_cast<SearchResultViewHolder*>(window.favoriteView->holderAt(last));
        QVERIFY(tile);
        QCOMPARE(window.favoriteAdaptor->favorites.at(last).type, int(LauncherBean::AddTile));
        const QRect icon(tile->iconLabel->mapTo(&window, QPoint(0, 0)), tile->iconLabel->size());
        QColor glyph;
        QColor ground;
        const double ratio = testsupport::glyphContrast(picture, icon, &glyph, &ground);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(glyph.name(), ground.name())
                                              .arg(ratio, 0, 'f', 2)));
        window.hide();
    }

    // The menu's actions find their favourite by path, after a reorder too.
    void menuActionsFollowTheEntry()
    {
        QuickSearchWindow window;
        window.addFavoritePaths(m_paths);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tile = qobject_cast<SearchResultViewHolder*>(window.favoriteView->holderAt(0));
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::RightButton);
        AppMenu* menu = testsupport::shownMenu<AppMenu>(tile);
        QVERIFY(menu);
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << action->text();
        QCOMPARE(entries,
                 (QStringList{"Open", "Remove", "Open Path", "Add Favorite", "Remove All"}));
        window.moveFavorite(0, 99);
        menu->actions().at(1)->trigger();
        QCOMPARE(pathsOf(window.favoriteAdaptor->favorites),
                 (QStringList{m_paths[1], m_paths[2], "+"}));
        testsupport::closeMenus<AppMenu>(tile);
        window.hide();
    }

    void removeAllAsksFirst()
    {
        QuickSearchWindow window;
        window.addFavoritePaths(m_paths);
        {
            testsupport::DialogAnswerer answer(AppDialog::Cancel);
            testsupport::LoopWatchdog watchdog;
            window.confirmRemoveAllFavorites(&window);
            QCOMPARE(answer.titles(), QStringList{"Operation Confirm"});
        }
        QCOMPARE(window.favoriteAdaptor->itemCount(), 4);
        {
            testsupport::DialogAnswerer answer(AppDialog::Confirm);
            testsupport::LoopWatchdog watchdog;
            window.confirmRemoveAllFavorites(&window);
            QCOMPARE(answer.seen.size(), 1);
            QCOMPARE(answer.seen.first().message,
                     QStringLiteral("Are you sure to remove all favorite items?"));
        }
        QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), QStringList{"+"});
        // Kept as a key without items (the document stores an empty list as
        // null), so the next start knows the user emptied it.
        const QJsonObject stored = QJsonDocument::fromJson(storedConfig()).object();
        QVERIFY(stored.contains(QStringLiteral("favoriteList")));
        QVERIFY(stored.value(QStringLiteral("favoriteList")).toArray().isEmpty());

        // Stays empty across a restart: the stored empty list is no first start.
        QuickSearchWindow again;
        QCOMPARE(pathsOf(again.favoriteAdaptor->favorites), QStringList{"+"});
    }

    // From a result row's menu: the row gets its star, the favourite is
    // saved; removing takes it back.
    void addAndRemoveFromAResult()
    {
        QuickSearchWindow window;
        LauncherBean result(m_paths[1]);
        result.source = 3;
        window.addFavorite(result);
        QVERIFY(window.favoriteAdaptor->containsPath(m_paths[1]));
        QCOMPARE(window.favoriteAdaptor->favorites.last().type, int(LauncherBean::AddTile));
        QVERIFY(storedConfig().contains(m_paths[1].toUtf8()));
        window.addFavorite(result); // already there: nothing changes
        QCOMPARE(window.favoriteAdaptor->itemCount(), 2);
        window.removeFavorite(result);
        QCOMPARE(pathsOf(window.favoriteAdaptor->favorites), QStringList{"+"});
        QVERIFY(!storedConfig().contains(m_paths[1].toUtf8()));
    }

    // A favourite whose file is gone offers its removal when opened.
    void openingAMissingFavoriteOffersRemoval()
    {
        const QString gone = m_dir.path() + QStringLiteral("/gone.txt");
        QFile(gone).open(QIODevice::WriteOnly);
        QuickSearchWindow window;
        window.addFavoritePaths({gone, m_paths[0]});
        QFile::remove(gone);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testsupport::RecordingLauncher launcher;
        testsupport::DialogAnswerer answer(AppDialog::Confirm);
        auto* tile = qobject_cast<SearchResultViewHolder*>(window.favoriteView->holderAt(0));
        QVERIFY(tile);
        testsupport::LoopWatchdog watchdog;
        tile->performDoubleClick();
        QTRY_COMPARE(pathsOf(window.favoriteAdaptor->favorites), (QStringList{m_paths[0], "+"}));
        QCOMPARE(launcher.count(), 0);
        QVERIFY(!storedConfig().contains(gone.toUtf8()));
    }

    // Stored lists of the wrong shape: what can be read is read.
    void wrongShapes_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("not an array") << QByteArray(R"({"favoriteList":{"a":1}})") << 1;
        QTest::newRow("numbers and nulls")
            << QByteArray(R"({"favoriteList":[1,null,"/tmp",[]]})") << 2;
        QTest::newRow("not JSON") << QByteArray("favoriteList") << 1;
        QTest::newRow("empty strings") << QByteArray(R"({"favoriteList":["",""]})") << 1;
    }
    void wrongShapes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, count);
        QVERIFY(writeEdbFile(stored, appConfigPath(QuickSearchWindow::appId), true));
        QuickSearchWindow window;
        QCOMPARE(window.favoriteAdaptor->itemCount(), count);
        QCOMPARE(window.favoriteAdaptor->favorites.last().type, int(LauncherBean::AddTile));
    }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
};

QObject* createFavoritesTest()
{
    return new TestFavorites;
}

#include "tst_favorites.moc"
