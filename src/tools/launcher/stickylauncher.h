#pragma once

#include "catalog/launcherbean.h"
#include "tools/launcher/launcherconfig.h"
#include "widget/windows/floatwindow.h"

#include <QList>
#include <QStringList>

#include <initializer_list>
#include <utility>

class AppMenu;
class FloatWidget;
class LauncherAdaptor;
class QDrag;
class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;
class RecyclerView;

// The sticky launcher: a small frameless panel on the desktop with a grid of
// files, folders and tools, and the float icons made from them. One per
// process; its items and settings live in its configuration document.
class StickyLauncher final : public FloatWindow
{
    Q_OBJECT

public:
    static constexpr int appId = StickyLauncherAppId;

    explicit StickyLauncher(QWidget* parent = nullptr);
    ~StickyLauncher() override;

    // The process's launcher; null before one is built.
    static StickyLauncher* instance();

    QList<LauncherBean*> items;     // owned, in display order
    QList<FloatWidget*> floatItems; // in creation order
    RecyclerView* recyclerView = nullptr;
    LauncherAdaptor* adaptor = nullptr;
    LauncherSettings settings;
    int itemWidth = 0;
    int itemHeight = 0;
    // The size row in use (0 big .. 3 very small).
    int sizeIndex() const { return m_sizeIndex; }
    bool loaded = false;

    void setItemSize(int index, bool save);
    void applyScale() override;
    void updateEmptyHint();
    bool moveItem(int from, int to);
    // The item paths, a copy for readers off the list (the quick search).
    QStringList itemPaths() const;

    // Drops and drags.
    void acceptDrag(QDragEnterEvent* e);
    void addUrls(QDropEvent* e);
    void startItemDrag(int position, QDrag* drag);
    bool addApp(const AppInfo* info, bool asFloat, QWidget* dialogParent, int index);

    // Float icons.
    FloatWidget* addFloatItem(const QString& path, bool restore, QWidget* dialogParent);
    void setFloatItemsVisible(bool toggle);
    void fitFloatItems();
    // Shows the float icons restored at construction, once.
    void showPendingFloats();
    void removeFloatItem(FloatWidget* item);
    void clearFloatItems();
    void rearrangeFloatItems();

    // Removes the item (by identity: a stale pointer does nothing).
    void removeItem(LauncherBean* item);
    void removeAllItems();

    // Click callbacks and menus.
    bool showContextMenu(QMouseEvent* event, bool moved);
    bool showItemMenu(LauncherBean* item, QWidget* tile, QMouseEvent* event, bool moved);
    bool showFloatItemMenu(FloatWidget* item, QMouseEvent* event, bool moved);
    // Asks `key`'s question and runs `action` only when confirmed.
    void confirm(const char* key, const std::function<void()>& action);

public slots:
    void syncFiles();
    void toggleTheme() override;
    bool needShowDefault() override;
    void tipChange() override;

protected:
    bool event(QEvent* e) override;

private:
    int m_sizeIndex = -1; // no size yet, so the first setItemSize applies
    double m_fontSize = 0;
    bool m_floatsPending = false;

    int indexOfPath(const QString& path) const;
    void insertPath(const QString& path, int& position);
    void forgetItem(const LauncherBean* item);
    // The launcher's own menu, a group of entries per step.
    void buildMenu(AppMenu* menu);
    void addPlacementEntries(AppMenu* menu);
    void addLookEntries(AppMenu* menu);
    void addChoiceMenu(AppMenu* menu, const QString& title,
                       std::initializer_list<std::pair<QString, int>> entries,
                       int LauncherSettings::*field, const char* key);
    void addItemEntries(AppMenu* menu);
    void toggleFloatItemsShown();
};
