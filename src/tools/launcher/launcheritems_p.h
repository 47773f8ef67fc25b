#pragma once

#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QFont>
#include <QList>

class LauncherBean;
class LockedLabel;
class QFontMetrics;
class RecyclerView;
class StickyLauncher;
struct AppInfo;

// One launcher item's tile: the icon, the name under it, and a caption over
// the icon that names a folder while names are hidden. Used in the panel's
// grid and, in float mode, inside a float icon.
class LauncherHolder final : public RecyclerViewHolder
{
    Q_OBJECT

public:
    LauncherHolder(QWidget* parent, StickyLauncher* launcher, bool floatMode);

    void bind(LauncherBean* item);
    void setIcon(const QPixmap& icon);

    StickyLauncher* launcher;
    bool floatMode;
    LauncherBean* item = nullptr; // the item shown; owned elsewhere
    LockedLabel* iconLabel;
    LockedLabel* nameLabel;
    LockedLabel* captionLabel;
    QString iconKey; // the path whose icon is shown; empty for the placeholder
    int iconSize = 0;

protected:
    // Paints the name and the caption cut to their width.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadIconLater(int delayMs);
};

// The panel grid's data: the launcher's items.
class LauncherAdaptor final : public RecyclerAdapter
{
    Q_OBJECT

public:
    LauncherAdaptor(RecyclerView* view, StickyLauncher* launcher);

    QFont font;

    int itemCount() const override;
    void onBind(RecyclerViewHolder* holder, int viewType, int position) override;
    RecyclerViewHolder* onCreate(QWidget* parent, int viewType) override;
    QString itemPath(int position) const override;

    // A tool's icon arrived: the tile and the float icon of that tool take it.
    void refreshIcon(const AppInfo* info);

private:
    StickyLauncher* m_launcher;
};

// `name` as it fits in `width` px: cut in the middle with "…", keeping a file
// name's extension whole.
QString elidedItemName(const QString& name, const QFontMetrics& metrics, int width);

// Whether an item of `list` has the path of `item` (case-sensitive).
bool containsPath(const QList<LauncherBean*>& list, const LauncherBean& item);
