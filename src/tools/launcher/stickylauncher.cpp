#include "tools/launcher/stickylauncher.h"

#include "catalog/catalogue.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/translations.h"
#include "core/runtime/screens.h"
#include "core/runtime/seams.h"
#include "core/style/units.h"
#include "platform/activation.h"
#include "script/objects/file.h"
#include "tools/launcher/floatwidget.h"
#include "tools/launcher/launcheritems_p.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcSticky, "brimlet.sticky")

StickyLauncher* launcherInstance = nullptr;

// The answer to a drag over the panel. The panel keeps only paths, so it
// never takes a drop as a move: a source that honours a move may delete the
// files it was told were moved. A link where the source offers one, else a
// copy. A drag that offers neither is refused, unless it is one of this
// program's own (offered as a move only; they keep their item whatever the
// answer).
Qt::DropAction dropAnswer(Qt::DropActions offered, bool fromThisProgram)
{
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (fromThisProgram && (offered & Qt::MoveAction))
        return Qt::MoveAction;
    return Qt::IgnoreAction;
}

// Accepts a drag (its enter, each move and the drop) with that one answer,
// or refuses it: false then.
bool answerDrop(QDropEvent* e)
{
    const Qt::DropAction action = dropAnswer(e->possibleActions(), e->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        e->ignore();
        return false;
    }
    e->setDropAction(action);
    e->accept();
    return true;
}

// The panel's grid: a move over it keeps the launcher's answer, where the
// grid itself would take whatever the source proposes.
class LauncherGrid final : public RecyclerView
{
public:
    using RecyclerView::RecyclerView;

protected:
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        RecyclerView::dragMoveEvent(e);
        answerDrop(e);
    }
};

// Float icons sit this far above the panel.
constexpr int floatGap = 16;

template <class Fn> QAction* addEntry(AppMenu* menu, const QString& text, Fn fn)
{
    QAction* action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, menu, fn);
    return action;
}

template <class Fn> QAction* addCheckEntry(AppMenu* menu, const QString& text, bool checked, Fn fn)
{
    QAction* action = addEntry(menu, text, fn);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

AppMenu* addSubmenu(AppMenu* menu, const QString& title)
{
    auto* sub = new AppMenu(menu);
    sub->setTitle(title);
    menu->addMenu(sub);
    return sub;
}

AppInfo launcherRecord()
{
    return AppInfo(StickyLauncher::appId);
}

} // namespace

StickyLauncher::StickyLauncher(QWidget* parent) : FloatWindow(launcherRecord(), parent, 16, 12)
{
    Q_INIT_RESOURCE(launcher);
    launcherInstance = this;
    setObjectName(QStringLiteral("StickyLauncher"));
    setWindowTitle(QStringLiteral("StickyLauncher"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Its minimum is one tile and the shadow band (setItemSize), however
    // much the empty hint or the grid would ask for.
    setFitsContent(false);

    settings = readLauncherSettings(config);
    fixedPosition = settings.fixed;
    setOpacity(settings.opacity, false);
    setWindowIcon(QIcon(QStringLiteral(":res/svg/1001.svg")));
    if (settings.dark)
        setDark(true);

    setClickCallback(
        [this](QMouseEvent* event, bool moved) { return showContextMenu(event, moved); });
    setAttribute(Qt::WA_Hover, true);

    auto* layout = new HLayout(rootWidget());
    layout->QBoxLayout::setSpacing(8);
    layout->setContentsMargins(shadowMargin(), shadowMargin(), shadowMargin(), shadowMargin());
    recyclerView = new LauncherGrid(rootWidget(), 0);
    recyclerView->setHideScrollBar(true);
    layout->addWidget(recyclerView, 1);

    adaptor = new LauncherAdaptor(recyclerView, this);
    recyclerView->setAdapter(adaptor);
    connect(appNotifier(), &AppNotifier::appIconReady, adaptor, &LauncherAdaptor::refreshIcon);

    for (const QString& path : readLauncherFileList(config))
        items.append(new LauncherBean(path));
    setItemSize(settings.size, false);

    for (const FloatRecord& record : readLauncherFloatList(config)) {
        FloatWidget* item = addFloatItem(record.path, true, nullptr);
        if (!item)
            continue;
        item->storedPos = QPoint(record.x, record.y);
        item->move(item->storedPos);
        item->fixed = record.fixed;
    }
    fitFloatItems();
    // Each float icon is a window of its own, some milliseconds to make:
    // they come once the panel has painted (or at once when it stays
    // hidden), so that the panel shows without waiting for them.
    m_floatsPending = !floatItems.isEmpty();
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            showPendingFloats();
    });
    QTimer::singleShot(500, this, [this] { showPendingFloats(); });

    if (!config.contains("__stay_top"))
        setTopHint(true);
    updateEmptyHint();

    recyclerView->setDragMoveEnabled(true);
    recyclerView->setDragOutEnabled(true);
    recyclerView->setDragInEnabled(true);
    recyclerView->setDragOutListener(
        [this](int position, QDrag* drag) { startItemDrag(position, drag); });
    recyclerView->dragEnterCallback = [this](QDragEnterEvent* e) { acceptDrag(e); };
    recyclerView->dragLeaveCallback = [this](QDragLeaveEvent*) {
        hideTip();
        updateEmptyHint();
    };
    recyclerView->setMoveListener([this](int from, int to) { moveItem(from, to); });
    recyclerView->dropCallback = [this](QDropEvent* e) { addUrls(e); };
    setAcceptDrops(true);
    dropCallback = [this](QDropEvent* e) { addUrls(e); };

    loaded = true;
    if (currentApps()->isEmpty())
        connect(appNotifier(), &AppNotifier::appInfoReady, this, [this] { applyScale(); });
}

StickyLauncher::~StickyLauncher()
{
    for (FloatWidget* item : qAsConst(floatItems))
        delete item;
    floatItems.clear();
    if (launcherInstance == this)
        launcherInstance = nullptr;
    // The grid's tiles may still point at the items until the view goes.
    delete recyclerView;
    qDeleteAll(items);
}

StickyLauncher* StickyLauncher::instance()
{
    return launcherInstance;
}

void StickyLauncher::setItemSize(int index, bool save)
{
    if (index < 0 || index > 3)
        return;
    const LauncherItemSize size = launcherItemSize(index, dpiScale, settings.fileName);
    itemWidth = size.width;
    itemHeight = size.height;
    m_fontSize = size.fontPx;
    setMinimumSize(itemWidth + 4 * shadowMargin(), itemHeight + 4 * shadowMargin());
    if (index == m_sizeIndex)
        return;
    m_sizeIndex = index;
    settings.size = index;
    if (save) {
        config.put("size", index);
        syncConfig();
    }
    applyScale();
}

void StickyLauncher::applyScale()
{
    recyclerView->cancelMove(false);
    setItemSize(m_sizeIndex, false);
    adaptor->font = QApplication::font();
    adaptor->font.setPixelSize(qMax(1, int(m_fontSize)));
    recyclerView->spacing = 4;
    recyclerView->setItemSize({px, itemWidth}, {px, itemHeight});
    recyclerView->notifyDataSetChanged();
    for (FloatWidget* item : qAsConst(floatItems)) {
        item->setItemSize(itemWidth, itemHeight);
        item->holder->bind(&item->bean);
    }
}

void StickyLauncher::toggleTheme()
{
    setDark(config.getInt("dark", 0) == 1 || darkTheme);
    adaptor->notifyDataSetChanged();
}

bool StickyLauncher::needShowDefault()
{
    return config.getInt("hide", 0) != 1;
}

void StickyLauncher::tipChange()
{
    // The tip covers the grid: keep the grid on top so drops still reach it.
    if (items.isEmpty())
        recyclerView->raise();
}

void StickyLauncher::updateEmptyHint()
{
    if (items.isEmpty())
        showTip(::tr("Drag File(Folder) Here"));
    else
        hideTip();
}

bool StickyLauncher::event(QEvent* e)
{
    if (e->type() == QEvent::Show && config.getInt("hide", 0) == 1) {
        config.put("hide", false);
        syncConfig();
    } else if (e->type() == QEvent::MouseButtonRelease) {
        fitWindowToScreen(this, 48);
    } else if (e->type() == QEvent::Paint && m_floatsPending) {
        QTimer::singleShot(0, this, [this] { showPendingFloats(); });
    }
    return FloatWindow::event(e);
}

void StickyLauncher::showPendingFloats()
{
    if (!m_floatsPending)
        return;
    m_floatsPending = false;
    if (!settings.showFloat)
        return;
    // Shown by the start, not by the user: the keyboard stays where the
    // user has it.
    for (FloatWidget* item : qAsConst(floatItems)) {
        item->move(item->storedPos);
        platform::showWithoutActivation(item);
    }
}

QStringList StickyLauncher::itemPaths() const
{
    QStringList paths;
    paths.reserve(items.size());
    for (const LauncherBean* item : items)
        paths.append(item->path);
    return paths;
}

void StickyLauncher::syncFiles()
{
    updateEmptyHint();
    config.put("fileList", itemPaths());
    QVector<FloatRecord> records;
    records.reserve(floatItems.size());
    for (const FloatWidget* item : qAsConst(floatItems))
        records.append({item->bean.path, item->storedPos.x(), item->storedPos.y(), item->fixed});
    config.put("floatList", JSON(floatListJson(records)));
    syncConfig();
}

bool StickyLauncher::moveItem(int from, int to)
{
    if (!moveListItem(items, from, to))
        return false;
    adaptor->notifyDataSetChanged();
    syncFiles();
    return true;
}

int StickyLauncher::indexOfPath(const QString& path) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i)->path == path)
            return i;
    }
    return -1;
}

void StickyLauncher::acceptDrag(QDragEnterEvent* e)
{
    if (!answerDrop(e))
        return;
    const QMimeData* mime = e->mimeData();
    const int urls = mime && mime->hasUrls() ? mime->urls().size() : 0;
    if (urls == 0) {
        qCDebug(lcSticky) << "empty urls";
        showTip(::tr("Unsupported Type"));
    } else if (items.size() + urls > launcherMaxItems) {
        showTip(QStringLiteral("only %1 files can be loaded").arg(launcherMaxItems));
    }
}

void StickyLauncher::insertPath(const QString& path, int& position)
{
    const int existing = indexOfPath(path);
    if (existing >= 0) {
        // A position outside the list moves nothing; the next file goes
        // after the one already there.
        int now = existing;
        if (moveListItem(items, existing, position))
            now = existing < position ? position - 1 : position;
        position = now + 1;
        qCDebug(lcSticky).noquote().nospace() << "duplicated path " << path;
        return;
    }
    const int at = qBound(0, position, items.size());
    items.insert(at, new LauncherBean(path));
    position = at + 1;
}

void StickyLauncher::addUrls(QDropEvent* e)
{
    hideTip();
    updateEmptyHint();
    if (!answerDrop(e))
        return;
    const QMimeData* mime = e->mimeData();
    const QList<QUrl> urls = mime && mime->hasUrls() ? mime->urls() : QList<QUrl>();
    if (urls.isEmpty()) {
        qCDebug(lcSticky) << "empty url";
        return;
    }
    // The gap the grid's marker showed last, kept from an earlier drag when
    // this one pointed at none; none ever is -1, which puts files first.
    int position = recyclerView->dragTo;

    // Only text of its own: for a drop of files alone Qt would make the text
    // of every URL, which for thousands of files holds the GUI for seconds.
    const QString text = mime->hasFormat(QStringLiteral("text/plain")) ? mime->text() : QString();
    if (text.startsWith(QLatin1String(":app/"))) {
        const QString id = decodeEdbString(text.mid(5));
        if (!id.isEmpty()) {
            bool ok = false;
            const int appIdValue = id.toInt(&ok);
            if (const AppInfo* info = ok ? appInfoById(appIdValue) : nullptr)
                addApp(info, false, nullptr, position);
            return;
        }
    }
    if (items.size() + urls.size() > launcherMaxItems)
        return;
    for (const QUrl& url : urls) {
        // Remote URLs are not items; the local files before one are kept.
        if (!url.isLocalFile())
            break;
        insertPath(File::getPath(url), position);
    }
    adaptor->notifyDataSetChanged();
    syncFiles();
}

void StickyLauncher::startItemDrag(int position, QDrag* drag)
{
    if (position < 0 || position >= items.size())
        return;
    LauncherBean* item = items.at(position);
    switch (dragOutKind(settings.dragAction, QGuiApplication::keyboardModifiers())) {
    case DragOutKind::Nothing:
        return;
    case DragOutKind::Float: {
        settings.showFloat = true;
        FloatWidget* floatItem = addFloatItem(item->path, false, nullptr);
        if (!floatItem)
            return;
        syncFiles();
        floatItem->grabMouse();
        cancelMove();
        floatItem->pressOffset = drag->hotSpot();
        floatItem->move(QCursor::pos() - drag->hotSpot());
        return;
    }
    case DragOutKind::File:
        item->resolve();
        if (QMimeData* mime = launcherDragMimeData(*item))
            drag->setMimeData(mime);
        return;
    }
}

bool StickyLauncher::addApp(const AppInfo* info, bool asFloat, QWidget* dialogParent, int index)
{
    if (!info)
        return false;
    const QString path = QStringLiteral(":app/%1").arg(info->id);
    if (asFloat) {
        settings.showFloat = true;
        addFloatItem(path, false, dialogParent);
        setFloatItemsVisible(false);
        syncFiles();
        return true;
    }
    if (isHidden()) {
        config.put("hide", false);
        syncConfig();
        platform::showWithoutActivation(this);
    }
    const int existing = indexOfPath(path);
    if (existing >= 0) {
        moveItem(existing, index < 0 ? items.size() : index);
        return true;
    }
    items.insert(index < 0 || index > items.size() ? items.size() : index, new LauncherBean(path));
    adaptor->notifyDataSetChanged();
    syncFiles();
    return true;
}

FloatWidget* StickyLauncher::addFloatItem(const QString& path, bool restore, QWidget* dialogParent)
{
    for (const FloatWidget* item : qAsConst(floatItems)) {
        if (item->bean.path == path) {
            cancelMove();
            AppDialog::create(dialogParent ? dialogParent : this, ::tr("Tip"),
                              ::tr("The Item already Exists"))
                ->make(true);
            return nullptr;
        }
    }
    auto* item = new FloatWidget;
    connect(item, &FloatWidget::positionChanged, this, &StickyLauncher::syncFiles);
    item->setItemSize(itemWidth, itemHeight);
    item->bean = LauncherBean(path);
    item->bean.resolve();
    QPointer<FloatWidget> guard(item);
    item->setClickCallback([this, guard](QMouseEvent* event, bool moved) {
        return guard && showFloatItemMenu(guard, event, moved);
    });
    floatItems.append(item);

    auto* column = new VLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    item->holder = new LauncherHolder(item, this, true);
    column->addWidget(item->holder);
    item->holder->bind(&item->bean);
    if (restore)
        return item; // the caller places and shows it

    item->show();
    const QRect panel = geometry();
    item->storedPos =
        QPoint(panel.center().x() - item->itemWidth / 2, panel.top() - floatGap - item->itemHeight);
    item->placeAtStored();
    setFloatItemsVisible(false);
    return item;
}

void StickyLauncher::setFloatItemsVisible(bool toggle)
{
    if (toggle)
        settings.showFloat = !settings.showFloat;
    for (FloatWidget* item : qAsConst(floatItems)) {
        if (settings.showFloat) {
            item->move(item->storedPos);
            item->show();
        } else {
            item->hide();
        }
    }
}

void StickyLauncher::fitFloatItems()
{
    for (FloatWidget* item : qAsConst(floatItems)) {
        fitWindowToScreen(item);
        item->storedPos = item->pos();
    }
}

void StickyLauncher::removeFloatItem(FloatWidget* item)
{
    if (!floatItems.removeOne(item))
        return;
    item->close();
    syncFiles();
}

void StickyLauncher::clearFloatItems()
{
    const QList<FloatWidget*> gone = floatItems;
    floatItems.clear();
    for (FloatWidget* item : gone)
        item->close();
    syncFiles();
}

void StickyLauncher::rearrangeFloatItems()
{
    const int n = floatItems.size();
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const int top = geometry().top() - floatGap - itemHeight;
    for (int i = 0; i < n; ++i) {
        FloatWidget* item = floatItems.at(i);
        item->storedPos = QPoint(primary.center().x() - (n * itemWidth) / 2 + i * itemWidth, top);
        item->move(item->storedPos);
    }
    fitFloatItems();
    syncFiles();
}

void StickyLauncher::forgetItem(const LauncherBean* item)
{
    // Parked tiles keep their last item; they must not reach a deleted one.
    for (LauncherHolder* tile : recyclerView->findChildren<LauncherHolder*>()) {
        if (tile->item == item)
            tile->item = nullptr;
    }
}

void StickyLauncher::removeItem(LauncherBean* item)
{
    const int index = items.indexOf(item);
    if (index < 0)
        return;
    items.removeAt(index);
    forgetItem(item);
    delete item;
    adaptor->notifyDataSetChanged();
    syncFiles();
}

void StickyLauncher::removeAllItems()
{
    const QList<LauncherBean*> gone = items;
    items.clear();
    for (LauncherBean* item : gone) {
        forgetItem(item);
        delete item;
    }
    adaptor->notifyDataSetChanged();
    syncFiles();
}

void StickyLauncher::confirm(const char* key, const std::function<void()>& action)
{
    AppDialog::create(this, ::tr("Operation Confirm"), ::tr(key))
        ->addConfirm(action)
        ->addCancel()
        ->make(true);
}

bool StickyLauncher::showContextMenu(QMouseEvent* event, bool)
{
    if (clickDistance2 >= maxClickDistance2 || event->button() != Qt::RightButton)
        return false;
    auto* menu = new AppMenu(this);
    buildMenu(menu);
    menu->move(event->globalPos());
    menu->show(true, false);
    fitWindowToScreen(menu);
    return true;
}

void StickyLauncher::buildMenu(AppMenu* menu)
{
    addPlacementEntries(menu);
    menu->addSeparator();
    addLookEntries(menu);
    menu->addSeparator();
    addChoiceMenu(menu, ::tr("Open With"), {{::tr("Click"), 0}, {::tr("Double Click"), 1}},
                  &LauncherSettings::mouseAction, "mouse_action");
    addChoiceMenu(menu, ::tr("Drag Action"),
                  {{::tr("Float") + QStringLiteral(" (Ctrl)"), DragFloat},
                   {::tr("Copy") + QStringLiteral(" (Shift)"), DragCopy},
                   {::tr("Move") + QStringLiteral(" (Alt)"), DragMove},
                   {::tr("Nothing"), DragNothing}},
                  &LauncherSettings::dragAction, "drag_action");
    addItemEntries(menu);
}

void StickyLauncher::addPlacementEntries(AppMenu* menu)
{
    addCheckEntry(menu, ::tr("StayTop"), isTopHint(), [this] { setTopHint(!isTopHint(), true); });
    addCheckEntry(menu, ::tr("Fixed Position"), fixedPosition, [this] {
        fixedPosition = !fixedPosition;
        settings.fixed = fixedPosition;
        config.put("fixed", fixedPosition);
        syncConfig();
    });
}

void StickyLauncher::addLookEntries(AppMenu* menu)
{
    AppMenu* size = addSubmenu(menu, ::tr("Size"));
    const char* sizeNames[] = {"Big", "Medium", "Small", "Very Small"};
    for (int i = 0; i < 4; ++i)
        addCheckEntry(size, ::tr(sizeNames[i]), m_sizeIndex == i,
                      [this, i] { setItemSize(i, true); });

    if (!darkTheme) {
        AppMenu* look = addSubmenu(menu, ::tr("Appearance"));
        for (const bool dark : {false, true}) {
            addCheckEntry(look, dark ? ::tr("Dark") : ::tr("Light"), isDark() == dark,
                          [this, dark] {
                              setDark(dark);
                              applyScale();
                              config.put("dark", dark);
                              syncFiles();
                          });
        }
    }

    AppMenu* opacityMenu = addSubmenu(menu, ::tr("Opacity"));
    for (const int value : {100, 95, 90, 85, 80, 70, 60, 50, 30}) {
        addCheckEntry(opacityMenu, QStringLiteral("%1%").arg(value), opacity() == value,
                      [this, value] { setOpacity(value, true); });
    }
    addCheckEntry(menu, ::tr("Show File Name"), settings.fileName, [this] {
        settings.fileName = !settings.fileName;
        config.put("file_name", settings.fileName);
        syncFiles();
        applyScale();
    });
}

// A submenu of exclusive choices, each stored under `key` when chosen.
void StickyLauncher::addChoiceMenu(AppMenu* menu, const QString& title,
                                   std::initializer_list<std::pair<QString, int>> entries,
                                   int LauncherSettings::*field, const char* key)
{
    AppMenu* sub = addSubmenu(menu, title);
    for (const auto& [label, value] : entries) {
        addCheckEntry(sub, label, settings.*field == value, [this, field, key, value = value] {
            settings.*field = value;
            config.put(key, value);
            syncConfig();
        });
    }
    menu->addSeparator();
}

// The float items and the list as a whole, then hiding the launcher.
void StickyLauncher::addItemEntries(AppMenu* menu)
{
    const bool hasFloats = !floatItems.isEmpty();
    addEntry(menu, ::tr("Rearrange Float Items"), [this] {
        confirm("tip_rearrange_all_float_items", [this] { rearrangeFloatItems(); });
    })->setEnabled(hasFloats);
    addEntry(menu, ::tr("Clear Float Items"), [this] {
        confirm("tip_remove_float_items", [this] { clearFloatItems(); });
    })->setEnabled(hasFloats);
    menu->addSeparator();
    addEntry(menu, ::tr("Remove All"), [this] {
        confirm("tip_remove_file_items", [this] { removeAllItems(); });
    })->setEnabled(!items.isEmpty());
    menu->addSeparator();

    addCheckEntry(menu, ::tr("Hide Float Items"), !settings.showFloat, [this] {
        toggleFloatItemsShown();
    })->setEnabled(hasFloats);
    addEntry(menu, ::tr("Hide"), [this] {
        hide();
        config.put("hide", true);
        syncConfig();
    });
}

// "Hide Float Items": hiding them asks first.
void StickyLauncher::toggleFloatItemsShown()
{
    const auto toggle = [this] {
        setFloatItemsVisible(true);
        config.put("show_float", settings.showFloat);
        syncFiles();
    };
    if (settings.showFloat)
        confirm("tip_hide_all_float_items", toggle);
    else
        toggle();
}

bool StickyLauncher::showItemMenu(LauncherBean* item, QWidget* tile, QMouseEvent* event, bool moved)
{
    if (clickDistance2 >= maxClickDistance2 || !item)
        return false;
    const auto remove = [this, item] { removeItem(item); };
    if (event->button() == Qt::LeftButton) {
        if (moved)
            return false;
        if (settings.mouseAction != 0 && !isDoubleClick)
            return true;
        openLauncherItem(*item, this, remove);
        return true;
    }
    if (event->button() != Qt::RightButton)
        return false;

    // Every entry finds its item again by identity: a drop or a removal
    // while the menu is open may have moved or deleted it.
    auto* menu = new AppMenu(tile);
    addEntry(menu, ::tr("Open"), [this, item, remove] {
        if (items.contains(item))
            openLauncherItem(*item, recyclerView, remove);
    });
    if (item->type == LauncherBean::Tool && item->appId > firstDownloadedAppId) {
        const int id = item->appId;
        addEntry(menu, ::tr("Open New Window"),
                 [this, id] { startAppById(this, id, LaunchFromView, true); });
    }
    addEntry(menu, ::tr("Remove"), remove);
    addEntry(menu, ::tr("Float"), [this, item] {
        if (!items.contains(item))
            return;
        settings.showFloat = true;
        addFloatItem(item->path, false, nullptr);
        setFloatItemsVisible(false);
        syncFiles();
    });
    if (item->type == LauncherBean::File) {
        addEntry(menu, ::tr("Open Path"), [this, item, remove] {
            if (items.contains(item))
                openLauncherItemFolder(*item, this, remove);
        });
    }
    menu->show(true, false);
    return true;
}

bool StickyLauncher::showFloatItemMenu(FloatWidget* item, QMouseEvent* event, bool)
{
    if (clickDistance2 >= maxClickDistance2)
        return false;
    QPointer<FloatWidget> guard(item);
    const auto remove = [this, guard] {
        if (guard)
            removeFloatItem(guard);
    };
    if (event->button() == Qt::LeftButton) {
        if (settings.mouseAction != 0 && !isDoubleClick)
            return true;
        LauncherBean bean(item->bean.path);
        openLauncherItem(bean, item, remove);
        return true;
    }
    if (event->button() != Qt::RightButton)
        return false;

    auto* menu = new AppMenu(item);
    const QString path = item->bean.path;
    addEntry(menu, ::tr("Open"), [guard, path, remove] {
        if (!guard)
            return;
        LauncherBean bean(path);
        openLauncherItem(bean, guard, remove);
    });
    if (item->bean.type == LauncherBean::Tool && item->bean.appId > firstDownloadedAppId) {
        const int id = item->bean.appId;
        addEntry(menu, ::tr("Open New Window"), [guard, id] {
            if (guard)
                startAppById(guard, id, LaunchFromView, true);
        });
    }
    addEntry(menu, ::tr("Remove"), remove);
    addCheckEntry(menu, ::tr("Fixed Position"), item->fixed, [this, guard] {
        if (!guard)
            return;
        guard->fixed = !guard->fixed;
        syncFiles();
    });
    if (!path.startsWith(QLatin1String(":app/"))) {
        addEntry(menu, ::tr("Open Path"), [this, path, remove] {
            LauncherBean folder(QFileInfo(path).absolutePath());
            openLauncherItem(folder, this, remove);
        });
    }
    menu->show(true, false);
    return false;
}
