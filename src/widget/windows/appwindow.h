#pragma once

#include "core/data/appinfo.h"
#include "core/data/json.h"
#include "view/bridges.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>

class AppDialog;

// The base of every tool window: its app's catalogue record, the app's
// configuration document, remembered geometry, maximised and stay-on-top
// state, and the slot of the dialog shown over it.
class AppWindow : public BaseWindow
{
    Q_OBJECT
public:
    explicit AppWindow(const AppInfo& info, QWidget* parent = nullptr);
    ~AppWindow() override;

    bool resizeable = true;
    AppInfo appInfo;
    JSON config;
    bool fixedPosition = false; // a float window is not moved by dragging
    AppDialog* dialog = nullptr;
    QWidget* dialogOverlay = nullptr; // kept at the window's size
    bool geometrySaving = false;
    bool pendingRestore = true;
    bool restoreSizeOnly = false;
    QRect lastRect;
    bool topHint = false;
    bool invalid = false;

    bool isTopHint() const { return topHint; }
    void setTranslucentBackground();
    void setSystemMenuHint(QWidget* w, bool off);

    // Called by the start path after it showed the window; the quick search
    // fits its height to its rows. Does nothing here. Not a slot: the slots
    // are what scripts may call.
    virtual void fitToResults(bool finished);

signals:
    void windowStateChanged();
    void activeStateChanged();
    void topHintChanged(bool topHint, bool manual);

public slots:
    virtual bool needShowDefault();
    virtual bool isBusing();
    bool invalidApp();
    void markInvalidApp();
    void setTopHint(bool on, bool manual = false, bool init = false);
    void syncConfig();
    bool restoreLastWindow(int w = 0, int h = 0, int visibleSize = 0, int margin = 0,
                           QPoint offset = QPoint());
    QRect getLastRect();
    void setResizeable(bool resizeable = true);
    virtual void closeDialog();
    virtual void showDialog();
    bool isResizeable();
    QString getAppPath();
    QString getIconPath();
    static QString getIconPath(const AppInfo* appInfo);
    static QPixmap getIcon(const AppInfo* appInfo, int px);
    static QString getAppPath(const AppInfo* appInfo);
    void hideApp();
    void unhideWithoutActivation();
    qlonglong clipboardChangeCount();
    bool isApplicationActive();
    void setMousePos(int x, int y);

protected:
    bool event(QEvent* e) override;

private:
    void onTopHintChanged(bool on, bool manual);
    void applyTopHint(bool on);
    // The first show puts the window back where it was saved.
    void applyPendingRestore();
    void saveGeometryIfMoved();

    // The size the program last gave the shown window, until the window
    // system is seen to have it: meanwhile Qt and the server may hold a
    // passing one, such as the window manager's late answer to the size the
    // window was mapped with.
    QSize m_askedSize;
};

// The save rule's threshold: one corner moved by more than 16 px (squared
// distance above 256); the bottom-right corner counts only when resizeable.
bool geometryMovedEnough(const QRect& last, const QRect& current, bool resizeable);

// Where a window of `size` goes without a saved rectangle: centred on the
// available area plus `offset`, its top not above the area's top.
QPoint centredWindowPosition(const QRect& available, const QSize& size, const QPoint& offset);

// The clipboard history's database beside the app's configuration file.
QString appDatabasePath(int id);
