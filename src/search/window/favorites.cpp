#include "search/window/favorites_p.h"

#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "platform/desktopapps.h"
#include "script/objects/file.h"
#include "script/objects/viewhelper.h"
#include "search/index/searchsettings.h"
#include "search/run/searchengine.h"
#include "search/window/quicksearchwindow.h"
#include "search/window/resultrows.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/display/toaster.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/text/baselabel.h"
#include "widget/text/droplabel.h"
#include "widget/windows/appdialog.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

QPixmap placeholderPixmap(int size);

namespace {

// The local paths of dropped URLs, up to the first that is no local file.
QStringList droppedPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            break;
        paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

QString defaultFavoritePath()
{
    return platform::fileManagerEntry();
}

FavoriteViewAdaptor::FavoriteViewAdaptor(QuickSearchWindow* window, QObject* parent)
    : RecyclerAdapter(parent), m_window(window)
{
    setObjectName(QStringLiteral("FavoriteViewAdaptor"));
}

LauncherBean FavoriteViewAdaptor::addTile()
{
    LauncherBean tile(LauncherBean::AddTile, 0);
    tile.name = ::tr("Add Favorite");
    tile.resolved = true;
    return tile;
}

bool FavoriteViewAdaptor::containsPath(const QString& path) const
{
    return indexOfPath(path) >= 0;
}

int FavoriteViewAdaptor::indexOfPath(const QString& path) const
{
    for (int i = 0; i < favorites.size(); ++i) {
        if (favorites.at(i).type != LauncherBean::AddTile && favorites.at(i).path == path)
            return i;
    }
    return -1;
}

QString FavoriteViewAdaptor::itemPath(int position) const
{
    if (position < 0 || position >= favorites.size())
        return QString();
    const LauncherBean& entry = favorites.at(position);
    return entry.type == LauncherBean::File ? entry.path : QStringLiteral(".");
}

RecyclerViewHolder* FavoriteViewAdaptor::onCreate(QWidget* parent, int)
{
    auto* holder = new SearchResultViewHolder(parent, SearchResultViewHolder::Tile);
    holder->setClickCallback(
        [this, holder](QMouseEvent* event, bool) { return showFavoriteMenu(holder, event); });
    return holder;
}

void FavoriteViewAdaptor::onBind(RecyclerViewHolder* base, int, int position)
{
    auto* holder = static_cast<SearchResultViewHolder*>(base);
    if (position < 0 || position >= favorites.size())
        return;
    LauncherBean& entry = favorites[position];
    entry.resolve();
    const int iconSize = itemWidth(0) - 16;
    QString caption;
    bool showCaption = false;
    switch (entry.type) {
    case LauncherBean::Tool:
        holder->key = QStringLiteral(".");
        holder->dataId = appInfoById(entry.appId) ? entry.appId : -1;
        caption = holder->dataId >= 0 ? entry.name : QString();
        holder->iconLabel->setPixmap(entry.pixmap(iconSize));
        break;
    case LauncherBean::AddTile:
        holder->key = QStringLiteral(".");
        holder->dataId = -1;
        caption = ::tr("Add Favorite");
        holder->iconLabel->setPixmap(entry.pixmap(iconSize - 16));
        break;
    default: {
        holder->dataId = -1;
        caption = entry.displayName();
        showCaption = entry.isDir() && !entry.isProgram();
        if (holder->key == entry.path)
            break;
        holder->key = QStringLiteral(".");
        holder->iconLabel->setPixmap(placeholderPixmap(iconSize));
        const QPointer<SearchResultViewHolder> guard(holder);
        const LauncherBean copy = entry;
        QTimer::singleShot(300, this, [guard, copy, iconSize] {
            if (!guard || !guard->bound || guard->key == copy.path)
                return;
            guard->key = copy.path;
            guard->iconLabel->setPixmap(copy.pixmap(iconSize));
        });
        break;
    }
    }
    holder->titleLabel->setText(caption);
    holder->titleLabel->setVisible(showCaption);
    holder->setToolTip(caption);
}

bool FavoriteViewAdaptor::showFavoriteMenu(SearchResultViewHolder* holder, QMouseEvent* event)
{
    if (clickDistance2 >= maxClickDistance2)
        return false;
    const int position = holder->position;
    if (position < 0 || position >= favorites.size())
        return false;
    const bool isAddTile = favorites.at(position).type == LauncherBean::AddTile;
    QuickSearchWindow* window = m_window;
    if (event->button() == Qt::LeftButton) {
        if (isAddTile)
            window->showAddFavoriteChooser();
        else
            openFavorite(position);
        return true;
    }
    if (event->button() != Qt::RightButton || isAddTile)
        return false;
    LauncherBean entry = favorites.at(position);
    // By path: the menu's actions run later, after a reorder maybe.
    const QString path = entry.path;
    auto* menu = new AppMenu(holder);
    connect(menu->addAction(::tr("Open")), &QAction::triggered, this, [this, path] {
        const int at = indexOfPath(path);
        if (at >= 0)
            openFavorite(at);
    });
    if (entry.type == LauncherBean::Tool && entry.appId > firstDownloadedAppId) {
        const int id = entry.appId;
        connect(menu->addAction(::tr("Open New Window")), &QAction::triggered, window,
                [window, id] { startAppById(window, id, LaunchFromView, true); });
    }
    connect(menu->addAction(::tr("Remove")), &QAction::triggered, window,
            [this, window, path] { window->removeFavoriteAt(indexOfPath(path)); });
    if (entry.type == LauncherBean::File) {
        connect(menu->addAction(::tr("Open Path")), &QAction::triggered, window,
                [this, window, entry, path] {
                    openLauncherItemFolder(entry, window, [this, window, path] {
                        window->removeFavoriteAt(indexOfPath(path));
                    });
                    window->hide();
                });
    }
    connect(menu->addAction(::tr("Add Favorite")), &QAction::triggered, window,
            &QuickSearchWindow::showAddFavoriteChooser);
    if (favorites.size() > 1) {
        connect(menu->addAction(::tr("Remove All")), &QAction::triggered, window,
                [window] { window->confirmRemoveAllFavorites(window); });
    }
    menu->show(true, true);
    return true;
}

void FavoriteViewAdaptor::openFavorite(int position)
{
    LauncherBean entry = favorites.at(position);
    const QString path = entry.path;
    QuickSearchWindow* window = m_window;
    const QPointer<QuickSearchWindow> guard(window);
    openLauncherItem(entry, window, [this, guard, path] {
        if (guard)
            guard->removeFavoriteAt(indexOfPath(path));
    });
    if (guard)
        window->hide();
}

// ---------------------------------------------------------------------------
// The window's favourite operations.

void QuickSearchWindow::loadFavorites()
{
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    favorites.clear();
    for (const QString& path : readFavoriteList(config)) {
        if (!path.isEmpty())
            favorites.append(LauncherBean(path));
    }
    if (favorites.isEmpty() && !hasFavoriteList(config)) {
        const QString fileManager = defaultFavoritePath();
        if (!fileManager.isEmpty() && QFileInfo::exists(fileManager))
            favorites.append(LauncherBean(fileManager));
    }
    favorites.append(FavoriteViewAdaptor::addTile());
    favoriteAdaptor->notifyDataSetChanged();
}

QStringList QuickSearchWindow::favoritePaths() const
{
    QStringList paths;
    for (const LauncherBean& entry : qAsConst(favoriteAdaptor->favorites)) {
        if (!entry.path.isEmpty())
            paths.append(entry.path);
    }
    return paths;
}

void QuickSearchWindow::addFavoritePaths(const QStringList& paths)
{
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    bool any = false;
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        any = true;
        if (!favoriteAdaptor->containsPath(path))
            favorites.insert(favorites.size() - 1, LauncherBean(path));
    }
    if (!any)
        return;
    favoriteAdaptor->notifyDataSetChanged();
    saveSearchSettings();
    fitToResults(m_finished);
}

void QuickSearchWindow::addFavorite(const LauncherBean& result)
{
    if (favoriteAdaptor->containsPath(result.path))
        return;
    resultAdaptor->setSource(result.path, 0);
    resultAdaptor->notifyDataSetChanged();
    LauncherBean copy = result;
    copy.source = 0;
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    favorites.insert(favorites.size() - 1, copy);
    saveSearchSettings();
    favoriteAdaptor->notifyDataSetChanged();
    Toaster::make(::tr("Add Successful"), this, 1500);
}

void QuickSearchWindow::removeFavorite(const LauncherBean& result)
{
    resultAdaptor->setSource(result.path, result.type == LauncherBean::Tool ? 1 : 3);
    resultAdaptor->notifyDataSetChanged();
    const int at = favoriteAdaptor->indexOfPath(result.path);
    if (at >= 0)
        favoriteAdaptor->favorites.removeAt(at);
    saveSearchSettings();
    favoriteAdaptor->notifyDataSetChanged();
    Toaster::make(::tr("Remove Successful"), this, 1500);
}

void QuickSearchWindow::removeFavoriteAt(int position)
{
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    // The add tile stays.
    if (position < 0 || position >= favorites.size() - 1)
        return;
    favorites.removeAt(position);
    saveSearchSettings();
    favoriteAdaptor->notifyDataSetChanged();
    fitToResults(m_finished);
}

void QuickSearchWindow::moveFavorite(int from, int to)
{
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    const int last = favorites.size() - 1;
    // The add tile neither moves nor lets anything pass it.
    if (from < 0 || from >= last) {
        favoriteAdaptor->notifyDataSetChanged();
        return;
    }
    const int target = std::min(std::max(to, 0), last);
    favorites.insert(target, favorites.at(from));
    favorites.removeAt(from >= target ? from + 1 : from);
    favoriteAdaptor->notifyDataSetChanged();
}

void QuickSearchWindow::showAddFavoriteChooser()
{
    QStringList paths;
    AppDialog* chooser = AppDialog::create(favoriteView, ::tr("tip_selected_path_type"), QString());
    chooser->addConfirm(::tr("Add Folder"), [&paths] {
        const QString folder = ViewHelper::getSelectDirName();
        if (!folder.isEmpty())
            paths.append(folder);
    });
    chooser->putExtra(::tr("Add File"));
    connect(chooser, &AppDialog::onExtra, chooser,
            [&paths] { paths = ViewHelper::getSelectFileNames(); });
    chooser->addCancel();
    auto* dropArea = new DropLabel(chooser);
    dropArea->setText(::tr("Drag File(Folder) Here"));
    dropArea->setAlignment(Qt::AlignCenter);
    dropArea->setSize(320, 160, pt);
    chooser->addCustomerView(dropArea);
    chooser->acceptDrop = true;
    const QPointer<AppDialog> guard(chooser);
    chooser->dropCallback = [&paths, guard](QDropEvent* event) {
        paths.append(droppedPaths(event->mimeData()));
        if (guard)
            guard->cancel();
    };
    dropArea->acceptDrop = true;
    dropArea->dropCallback = chooser->dropCallback;
    chooser->make(true);
    addFavoritePaths(paths);
}

void QuickSearchWindow::confirmRemoveAllFavorites(QWidget* parent)
{
    bool confirmed = false;
    AppDialog::create(parent, ::tr("Operation Confirm"), ::tr("tip_remove_all_favorite"))
        ->addConfirm(::tr("OK"), [&confirmed] { confirmed = true; })
        ->addCancel()
        ->make(true);
    if (!confirmed)
        return;
    QList<LauncherBean>& favorites = favoriteAdaptor->favorites;
    while (favorites.size() > 1)
        favorites.removeFirst();
    saveSearchSettings();
    favoriteAdaptor->notifyDataSetChanged();
    fitToResults(m_finished);
}

bool QuickSearchWindow::showFavoriteAreaMenu()
{
    auto* menu = new AppMenu(favoriteView);
    connect(menu->addAction(::tr("Add Favorite")), &QAction::triggered, this,
            &QuickSearchWindow::showAddFavoriteChooser);
    if (favoriteAdaptor->favorites.size() > 1) {
        connect(menu->addAction(::tr("Remove All")), &QAction::triggered, this,
                [this] { confirmRemoveAllFavorites(favoriteView); });
    }
    menu->show(true, true);
    return true;
}
