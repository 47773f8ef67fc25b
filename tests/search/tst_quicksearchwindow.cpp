#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/globals.h"
#include "core/data/keyboardwindows.h"
#include "core/data/paths.h"
#include "core/runtime/seams.h"
#include "core/style/theme.h"
#include "search/run/searchengine.h"
#include "search/run/searchseams.h"
#include "search/window/favorites_p.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/resultrows.h"
#include "searchfixtures.h"
#include "support/contrast.h"
#include "support/loopwatchdog.h"
#include "support/owntime.h"
#include "support/recordinglauncher.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/shownmenus.h"
#include "widget/containers/appmenu.h"
#include "widget/display/divider.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/text/baselabel.h"

#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A window over a fixture scope of `files`, shown and waiting for keys.
class Fixture final
{
public:
    explicit Fixture(const QStringList& files = {}, const QMap<QString, QByteArray>& texts = {})
    {
        searchtest::makeTree(folder.path(), files);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            writeFile(it.value(), folder.filePath(it.key()));
        window = std::make_unique<QuickSearchWindow>();
        // The fixture's folder alone: the machine's application menu, a
        // default scope, would add results of its own.
        FileIndex& index = window->engine().index();
        index.quickLaunchFolders = [] { return QStringList(); };
        index.programEntries = [] { return QStringList(); };
        for (const ScopePtr& scope : index.scopes())
            index.removeScope(scope->path);
        auto scope = std::make_shared<SearchScope>(folder.path());
        scope->depth = 99;
        scope->removable = true;
        index.appendScope(scope);
        index.indexScope(scope, folder.path());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    ~Fixture()
    {
        window.reset();
        QFile::remove(appConfigPath(QuickSearchWindow::appId));
    }

    // Types `text` and waits for the search to finish.
    bool search(const QString& text)
    {
        window->queryLine->setText(text);
        return QTest::qWaitFor(
            [this] {
                return window->countLabel->text() ==
                       QString::number(window->resultAdaptor->itemCount());
            },
            5000);
    }

    // The scope's folder is a result too, and the default name ("Brimlet-"
    // and six random letters) spells a query like "item" now and then.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/q-XXXXXX")};
    std::unique_ptr<QuickSearchWindow> window;
};

int rowPx(int rows)
{
    return rows * convertUnit(36, pt, px, nullptr);
}

} // namespace

class TestQuickSearchWindow final : public QObject
{
    Q_OBJECT

private slots:
    void hints_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("hint");
        QTest::newRow("first") << 0 << 0 << "#1";
        QTest::newRow("ninth") << 8 << 0 << "#9";
        QTest::newRow("tenth") << 9 << 0 << "#0";
        QTest::newRow("eleventh") << 10 << 0 << "";
        QTest::newRow("scrolled") << 12 << 5 << "#8";
        QTest::newRow("above the view") << 4 << 5 << "";
        QTest::newRow("no view") << 0 << -1 << "";
    }
    void hints()
    {
        QFETCH(int, position);
        QFETCH(int, first);
        QFETCH(QString, hint);
        QCOMPARE(resultHint(position, first), hint);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        const QString star = QStringLiteral("<span style='color:#ff9500'>★</span>");
        const QString hollow = QStringLiteral("<span style='color:#ff9500'>☆</span>");
        const QString green = QStringLiteral("<span style=\"color:#43ae3c\">%1</span>");
        QTest::newRow("highlight") << "/d/report.txt" << 3 << "PORT"
                                   << "re" + green.arg("port") + ".txt";
        QTest::newRow("markup is text") << "/d/<b>x<i>" << 3 << "x"
                                        << "&lt;b&gt;" + green.arg("x") + "&lt;i&gt;";
        QTest::newRow("markup in the query") << "/d/a&b" << 3 << "&"
                                             << "a" + green.arg("&amp;") + "b";
        QTest::newRow("favourite") << "/d/notes" << 0 << ""
                                   << "notes" + star;
        QTest::newRow("installed tool") << "/d/notes" << 1 << ""
                                        << "notes" + hollow;
        QTest::newRow("launcher item") << "/d/notes" << 2 << "zz"
                                       << "notes" + hollow;
    }
    void titles()
    {
        QFETCH(QString, path);
        QFETCH(int, source);
        QFETCH(QString, query);
        QFETCH(QString, title);
        LauncherBean result(path);
        result.source = source;
        result.resolve();
        QCOMPARE(resultTitle(result, query), title);
    }

    // Empty query: the favourites, at most three rows; results: at most ten
    // rows; no result: the top bar alone, without the divider.
    void heightRule()
    {
        QStringList files = searchtest::numberedNames(QStringLiteral("alpha%1.txt"), 14);
        files << QStringLiteral("beta.txt");
        Fixture f(files);
        QuickSearchWindow& w = *f.window;
        const int frame = 2 * w.shadowMargin() + w.radius();
        const int bar = w.topBar->height();
        QVERIFY(w.favoriteView->isVisible());
        QVERIFY(!w.resultView->isVisible());
        const int tiles = w.favoriteAdaptor->itemCount();
        QVERIFY(tiles >= 1);
        QCOMPARE(w.height(), bar + w.divider->height() + rowPx(1) + frame);

        QVERIFY(f.search(QStringLiteral("alpha")));
        QCOMPARE(w.resultAdaptor->itemCount(), 14);
        QCOMPARE(w.countLabel->text(), QStringLiteral("14"));
        QVERIFY(w.resultView->isVisible());
        QVERIFY(!w.favoriteView->isVisible());
        QCOMPARE(w.resultView->height(), rowPx(10));
        QCOMPARE(w.height(), bar + w.divider->height() + rowPx(10) + frame);

        QVERIFY(f.search(QStringLiteral("beta.txt")));
        QCOMPARE(w.resultAdaptor->itemCount(), 1);
        QCOMPARE(w.height(), bar + w.divider->height() + rowPx(1) + frame);

        QVERIFY(f.search(QStringLiteral("zzzqqq")));
        QCOMPARE(w.resultAdaptor->itemCount(), 0);
        QCOMPARE(w.divider->height(), 0);
        QCOMPARE(w.height(), bar + frame);
    }

    // A list whose rows all fit has nothing to scroll: the scroll bar the
    // pointer brings up over a list would else show over rows that need
    // none. Past ten rows the list scrolls.
    void scrollsOnlyPastItsRows_data()
    {
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("three") << 3 << false;
        QTest::newRow("ten") << 10 << false;
        QTest::newRow("eleven") << 11 << true;
    }
    void scrollsOnlyPastItsRows()
    {
        QFETCH(int, results);
        QFETCH(bool, scrolls);
        Fixture f(searchtest::numberedNames(QStringLiteral("gamma%1.txt"), results));
        QuickSearchWindow& w = *f.window;
        const auto range = [](RecyclerView* view) {
            QCoreApplication::processEvents();
            return static_cast<QAbstractScrollArea*>(view)->verticalScrollBar()->maximum();
        };
        QCOMPARE(range(w.favoriteView), 0);
        QVERIFY(f.search(QStringLiteral("gamma")));
        QCOMPARE(w.resultAdaptor->itemCount(), results);
        QCOMPARE(range(w.resultView) > 0, scrolls);
    }

    // The favourites grid grows by rows of tiles up to three.
    void favoriteRowsAreLimited()
    {
        Fixture f;
        QuickSearchWindow& w = *f.window;
        QStringList paths;
        for (int i = 0; i < 60; ++i) {
            const QString path = f.folder.path() + QStringLiteral("/fav%1").arg(i);
            QDir().mkpath(path);
            paths << path;
        }
        w.addFavoritePaths(paths);
        QCOMPARE(w.favoriteView->height(), rowPx(3));
    }

    void numberKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("opened"); // index of the file opened, -1 none
        QTest::newRow("Alt+3") << int(Qt::Key_3) << int(Qt::AltModifier) << 2;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << int(Qt::ControlModifier) << 9;
        QTest::newRow("Meta+9") << int(Qt::Key_9) << int(Qt::MetaModifier) << 8;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 0;
        QTest::newRow("F10") << int(Qt::Key_F10) << 0 << 9;
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << -1;
        QTest::newRow("plain 3") << int(Qt::Key_3) << 0 << -1;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << -1;
        QTest::newRow("Shift+2") << int(Qt::Key_2) << int(Qt::ShiftModifier) << -1;
    }
    void numberKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, opened);
        const QStringList files = searchtest::numberedNames(QStringLiteral("item%1.txt"), 12);
        Fixture f(files);
        QuickSearchWindow& w = *f.window;
        testsupport::RecordingLauncher launcher;
        QVERIFY(f.search(QStringLiteral("item")));
        QCOMPARE(w.resultAdaptor->itemCount(), 12);
        const QString target = opened >= 0 ? w.resultAdaptor->resultAt(opened).path : QString();
        QTest::keyClick(w.queryLine, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (opened < 0) {
            QTest::qWait(100);
            QCOMPARE(launcher.count(), 0);
            QVERIFY(w.isVisible());
            if (key == Qt::Key_A) // Ctrl+A reached the line: all of it selected
                QCOMPARE(w.queryLine->selectedText(), QStringLiteral("item"));
            return;
        }
        QTRY_COMPARE(launcher.opened(), QStringList{target});
        QVERIFY(!w.isVisible());
    }

    // The list's keys: Down, Up, Tab move the current row; Enter opens it;
    // Escape hides the window and empties the query.
    void listKeys()
    {
        const QStringList files = searchtest::numberedNames(QStringLiteral("key%1.txt"), 5);
        Fixture f(files);
        QuickSearchWindow& w = *f.window;
        testsupport::RecordingLauncher launcher;
        QVERIFY(f.search(QStringLiteral("key")));
        QCOMPARE(w.resultView->currentPosition(), 0);
        QTest::keyClick(w.queryLine, Qt::Key_Down);
        QTest::keyClick(w.queryLine, Qt::Key_Down);
        QCOMPARE(w.resultView->currentPosition(), 2);
        QTest::keyClick(w.queryLine, Qt::Key_Up);
        QCOMPARE(w.resultView->currentPosition(), 1);
        QTest::keyClick(w.queryLine, Qt::Key_Tab);
        QCOMPARE(w.resultView->currentPosition(), 2);
        const QString target = w.resultAdaptor->resultAt(2).path;
        QTest::keyClick(w.queryLine, Qt::Key_Return);
        QTRY_COMPARE(launcher.opened(), QStringList{target});
        QVERIFY(!w.isVisible());
        QVERIFY(w.queryLine->text().isEmpty());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.favoriteView->isVisible());
        QVERIFY(f.search(QStringLiteral("key1")));
        QTest::keyClick(w.queryLine, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(w.queryLine->text().isEmpty());
        QVERIFY(w.hiddenAt >= w.shownAt);
        QCOMPARE(quickSearchWindow.hiddenAt, w.hiddenAt);
        QCOMPARE(quickSearchWindow.window.data(), &w);
    }

    // Enter right after the text changed, before the engine posted for the
    // new text: it acts on the new text's first row once the results come,
    // not on the row the older text's list has on screen.
    void enterBeforeTheResultsArrive_data()
    {
        QTest::addColumn<QString>("older");
        QTest::newRow("after a file's name") << "notes";
        QTest::newRow("after another sum") << "12*3";
    }

    void enterBeforeTheResultsArrive()
    {
        QFETCH(QString, older);
        Fixture f({QStringLiteral("notes.txt")});
        QuickSearchWindow& w = *f.window;
        testsupport::RecordingLauncher launcher;
        QVERIFY(f.search(older));
        QVERIFY(w.resultAdaptor->itemCount() > 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        // The engine posts after its quiet time: the list is the older one.
        w.queryLine->setText(QStringLiteral("12*34"));
        QTest::keyClick(w.queryLine, Qt::Key_Return);
        QVERIFY(launcher.opened().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("408"));
        QVERIFY(launcher.opened().isEmpty());
    }

    // With the results of the text in, Enter acts at once; a later change
    // of the text drops an Enter still waiting.
    void enterWaitsOnlyForItsText()
    {
        Fixture f;
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("2*3")));
        QTest::keyClick(w.queryLine, Qt::Key_Return);
        QVERIFY(!w.isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6"));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(f.search(QStringLiteral("2*4")));
        w.queryLine->setText(QStringLiteral("2*5"));
        QTest::keyClick(w.queryLine, Qt::Key_Return);
        QTest::keyClick(w.queryLine, Qt::Key_7);
        QCOMPARE(w.queryLine->text(), QStringLiteral("2*57"));
        // The results of the new text came, and nothing opened with them.
        QTRY_COMPARE(w.resultAdaptor->resultAt(0).name, QStringLiteral("114"));
        QVERIFY(w.isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("6"));
    }

    void calculatorAndWebRows()
    {
        Fixture f;
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("2*3")));
        QVERIFY(w.resultAdaptor->itemCount() >= 1);
        const LauncherBean row = w.resultAdaptor->resultAt(0);
        QCOMPARE(row.type, int(LauncherBean::Special));
        QCOMPARE(row.name, QStringLiteral("6"));
        auto* holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(0));
        QVERIFY(holder);
        QCOMPARE(holder->titleLabel->text(), QStringLiteral("6"));
        QCOMPARE(holder->hintLabel->text(), QStringLiteral("#1"));

        QVERIFY(f.search(QStringLiteral("gg <i>x</i>")));
        holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(0));
        QCOMPARE(holder->titleLabel->text(), QStringLiteral("&lt;i&gt;x&lt;/i&gt;"));
    }

    // Rows of files: the name highlighted, the path below, a placeholder
    // icon until the row stayed a while.
    void fileRows()
    {
        Fixture f({QStringLiteral("<b>bold<i>.txt")});
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("bold")));
        QCOMPARE(w.resultAdaptor->itemCount(), 1);
        auto* holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(0));
        QVERIFY(holder);
        QVERIFY(holder->titleLabel->text().startsWith(QLatin1String("&lt;b&gt;<span")));
        QCOMPARE(holder->pathLabel->text(),
                 (f.folder.path() + QStringLiteral("/<b>bold<i>.txt")).toHtmlEscaped());
        QVERIFY(holder->key.isEmpty());
        QTRY_COMPARE(holder->key, f.folder.path() + QStringLiteral("/<b>bold<i>.txt"));
    }

    // Programs are listed by their Name in the user's language, not by the
    // file name the index holds; added to the favourites from their row,
    // they keep it.
    void desktopEntryRows()
    {
        const QString before = localeName;
        const auto restore = qScopeGuard([before] { localeName = before; });
        localeName = QStringLiteral("zh_CN");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=x\n";
        Fixture f({}, {{QStringLiteral("zq-xterm.desktop"), head + "Name=XTerm\n"},
                       {QStringLiteral("zq-music.desktop"),
                        head + "Name=Music\nName[zh]=音乐 (zh)\nName[zh_CN]=音乐\n"}});
        QuickSearchWindow& w = *f.window;
        // A query in the file names alone: the desktop's own programs stay out.
        QVERIFY(f.search(QStringLiteral("zq-")));
        QCOMPARE(w.resultAdaptor->itemCount(), 2);
        const QStringList expected{"XTerm", "音乐"};
        QStringList titles;
        for (int row = 0; row < 2; ++row) {
            auto* holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(row));
            QVERIFY(holder);
            titles << holder->titleLabel->text();
        }
        titles.sort();
        QCOMPARE(titles, expected);

        for (int row = 0; row < 2; ++row)
            w.addFavorite(w.resultAdaptor->resultAt(row));
        w.queryLine->clear();
        // The desktop's file manager may be a favourite of its own.
        QStringList tiles;
        for (int tile = 0; tile < w.favoriteAdaptor->itemCount(); ++tile) {
            auto* holder = qobject_cast<SearchResultViewHolder*>(w.favoriteView->holderAt(tile));
            QVERIFY(holder);
            tiles << holder->toolTip();
        }
        for (const QString& name : expected)
            QVERIFY2(tiles.contains(name), qPrintable(tiles.join(", ")));
    }

    // A file row's menu follows its favourite state; the calculator row has
    // its own menu.
    void rowMenus()
    {
        Fixture f({QStringLiteral("menu.txt")});
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("menu.txt")));
        QCOMPARE(w.resultAdaptor->itemCount(), 1);
        const auto entries = [](QWidget* holder) {
            QStringList texts;
            if (AppMenu* menu = testsupport::shownMenu<AppMenu>(holder)) {
                for (QAction* action : menu->actions())
                    texts << action->text();
            }
            return texts;
        };
        auto* holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(0));
        QTest::mouseClick(holder, Qt::RightButton);
        QCOMPARE(entries(holder),
                 (QStringList{"Open", "Open Path", "Copy Path", "Add To Favorite"}));
        testsupport::shownMenu<AppMenu>(holder)->actions().last()->trigger();
        testsupport::closeMenus<AppMenu>(holder);
        QVERIFY(w.favoriteAdaptor->containsPath(f.folder.path() + QStringLiteral("/menu.txt")));
        QVERIFY(holder->titleLabel->text().endsWith(QStringLiteral("★</span>")));
        QTest::mouseClick(holder, Qt::RightButton);
        QCOMPARE(entries(holder).last(), QStringLiteral("Remove From Favorite"));
        testsupport::closeMenus<AppMenu>(holder);

        QVERIFY(f.search(QStringLiteral("1+1")));
        holder = qobject_cast<SearchResultViewHolder*>(w.resultView->holderAt(0));
        QTest::mouseClick(holder, Qt::RightButton);
        QCOMPARE(entries(holder), (QStringList{"Copy", "Copy All"}));
        testsupport::closeMenus<AppMenu>(holder);
    }

    // "Open New Window" in the menus of a tool's result row and of its
    // favourite tile: only for downloaded tools above the first id.
    void newWindowEntry_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("offered");
        QTest::newRow("built-in 1999") << 1999 << false;
        QTest::newRow("first downloaded id 2000") << 2000 << false;
        QTest::newRow("downloaded 2001") << 2001 << true;
    }

    void newWindowEntry()
    {
        QFETCH(int, id);
        QFETCH(bool, offered);
        static AppInfo record;
        record = AppInfo();
        record.id = id;
        record.name = QStringLiteral("Quarkle Widget");
        setAppInfoLookup([](int appId) { return appId == record.id ? &record : nullptr; });
        setInstalledToolsLookup([] {
            InstalledTool tool;
            tool.id = record.id;
            tool.name = record.name;
            return QVector<InstalledTool>{tool};
        });
        const auto restore = qScopeGuard([] {
            setAppInfoLookup(nullptr);
            setInstalledToolsLookup(nullptr);
        });
        const auto entries = [](QWidget* holder) {
            QStringList texts;
            if (AppMenu* menu = testsupport::shownMenu<AppMenu>(holder)) {
                for (QAction* action : menu->actions())
                    texts << action->text();
            }
            testsupport::closeMenus<AppMenu>(holder);
            return texts;
        };
        const QString newWindow = QStringLiteral("Open New Window");

        Fixture f;
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("quarkle")));
        QCOMPARE(w.resultAdaptor->itemCount(), 1);
        QCOMPARE(w.resultAdaptor->resultAt(0).appId, id);
        QWidget* row = w.resultView->holderAt(0);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::RightButton);
        const QStringList rowEntries = entries(row);
        QVERIFY2(rowEntries.contains(QStringLiteral("Open")), qPrintable(rowEntries.join(", ")));
        QCOMPARE(rowEntries.contains(newWindow), offered);

        const QString path = QStringLiteral(":app/%1").arg(id);
        w.queryLine->clear();
        w.addFavoritePaths({path});
        const int position = w.favoriteAdaptor->indexOfPath(path);
        QVERIFY(position >= 0);
        QWidget* tile = w.favoriteView->holderAt(position);
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::RightButton);
        const QStringList tileEntries = entries(tile);
        QVERIFY2(tileEntries.contains(QStringLiteral("Remove")),
                 qPrintable(tileEntries.join(", ")));
        QCOMPARE(tileEntries.contains(newWindow), offered);
    }

    // A file row drags out as its file; a special row does not drag.
    void dragOut()
    {
        Fixture f({QStringLiteral("drag.txt")});
        QuickSearchWindow& w = *f.window;
        QVERIFY(f.search(QStringLiteral("drag.txt")));
        QDrag file(&w);
        w.resultAdaptor->dragOutResult(0, &file);
        QVERIFY(file.mimeData());
        QCOMPARE(file.mimeData()->urls(),
                 QList<QUrl>{QUrl::fromLocalFile(f.folder.path() + QStringLiteral("/drag.txt"))});
        QVERIFY(!file.pixmap().isNull());
        QVERIFY(f.search(QStringLiteral("2+2")));
        QDrag special(&w);
        w.resultAdaptor->dragOutResult(0, &special);
        QVERIFY(!special.mimeData());
    }

    // The window is built at start and stays hidden until its hotkey: a
    // theme chosen meanwhile reaches its background and the query's text.
    void themeSwitchWhileHidden_data() { testsupport::addHiddenSwitchRows(); }
    void themeSwitchWhileHidden()
    {
        QFETCH(bool, builtDark);
        QFETCH(bool, shownBefore);
        const auto forget =
            qScopeGuard([] { QFile::remove(appConfigPath(QuickSearchWindow::appId)); });
        testsupport::ScopedTheme theme(builtDark);
        QuickSearchWindow window;
        if (shownBefore) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.hide();
        }
        loadThemeStyleSheet(!builtDark);
        {
            // The text alone: what a search would find does not matter here.
            const QSignalBlocker quiet(window.queryLine);
            window.queryLine->setText(QStringLiteral("Meeting notes"));
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QImage picture = window.grab().toImage();
        const QRect text(window.queryLine->mapTo(&window, QPoint(0, 0)), window.queryLine->size());
        const QString fault = testsupport::themeTextFault(picture, text, !builtDark);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        window.hide();
    }

    void badQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("long") << QString(10000, QLatin1Char('a'));
        QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1b\x7f");
        QTest::newRow("lone surrogate") << QString(QChar(0xdc00)) + QStringLiteral("a");
        QTest::newRow("deep nesting") << QString(1000, QLatin1Char('(')) + QLatin1Char('1');
    }
    void badQueries()
    {
        QFETCH(QString, query);
        Fixture f({QStringLiteral("a.txt")});
        const testsupport::OwnTime clock;
        f.window->queryLine->setText(query);
        QVERIFY(clock.elapsed() < 1000);
        QTRY_VERIFY_WITH_TIMEOUT(f.window->countLabel->text() != QStringLiteral("···"), 5000);
        QCOMPARE(f.window->queryLine->text(), query.left(2048));
    }
};

QObject* createQuickSearchWindowTest()
{
    return new TestQuickSearchWindow;
}

#include "tst_quicksearchwindow.moc"
