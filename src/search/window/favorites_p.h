#pragma once

#include "catalog/launcherbean.h"
#include "widget/itemviews/recycleradapter.h"

#include <QList>
#include <QString>

class QMouseEvent;
class QuickSearchWindow;
class SearchResultViewHolder;

// The favourites grid: the pinned items, then the add tile, which stays last
// through every change.
class FavoriteViewAdaptor final : public RecyclerAdapter
{
    Q_OBJECT

public:
    FavoriteViewAdaptor(QuickSearchWindow* window, QObject* parent);

    int itemCount() const override { return favorites.size(); }
    void onBind(RecyclerViewHolder* holder, int viewType, int position) override;
    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override;
    QString itemPath(int position) const override;

    // The favourites, the add tile last.
    QList<LauncherBean> favorites;

    static LauncherBean addTile();
    bool containsPath(const QString& path) const;
    // Position of the entry of `path`; -1 when there is none.
    int indexOfPath(const QString& path) const;
    // The favourites without the add tile.
    QList<LauncherBean> items() const { return favorites.mid(0, favorites.size() - 1); }

    bool showFavoriteMenu(SearchResultViewHolder* holder, QMouseEvent* event);

private:
    void openFavorite(int position);

    QuickSearchWindow* m_window;
};

// The file manager's desktop entry, the first favourite of a new user;
// empty when the desktop names none.
QString defaultFavoritePath();
