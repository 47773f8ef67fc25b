#include "catalog/catalogue.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "support/loopwatchdog.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/shownmenus.h"
#include "support/testenvironment.h"
#include "tools/launcher/floatwidget.h"
#include "tools/launcher/launcheritems_p.h"
#include "tools/launcher/stickylauncher.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/text/lockedlabel.h"

#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

QList<QUrl> localUrls(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    return urls;
}

// Titles of a menu's entries, submenus by their title, separators as "-".
QStringList entryTexts(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

class StickyLauncherTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void freshConfiguration();
    void itemsRestoredAndSaved();
    void clampedOnLoad();
    void dropFilesAtMarker();
    void dropWithoutMarkerAndKeptMarker();
    void longNamesElided_data();
    void longNamesElided();
    void tileNamePaintedWithin();
    void dropDuplicateMoves();
    void dropMixedKeepsLocalFiles();
    void dropOverLimitAddsNothing();
    void dropIsNeverTakenAsMove_data();
    void dropIsNeverTakenAsMove();
    void manyFilesAtOnce_data();
    void manyFilesAtOnce();
    void droppedFileVanishes();
    void dropTool();
    void dragOutToolWritesShortcut();
    void dragOutFloats();
    void floatItemFromItem();
    void floatItemRefusesDuplicate();
    void floatItemsRestoredOnScreen();
    void floatItemDragAndFixed();
    void rearrangeFloatItems();
    void launcherMenu();
    void removeAllAsksFirst();
    void itemMenuActsOnItsItem();
    void tileClickRules();
    void hideFloatItems();
    void addingToAHiddenPanelShowsItOnce();
    void searchSnapshotIsACopy();
    void screenshots();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<StickyLauncher> m_launcher;
    QStringList m_files;

    // The configuration as the program stores it.
    void writeConfig(const QByteArray& json)
    {
        QVERIFY(writeEdbFile(json, appConfigPath(StickyLauncher::appId), true));
    }
    StickyLauncher* make()
    {
        m_launcher.reset();
        m_launcher = std::make_unique<StickyLauncher>();
        return m_launcher.get();
    }
    void drop(const QList<QUrl>& urls, int marker, const QString& text = QString())
    {
        QMimeData mime;
        mime.setUrls(urls);
        if (!text.isEmpty())
            mime.setText(text);
        m_launcher->recyclerView->dragTo = marker;
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &mime,
                         Qt::LeftButton, Qt::NoModifier);
        m_launcher->addUrls(&event);
    }
    QStringList paths() const { return m_launcher->itemPaths(); }
    QStringList storedPaths() const
    {
        StickyLauncher other;
        return other.itemPaths();
    }
    // A drag over the grid as Qt delivers it: enter, one move and the drop,
    // each answered by the launcher. The drop's answer, or IgnoreAction
    // when a step was refused.
    Qt::DropAction dragOverGrid(const QMimeData& mime, Qt::DropActions offered,
                                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = m_launcher->recyclerView->viewport();
        const QPoint at(20, 20);
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        const Qt::DropAction entered = enter.dropAction();
        QDragMoveEvent move(at + QPoint(3, 3), offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at + QPoint(3, 3), offered, &mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &drop);
        if (!move.isAccepted() || !drop.isAccepted())
            return Qt::IgnoreAction;
        // One answer for the whole drag.
        if (move.dropAction() != entered || drop.dropAction() != entered)
            return Qt::ActionMask;
        return drop.dropAction();
    }
    void mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
};

void StickyLauncherTest::initTestCase()
{
    runAtStartup = true;
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
    resetCatalogue();
    for (const auto& [id, name] : {std::pair{1003, "Clipboard"}, std::pair{2005, "Notes"}}) {
        AppInfo info;
        info.id = id;
        info.name = QString::fromLatin1(name);
        info.icon = QStringLiteral(":res/svg/add.svg");
        addAppInfo(info);
    }
    commitAppList();
    setAppInfoLookup(&catalogueAppInfo);
    QVERIFY(m_dir.isValid());
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        m_files << file.fileName();
    }
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
}

void StickyLauncherTest::init()
{
    QFile::remove(appConfigPath(StickyLauncher::appId));
}

void StickyLauncherTest::cleanup()
{
    for (AppDialog* d : shownDialogs())
        d->cancel();
    m_launcher.reset();
    QCOMPARE(StickyLauncher::instance(), nullptr);
}

void StickyLauncherTest::freshConfiguration()
{
    StickyLauncher* l = make();
    QCOMPARE(StickyLauncher::instance(), l);
    QVERIFY(l->loaded);
    QVERIFY(l->items.isEmpty());
    QCOMPARE(l->sizeIndex(), 1);
    QCOMPARE(l->itemWidth, 64);
    QCOMPARE(l->itemHeight, 64);
    // One tile and the shadow band, also once shown with its empty hint.
    l->show();
    QVERIFY(QTest::qWaitForWindowExposed(l));
    QCOMPARE(l->minimumSize(), QSize(128, 128));
    QCOMPARE(l->opacity(), 95);
    QVERIFY(!l->isDark());
    QVERIFY(!l->fixedPosition);
    QVERIFY(l->isTopHint());
    QVERIFY(l->needShowDefault());
    QCOMPARE(l->settings.dragAction, int(DragFloat));
    QVERIFY(l->tipLabel()->isVisible() || !l->tipLabel()->isHidden());
    QCOMPARE(l->tipLabel()->text(), QStringLiteral("Drag Item Here"));
}

void StickyLauncherTest::itemsRestoredAndSaved()
{
    writeConfig(QStringLiteral(R"({"fileList":["%1","","%2","%1","/gone/file",":app/1003"]})")
                    .arg(m_files[1], m_files[0])
                    .toUtf8());
    make();
    QCOMPARE(paths(), (QStringList{m_files[1], m_files[0], "/gone/file", ":app/1003"}));
    QVERIFY(m_launcher->moveItem(0, 4));
    QVERIFY(!m_launcher->moveItem(7, 0));
    QCOMPARE(storedPaths(), (QStringList{m_files[0], "/gone/file", ":app/1003", m_files[1]}));
}

void StickyLauncherTest::clampedOnLoad()
{
    writeConfig(R"({"size":17,"opacity":3,"drag_action":"x","file_name":1,"dark":1})");
    StickyLauncher* l = make();
    QCOMPARE(l->sizeIndex(), 3);
    QCOMPARE(l->itemWidth, 48);
    QCOMPARE(l->itemHeight, 62);
    QCOMPARE(l->opacity(), 30);
    QVERIFY(l->isDark());
    QCOMPARE(l->settings.dragAction, int(DragFloat));
}

void StickyLauncherTest::dropFilesAtMarker()
{
    make();
    drop(localUrls({m_files[0], m_files[1]}), -1);
    QCOMPARE(paths(), (QStringList{m_files[0], m_files[1]}));
    QVERIFY(m_launcher->tipLabel()->isHidden());
    drop(localUrls({m_files[2], m_files[3], m_files[4]}), 1);
    QCOMPARE(paths(), (QStringList{m_files[0], m_files[2], m_files[3], m_files[4], m_files[1]}));
    // A trailing separator is not part of the item's path.
    drop({QUrl::fromLocalFile(m_dir.filePath("folder") + "/")}, 0);
    QCOMPARE(paths().first(), m_dir.filePath("folder"));
    QCOMPARE(storedPaths(), paths());
}

// Real drag events over the grid: a drop where the marker points at no gap,
// with no marker shown before, goes first; a drop over a gap goes there; a
// later drop that points at no gap goes where the marker stood last.
void StickyLauncherTest::dropWithoutMarkerAndKeptMarker()
{
    writeConfig(QStringLiteral(R"({"fileList":["%1","%2"]})").arg(m_files[0], m_files[1]).toUtf8());
    make();
    m_launcher->resize(7 * (m_launcher->itemWidth + 4) + 64, m_launcher->itemHeight + 96);
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    QWidget* port = m_launcher->recyclerView->viewport();
    const auto dropAt = [port](const QString& file, QPoint pos, int* markerBeforeDrop) {
        QMimeData mime;
        mime.setUrls(localUrls({file}));
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        *markerBeforeDrop = static_cast<RecyclerView*>(port->parentWidget())->dragTo;
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(port, &drop);
    };
    // Below the row, right of every column that holds a tile: no gap there.
    RecyclerViewHolder* second = m_launcher->recyclerView->holderAt(1);
    QVERIFY(second);
    const QPoint nowhere(port->width() - 5,
                         second->mapTo(port, QPoint(0, second->height())).y() + 12);
    QVERIFY(nowhere.y() < port->height());
    int marker = 0;
    dropAt(m_files[2], nowhere, &marker);
    QCOMPARE(marker, -1);
    QCOMPARE(paths(), (QStringList{m_files[2], m_files[0], m_files[1]}));

    // Right of the last tile's centre: after it.
    RecyclerViewHolder* last = m_launcher->recyclerView->holderAt(2);
    QVERIFY(last);
    dropAt(m_files[3], last->mapTo(port, QPoint(last->width() * 3 / 4, last->height() / 2)),
           &marker);
    QCOMPARE(marker, 3);
    QCOMPARE(paths(), (QStringList{m_files[2], m_files[0], m_files[1], m_files[3]}));

    // No gap again: where the marker stood last.
    dropAt(m_files[4], nowhere, &marker);
    QCOMPARE(marker, 3);
    QCOMPARE(paths(), (QStringList{m_files[2], m_files[0], m_files[1], m_files[4], m_files[3]}));
    QCOMPARE(storedPaths(), paths());
}

void StickyLauncherTest::dropDuplicateMoves()
{
    make();
    drop(localUrls({m_files[0], m_files[1], m_files[2]}), -1);
    QTest::ignoreMessage(QtDebugMsg, qPrintable("duplicated path " + m_files[2]));
    drop(localUrls({m_files[2], m_files[3]}), 0);
    QCOMPARE(paths(), (QStringList{m_files[2], m_files[3], m_files[0], m_files[1]}));
}

void StickyLauncherTest::dropMixedKeepsLocalFiles()
{
    make();
    drop({QUrl::fromLocalFile(m_files[0]), QUrl("https://example.com/x"),
          QUrl::fromLocalFile(m_files[1])},
         -1);
    QCOMPARE(paths(), QStringList{m_files[0]});
    QCOMPARE(m_launcher->adaptor->itemCount(), 1);
    QCOMPARE(storedPaths(), QStringList{m_files[0]});
}

void StickyLauncherTest::dropOverLimitAddsNothing()
{
    QStringList many;
    for (int i = 0; i < 510; ++i)
        many << QStringLiteral("\"/nowhere/%1\"").arg(i);
    writeConfig("{\"fileList\":[" + many.join(',').toUtf8() + "]}");
    make();
    QCOMPARE(m_launcher->items.size(), 510);
    QMimeData mime;
    mime.setUrls(localUrls({m_files[0], m_files[1], m_files[2]}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    m_launcher->acceptDrag(&enter);
    QCOMPARE(m_launcher->tipLabel()->text(), QStringLiteral("only 512 files can be loaded"));
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    drop(mime.urls(), 0);
    QCOMPARE(m_launcher->items.size(), 510);

    QMimeData empty;
    QDragEnterEvent none(QPoint(5, 5), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    m_launcher->acceptDrag(&none);
    QCOMPARE(m_launcher->tipLabel()->text(), QStringLiteral("Unsupported File or Fold Type"));
}

void StickyLauncherTest::dropIsNeverTakenAsMove_data()
{
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");
    const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // The launcher keeps only the path: a source told "moved" may delete the
    // original.
    QTest::newRow("copy, move or link") << all << int(Qt::NoModifier) << int(Qt::LinkAction);
    QTest::newRow("Shift proposes a move") << all << int(Qt::ShiftModifier) << int(Qt::LinkAction);
    QTest::newRow("copy or move") << int(Qt::CopyAction | Qt::MoveAction) << int(Qt::ShiftModifier)
                                  << int(Qt::CopyAction);
    QTest::newRow("move only") << int(Qt::MoveAction) << int(Qt::NoModifier)
                               << int(Qt::IgnoreAction);
}

void StickyLauncherTest::dropIsNeverTakenAsMove()
{
    QFETCH(int, offered);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    make();
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    QMimeData mime;
    mime.setUrls(localUrls({m_files[0]}));
    QCOMPARE(int(dragOverGrid(mime, Qt::DropActions(offered), Qt::KeyboardModifiers(modifiers))),
             answer);
    QCOMPARE(paths(), answer == Qt::IgnoreAction ? QStringList() : QStringList{m_files[0]});
}

void StickyLauncherTest::manyFilesAtOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("added");
    QTest::newRow("10,000: over the limit") << 10000 << false;
    QTest::newRow("500: all taken") << 500 << true;
}

// A drop of many files is answered at once, added or refused whole.
void StickyLauncherTest::manyFilesAtOnce()
{
    QFETCH(int, count);
    QFETCH(bool, added);
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        files << dir.filePath(QStringLiteral("file %1.txt").arg(i));
        QFile file(files.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    make();
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    QMimeData mime;
    mime.setUrls(localUrls(files));
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(dragOverGrid(mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction), Qt::LinkAction);
    QCoreApplication::processEvents();
    // Milliseconds of work; the bound leaves room for a sanitizer build on a
    // busy machine.
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(paths(), added ? files : QStringList());
    QCOMPARE(storedPaths(), paths());
}

// A file gone after its drop: its tile still loads an icon, and opening it
// offers to remove the item.
void StickyLauncherTest::droppedFileVanishes()
{
    const QString path = m_dir.filePath(QStringLiteral("soon gone.txt"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    make();
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    QMimeData mime;
    mime.setUrls(localUrls({path}));
    QCOMPARE(dragOverGrid(mime, Qt::CopyAction | Qt::LinkAction), Qt::LinkAction);
    QVERIFY(QFile::remove(path));
    auto* tile = qobject_cast<LauncherHolder*>(m_launcher->recyclerView->holderAt(0));
    QVERIFY(tile);
    QTRY_COMPARE(tile->iconKey, path);
    QMouseEvent left(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    clickDistance2 = 0;
    isDoubleClick = true;
    QVERIFY(m_launcher->showItemMenu(m_launcher->items[0], tile, &left, false));
    isDoubleClick = false;
    QTRY_VERIFY(shownDialog());
    QCOMPARE(shownDialog()->message, QStringLiteral("The target not exists. Remove this item?"));
    clickDialogButton(shownDialog(), QStringLiteral("Remove"));
    QTRY_VERIFY(m_launcher->items.isEmpty());
    QCOMPARE(storedPaths(), QStringList());
}

void StickyLauncherTest::dropTool()
{
    make();
    drop(localUrls({m_files[0]}), -1);
    const QString text = QStringLiteral(":app/") + encodeEdbString(QStringLiteral("1003"));
    drop(localUrls({"/tmp/whatever.desktop"}), 0, text);
    QCOMPARE(paths(), (QStringList{":app/1003", m_files[0]}));
    drop(localUrls({"/tmp/whatever.desktop"}), 2, text);
    QCOMPARE(paths(), (QStringList{m_files[0], ":app/1003"}));
    // An unknown tool adds nothing; text that does not decode is a file drop.
    drop(localUrls({m_files[1]}), 0, QStringLiteral(":app/") + encodeEdbString("4242"));
    QCOMPARE(paths().size(), 2);
    drop(localUrls({m_files[1]}), 0, QStringLiteral(":app/%%%"));
    QCOMPARE(paths().first(), m_files[1]);
}

void StickyLauncherTest::dragOutToolWritesShortcut()
{
    make();
    drop(localUrls({m_files[0]}), -1);
    m_launcher->addApp(catalogueAppInfo(1003), false, nullptr, -1);
    m_launcher->settings.dragAction = DragCopy;
    QDrag toolDrag(m_launcher.get());
    m_launcher->startItemDrag(1, &toolDrag);
    QVERIFY(toolDrag.mimeData());
    QCOMPARE(toolDrag.mimeData()->text(), QStringLiteral(":app/") + encodeEdbString("1003"));
    const QString shortcut = toolDrag.mimeData()->urls().value(0).toLocalFile();
    QVERIFY(shortcut.startsWith(dataDirPath() + "/lnk/"));
    QVERIFY(QFile::exists(shortcut));

    QDrag fileDrag(m_launcher.get());
    m_launcher->startItemDrag(0, &fileDrag);
    QCOMPARE(fileDrag.mimeData()->urls(), localUrls({m_files[0]}));

    m_launcher->settings.dragAction = DragNothing;
    QDrag nothing(m_launcher.get());
    m_launcher->startItemDrag(0, &nothing);
    QVERIFY(!nothing.mimeData());
    QVERIFY(m_launcher->floatItems.isEmpty());

    // Dropping the dragged tool back moves the item it came from.
    drop(toolDrag.mimeData()->urls(), 0, toolDrag.mimeData()->text());
    QCOMPARE(paths(), (QStringList{":app/1003", m_files[0]}));
}

void StickyLauncherTest::dragOutFloats()
{
    make();
    drop(localUrls({m_files[0]}), -1);
    m_launcher->setFloatItemsVisible(true); // off: a drag out shows them again
    QVERIFY(!m_launcher->settings.showFloat);
    QDrag drag(m_launcher.get());
    drag.setHotSpot(QPoint(7, 9));
    m_launcher->startItemDrag(0, &drag);
    QVERIFY(!drag.mimeData()); // the grid starts no drag of its own
    QCOMPARE(m_launcher->floatItems.size(), 1);
    FloatWidget* item = m_launcher->floatItems[0];
    QCOMPARE(item->bean.path, m_files[0]);
    QCOMPARE(item->pressOffset, QPoint(7, 9));
    QCOMPARE(item->pos(), QCursor::pos() - QPoint(7, 9));
    QVERIFY(item->isVisible());
    QVERIFY(m_launcher->settings.showFloat);
    item->releaseMouse();

    // A second float of the same item is refused with a message.
    DialogAnswerer answerer(AppDialog::Cancel);
    LoopWatchdog watchdog;
    QDrag again(m_launcher.get());
    m_launcher->startItemDrag(0, &again);
    QCOMPARE(answerer.seen.value(0).message, QStringLiteral("The Item already Exists"));
    QCOMPARE(m_launcher->floatItems.size(), 1);
}

void StickyLauncherTest::floatItemFromItem()
{
    make();
    drop(localUrls({m_files[0]}), -1);
    m_launcher->setGeometry(300, 400, 200, 100);
    FloatWidget* item = m_launcher->addFloatItem(m_files[0], false, nullptr);
    QVERIFY(item);
    QCOMPARE(item->objectName(), QStringLiteral("FloatWidget"));
    QCOMPARE(item->size(), QSize(64, 64));
    QCOMPARE(item->storedPos, QPoint(367, 320));
    QCOMPARE(item->pos(), item->storedPos);
    QVERIFY(item->isVisible());
    QVERIFY(item->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(item->holder->nameLabel->text(), QStringLiteral("a.txt"));
    m_launcher->syncFiles();
    {
        StickyLauncher* stored = nullptr;
        std::unique_ptr<StickyLauncher> keep(std::exchange(m_launcher, nullptr).release());
        stored = new StickyLauncher;
        QCOMPARE(stored->floatItems.size(), 1);
        QCOMPARE(stored->floatItems[0]->storedPos, QPoint(367, 320));
        QCOMPARE(stored->floatItems[0]->bean.path, m_files[0]);
        // Shown after the panel: here it stays hidden, so at once.
        QVERIFY(stored->floatItems[0]->isHidden());
        QTRY_VERIFY(stored->floatItems[0]->isVisible());
        QCOMPARE(stored->floatItems[0]->pos(), QPoint(367, 320));
        delete stored;
        m_launcher = std::move(keep);
    }
    QPointer<FloatWidget> guard(item);
    m_launcher->removeFloatItem(item);
    QTRY_VERIFY(!guard);
    QVERIFY(m_launcher->floatItems.isEmpty());
}

void StickyLauncherTest::floatItemRefusesDuplicate()
{
    make();
    QVERIFY(m_launcher->addFloatItem(m_files[0], false, nullptr));
    DialogAnswerer answerer(AppDialog::Cancel);
    LoopWatchdog watchdog;
    QVERIFY(!m_launcher->addFloatItem(m_files[0], false, nullptr));
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].message, QStringLiteral("The Item already Exists"));
    QCOMPARE(m_launcher->floatItems.size(), 1);
}

void StickyLauncherTest::floatItemsRestoredOnScreen()
{
    writeConfig(QStringLiteral(
                    R"({"show_float":0,"floatList":[{"path":"%1","x":-9000,"y":99999,"fixed":1},)"
                    R"({"path":"%1","x":5,"y":5},{"path":"%2","x":"bad"}]})")
                    .arg(m_files[0], m_files[1])
                    .toUtf8());
    make();
    QCOMPARE(m_launcher->floatItems.size(), 2);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    FloatWidget* first = m_launcher->floatItems[0];
    QVERIFY(screen.contains(QRect(first->storedPos, first->size())));
    QVERIFY(first->fixed);
    QVERIFY(first->isHidden());
    m_launcher->setFloatItemsVisible(true);
    QVERIFY(first->isVisible());
    QCOMPARE(first->pos(), first->storedPos);
}

void StickyLauncherTest::floatItemDragAndFixed()
{
    make();
    FloatWidget* item = m_launcher->addFloatItem(m_files[0], false, nullptr);
    item->storedPos = QPoint(100, 100);
    item->move(item->storedPos);
    QSignalSpy moved(item, &FloatWidget::positionChanged);
    mouse(item, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPoint(60, 40), QPoint(160, 150), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &move);
    QCOMPARE(item->pos(), QPoint(150, 140));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(10, 10), QPoint(160, 150),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &release);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(item->storedPos, QPoint(150, 140));

    // Half off the screen: snapped fully onto it and saved.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    item->move(screen.right() - 20, 140);
    QMouseEvent off(QEvent::MouseButtonRelease, QPoint(10, 10), QPoint(0, 0), Qt::LeftButton,
                    Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(item, &off);
    QVERIFY(screen.contains(item->geometry()));
    QCOMPARE(item->storedPos, item->pos());

    item->fixed = true;
    const QPoint before = item->pos();
    mouse(item, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    QMouseEvent fixedMove(QEvent::MouseMove, QPoint(60, 40), item->mapToGlobal(QPoint(60, 40)),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &fixedMove);
    QCOMPARE(item->pos(), before);

    // Hover grows the shadow and the height by one pixel.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(item, &enter);
    QCOMPARE(item->height(), 65);
    QCOMPARE(item->shadow()->blurRadius(), 24.0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(item, &leave);
    QCOMPARE(item->height(), 64);
    QCOMPARE(item->shadow()->blurRadius(), 16.0);
}

void StickyLauncherTest::rearrangeFloatItems()
{
    make();
    m_launcher->setGeometry(300, 500, 200, 100);
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_launcher->addFloatItem(m_files[i], false, nullptr));
    m_launcher->rearrangeFloatItems();
    const int cx = QGuiApplication::primaryScreen()->geometry().center().x();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_launcher->floatItems[i]->storedPos.x(), cx - 96 + i * 64);
        QCOMPARE(m_launcher->floatItems[i]->storedPos.y(), 500 - 16 - 64);
    }
}

void StickyLauncherTest::launcherMenu()
{
    make();
    m_launcher->show();
    clickDistance2 = 0;
    QMouseEvent right(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    QVERIFY(m_launcher->showContextMenu(&right, false));
    AppMenu* menu = shownMenu<AppMenu>(m_launcher.get());
    QVERIFY(menu);
    QCOMPARE(entryTexts(menu),
             (QStringList{"Always on Top", "Fixed Position", "-", "Size", "Appearance", "Opacity",
                          "Show File Name", "-", "Open With", "-", "Drag Action", "-",
                          "Rearrange Float Items", "Clear Float Items", "-", "Remove All", "-",
                          "Hide Float Items", "Hide"}));
    QVERIFY(!menuEntry(menu, "Rearrange Float Items")->isEnabled());
    QVERIFY(!menuEntry(menu, "Clear Float Items")->isEnabled());
    QVERIFY(!menuEntry(menu, "Hide Float Items")->isEnabled());
    QVERIFY(!menuEntry(menu, "Remove All")->isEnabled());
    const QMenu* opacity = menuEntry(menu, "Opacity")->menu();
    QCOMPARE(entryTexts(opacity),
             (QStringList{"100%", "95%", "90%", "85%", "80%", "70%", "60%", "50%", "30%"}));
    QVERIFY(menuEntry(opacity, "95%")->isChecked());
    const QMenu* drag = menuEntry(menu, "Drag Action")->menu();
    QCOMPARE(entryTexts(drag),
             (QStringList{"Float (Ctrl)", "Copy (Shift)", "Move (Alt)", "Nothing"}));

    // Settings take effect and are stored.
    menuEntry(menuEntry(menu, "Size")->menu(), "Big")->trigger();
    QCOMPARE(m_launcher->itemWidth, 72);
    menuEntry(drag, "Copy (Shift)")->trigger();
    menuEntry(opacity, "50%")->trigger();
    menuEntry(menu, "Fixed Position")->trigger();
    menuEntry(menu, "Show File Name")->trigger();
    QCOMPARE(m_launcher->itemHeight, 72 + 19);
    closeMenus(m_launcher.get());
    {
        const LauncherSettings stored = readLauncherSettings(StickyLauncher().config);
        QCOMPARE(stored.size, 0);
        QCOMPARE(stored.dragAction, int(DragCopy));
        QCOMPARE(stored.opacity, 50);
        QVERIFY(stored.fixed);
        QVERIFY(stored.fileName);
    }

    // A release far from its press, or a left click, is no menu.
    clickDistance2 = 1000;
    QVERIFY(!m_launcher->showContextMenu(&right, false));
    clickDistance2 = 961;
    QVERIFY(m_launcher->showContextMenu(&right, false));
    closeMenus(m_launcher.get());

    // No Appearance submenu under the global dark theme.
    darkTheme = true;
    QVERIFY(m_launcher->showContextMenu(&right, false));
    QVERIFY(!menuEntry(shownMenu<AppMenu>(m_launcher.get()), "Appearance"));
    darkTheme = false;
    closeMenus(m_launcher.get());

    // "Hide" hides the panel only, and for the next start too.
    QVERIFY(m_launcher->addFloatItem(m_files[0], false, nullptr));
    QVERIFY(m_launcher->showContextMenu(&right, false));
    menuEntry(shownMenu<AppMenu>(m_launcher.get()), "Hide")->trigger();
    QVERIFY(m_launcher->isHidden());
    QVERIFY(m_launcher->floatItems[0]->isVisible());
    QVERIFY(!StickyLauncher().needShowDefault());
    m_launcher->addApp(catalogueAppInfo(1003), false, nullptr, -1);
    QVERIFY(m_launcher->isVisible());
    QVERIFY(m_launcher->needShowDefault());
}

// A tool added from elsewhere shows a panel the user hid, without taking the
// keyboard: that show only. Its window is made there, and a request kept on
// it would stop every later show from taking the keyboard.
void StickyLauncherTest::addingToAHiddenPanelShowsItOnce()
{
    writeConfig(R"({"hide":1})");
    make();
    QVERIFY(!m_launcher->isVisible());
    QVERIFY(!m_launcher->testAttribute(Qt::WA_WState_Created));
    QVERIFY(m_launcher->addApp(catalogueAppInfo(1003), false, nullptr, -1));
    QVERIFY(m_launcher->isVisible());
    QVERIFY(!m_launcher->windowHandle()->property("_q_showWithoutActivating").toBool());
}

void StickyLauncherTest::removeAllAsksFirst()
{
    make();
    drop(localUrls({m_files[0], m_files[1]}), -1);
    {
        DialogAnswerer answerer(AppDialog::Cancel);
        LoopWatchdog watchdog;
        m_launcher->confirm("tip_remove_file_items", [this] { m_launcher->removeAllItems(); });
        QCOMPARE(answerer.seen.value(0).message,
                 QStringLiteral("Are you sure to remove all files and folds?"));
        QCOMPARE(answerer.seen.value(0).title, QStringLiteral("Operation Confirm"));
    }
    QCOMPARE(paths().size(), 2);
    {
        DialogAnswerer answerer(AppDialog::Confirm);
        LoopWatchdog watchdog;
        m_launcher->confirm("tip_remove_file_items", [this] { m_launcher->removeAllItems(); });
    }
    QVERIFY(paths().isEmpty());
    QVERIFY(storedPaths().isEmpty());
}

void StickyLauncherTest::itemMenuActsOnItsItem()
{
    make();
    m_launcher->resize(400, 200);
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    drop(localUrls({m_files[0], m_files[1], m_files[2]}), -1);
    m_launcher->addApp(catalogueAppInfo(2005), false, nullptr, -1);
    m_launcher->addApp(catalogueAppInfo(1003), false, nullptr, -1);
    LauncherBean* b = m_launcher->items[1];
    clickDistance2 = 0;
    QMouseEvent right(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    QWidget* tile = m_launcher->recyclerView;
    QVERIFY(m_launcher->showItemMenu(b, tile, &right, false));
    AppMenu* menu = shownMenu<AppMenu>(tile);
    QCOMPARE(entryTexts(menu), (QStringList{"Open", "Remove", "Float", "Open Path"}));
    // A drop before it moves it; Remove still removes it, not its old place.
    drop(localUrls({m_files[3]}), 0);
    menuEntry(menu, "Remove")->trigger();
    QCOMPARE(paths(), (QStringList{m_files[3], m_files[0], m_files[2], ":app/2005", ":app/1003"}));
    closeMenus(tile);

    // A removed item's menu does nothing.
    LauncherBean* c = m_launcher->items[2];
    QVERIFY(m_launcher->showItemMenu(c, tile, &right, false));
    menu = shownMenu<AppMenu>(tile);
    m_launcher->removeItem(c);
    menuEntry(menu, "Remove")->trigger();
    menuEntry(menu, "Float")->trigger();
    QCOMPARE(paths().size(), 4);
    QVERIFY(m_launcher->floatItems.isEmpty());
    closeMenus(tile);

    // Downloaded tools offer a new window, built-in ones do not.
    QVERIFY(m_launcher->showItemMenu(m_launcher->items[2], tile, &right, false));
    QCOMPARE(entryTexts(shownMenu<AppMenu>(tile)),
             (QStringList{"Open", "Open New Window", "Remove", "Float"}));
    closeMenus(tile);
    QVERIFY(m_launcher->showItemMenu(m_launcher->items[3], tile, &right, false));
    menu = shownMenu<AppMenu>(tile);
    QCOMPARE(entryTexts(menu), (QStringList{"Open", "Remove", "Float"}));
    menuEntry(menu, "Float")->trigger();
    QCOMPARE(m_launcher->floatItems.size(), 1);
    QCOMPARE(m_launcher->floatItems[0]->bean.path, QStringLiteral(":app/1003"));
    closeMenus(tile);

    // The float icon's menu.
    FloatWidget* item = m_launcher->floatItems[0];
    QVERIFY(!m_launcher->showFloatItemMenu(item, &right, false));
    menu = shownMenu<AppMenu>(item);
    QCOMPARE(entryTexts(menu), (QStringList{"Open", "Remove", "Fixed Position"}));
    menuEntry(menu, "Fixed Position")->trigger();
    QVERIFY(item->fixed);
    QVERIFY(!m_launcher->fixedPosition);
    QPointer<FloatWidget> guard(item);
    menuEntry(menu, "Remove")->trigger();
    QTRY_VERIFY(!guard);
    QVERIFY(m_launcher->floatItems.isEmpty());
}

void StickyLauncherTest::tileClickRules()
{
    make();
    drop(localUrls({"/gone/away.txt"}), -1);
    LauncherBean* item = m_launcher->items[0];
    QMouseEvent left(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::LeftButton,
                     Qt::NoButton, Qt::NoModifier);
    clickDistance2 = 1000;
    QVERIFY(!m_launcher->showItemMenu(item, m_launcher->recyclerView, &left, false));
    clickDistance2 = 0;
    QVERIFY(!m_launcher->showItemMenu(item, m_launcher->recyclerView, &left, true));
    m_launcher->settings.mouseAction = 1;
    isDoubleClick = false;
    QVERIFY(m_launcher->showItemMenu(item, m_launcher->recyclerView, &left, false));
    QVERIFY(shownDialogs().isEmpty());
    // Opening a missing file offers to remove it; the answer removes that item.
    isDoubleClick = true;
    QVERIFY(m_launcher->showItemMenu(item, m_launcher->recyclerView, &left, false));
    QTRY_VERIFY(shownDialog());
    clickDialogButton(shownDialog(), QStringLiteral("Remove"));
    QTRY_VERIFY(m_launcher->items.isEmpty());
    isDoubleClick = false;
}

void StickyLauncherTest::hideFloatItems()
{
    make();
    m_launcher->show();
    FloatWidget* item = m_launcher->addFloatItem(m_files[0], false, nullptr);
    clickDistance2 = 0;
    QMouseEvent right(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
    {
        DialogAnswerer answerer(AppDialog::Cancel);
        LoopWatchdog watchdog;
        QVERIFY(m_launcher->showContextMenu(&right, false));
        menuEntry(shownMenu<AppMenu>(m_launcher.get()), "Hide Float Items")->trigger();
        QCOMPARE(answerer.seen.value(0).message,
                 QStringLiteral("Are you sure to hide all float icons?"));
        closeMenus(m_launcher.get());
    }
    QVERIFY(item->isVisible());
    {
        DialogAnswerer answerer(AppDialog::Confirm);
        LoopWatchdog watchdog;
        QVERIFY(m_launcher->showContextMenu(&right, false));
        menuEntry(shownMenu<AppMenu>(m_launcher.get()), "Hide Float Items")->trigger();
        closeMenus(m_launcher.get());
    }
    QVERIFY(item->isHidden());
    QCOMPARE(StickyLauncher().settings.showFloat, false);
    // Showing them again asks nothing.
    {
        DialogAnswerer answerer(AppDialog::Cancel);
        QVERIFY(m_launcher->showContextMenu(&right, false));
        AppMenu* menu = shownMenu<AppMenu>(m_launcher.get());
        QVERIFY(menuEntry(menu, "Hide Float Items")->isChecked());
        menuEntry(menu, "Hide Float Items")->trigger();
        QTest::qWait(30);
        QVERIFY(answerer.seen.isEmpty());
    }
    QVERIFY(item->isVisible());
}

void StickyLauncherTest::searchSnapshotIsACopy()
{
    make();
    drop(localUrls({m_files[0], m_files[1]}), -1);
    const QStringList snapshot = m_launcher->itemPaths();
    m_launcher->removeAllItems();
    QCOMPARE(snapshot, (QStringList{m_files[0], m_files[1]}));
}

void StickyLauncherTest::longNamesElided_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept"); // the end the cut name keeps
    QTest::newRow("file: the extension stays") << "quarterly-report-2026-final.txt"
                                               << ".txt";
    QTest::newRow("no extension") << "A tool with a rather long name"
                                  << "me";
    QTest::newRow("a dot that is no extension") << "version 2.0 of the long notes file"
                                                << "le";
}

void StickyLauncherTest::longNamesElided()
{
    QFETCH(QString, name);
    QFETCH(QString, kept);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("quarterly-r"));
    const QString shown = elidedItemName(name, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.endsWith(kept), qPrintable(shown));
    QCOMPARE(shown.at(0), name.at(0));
    QCOMPARE(elidedItemName(QStringLiteral("a.txt"), metrics, width), QStringLiteral("a.txt"));
}

// A long file name on a tile and on a float icon: painted inside the label,
// with the whole name kept as the label's text and tool tip; the float icon
// keeps its size.
void StickyLauncherTest::tileNamePaintedWithin()
{
    const QString path = m_dir.filePath("quarterly-report-of-the-whole-year.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    writeConfig(QStringLiteral(R"({"size":2,"file_name":1,"fileList":["%1"]})").arg(path).toUtf8());
    make();
    m_launcher->resize(4 * (m_launcher->itemWidth + 4) + 64, m_launcher->itemHeight + 64);
    m_launcher->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
    auto* tile = qobject_cast<LauncherHolder*>(m_launcher->recyclerView->holderAt(0));
    QVERIFY(tile);
    FloatWidget* floating = m_launcher->addFloatItem(path, false, nullptr);
    QVERIFY(floating);
    QTest::qWait(50);
    QCOMPARE(floating->size(), QSize(m_launcher->itemWidth, m_launcher->itemHeight));
    for (LauncherHolder* holder : {tile, floating->holder}) {
        QLabel* name = holder->nameLabel;
        QCOMPARE(name->text(), QStringLiteral("quarterly-report-of-the-whole-year.txt"));
        QCOMPARE(name->toolTip(), name->text());
        QVERIFY(name->isVisible());
        // The text's pixels, in a picture of its window: clear of both
        // edges of the label, not cut off by them.
        QWidget* window = name->window();
        const QImage picture = window->grab().toImage();
        const QRect area(name->mapTo(window, QPoint(0, 0)), name->size());
        const QColor background = picture.pixelColor(area.topLeft());
        int left = area.right() + 1;
        int right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (qAbs(c.lightness() - background.lightness()) > 60) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY2(right >= 0, "no text painted");
        QVERIFY2(left > area.left() && right < area.right(),
                 qPrintable(QStringLiteral("text from %1 to %2 in %3 to %4")
                                .arg(left)
                                .arg(right)
                                .arg(area.left())
                                .arg(area.right())));
    }
}

void StickyLauncherTest::screenshots()
{
    for (const bool dark : {false, true}) {
        ScopedTheme theme(dark);
        for (int size = 0; size < 4; ++size) {
            writeConfig(
                QStringLiteral(
                    R"({"size":%1,"file_name":%2,"fileList":["%3","%4","%5",":app/1003",":app/2005"]})")
                    .arg(size)
                    .arg(size % 2)
                    .arg(m_files[0], m_dir.filePath("folder"), m_files[1])
                    .toUtf8());
            make();
            m_launcher->resize(4 * (m_launcher->itemWidth + 4) + 64,
                               2 * (m_launcher->itemHeight + 4) + 64);
            m_launcher->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
            QTest::qWait(80);
            const QString name = QStringLiteral("/tmp/launcher-%1-size%2.png")
                                     .arg(dark ? "dark" : "light")
                                     .arg(size);
            QVERIFY(m_launcher->grab().save(name));
        }
        FloatWidget* item = m_launcher->addFloatItem(m_dir.filePath("folder"), false, nullptr);
        QTest::qWait(50);
        QVERIFY(item->grab().save(
            QStringLiteral("/tmp/launcher-float-%1.png").arg(dark ? "dark" : "light")));

        // The three menus, the launcher's with its Size submenu.
        clickDistance2 = 0;
        QMouseEvent right(QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(50, 50), Qt::RightButton,
                          Qt::NoButton, Qt::NoModifier);
        const auto grabMenu = [&](QWidget* owner, const QString& name) {
            AppMenu* menu = shownMenu<AppMenu>(owner);
            QVERIFY(menu);
            QTest::qWait(30);
            QVERIFY(menu->grab().save(
                QStringLiteral("/tmp/launcher-menu-%1-%2.png").arg(name, dark ? "dark" : "light")));
            closeMenus(owner);
        };
        QVERIFY(m_launcher->showContextMenu(&right, false));
        grabMenu(m_launcher.get(), "panel");
        QVERIFY(m_launcher->showItemMenu(m_launcher->items[1], m_launcher->recyclerView, &right,
                                         false));
        grabMenu(m_launcher->recyclerView, "item");
        m_launcher->showFloatItemMenu(item, &right, false);
        grabMenu(item, "float");
        make(); // empty hint
        QFile::remove(appConfigPath(StickyLauncher::appId));
        make();
        m_launcher->resize(260, 140);
        m_launcher->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_launcher.get()));
        QVERIFY(m_launcher->grab().save(
            QStringLiteral("/tmp/launcher-empty-%1.png").arg(dark ? "dark" : "light")));
    }
}

BRIMLET_TEST_MAIN(StickyLauncherTest)
#include "tst_stickylauncher.moc"
