#pragma once

#include "view/autosize.h"

#include <functional>
#include <optional>

class CustomerEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDropEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

// What the program adds to every widget: six size limits in pt or px that
// follow DPI changes, the accept flags that switch the view signals on, the
// callbacks of the event bridge, the lazy theme restyling and the click
// machinery. Never a widget itself: the bridge classes (view/bridges.h)
// derive from a Qt widget class and from this, with `view` their own object.
class AbsWidget
{
public:
    using ClickCallback = std::function<bool(QMouseEvent* event, bool moved)>;

    explicit AbsWidget(QWidget* view);
    AbsWidget(const AbsWidget&) = delete;
    AbsWidget& operator=(const AbsWidget&) = delete;

    AutoSize autoWidth;
    AutoSize autoHeight;
    AutoSize autoMinHeight;
    AutoSize autoMinWidth;
    AutoSize autoMaxHeight;
    AutoSize autoMaxWidth;

    bool acceptDragEnter = false;
    bool acceptDragLeave = false;
    bool acceptDrop = false; // also accepts every drag on entry
    bool acceptDragMove = false;
    bool acceptResize = false;
    bool acceptEvent = false;
    bool acceptMousePress = false;
    bool acceptMouseRelease = false;
    bool acceptMouseDoubleClick = false;
    bool acceptMouseMove = false;
    bool acceptWheel = false;
    bool acceptKeyPress = false;
    bool acceptKeyRelease = false;
    bool acceptFocusIn = false;
    bool acceptFocusOut = false;
    bool acceptEnter = false;
    bool acceptLeave = false;
    bool acceptContextMenu = false;
    bool acceptTablet = false;
    bool acceptAction = false;
    bool acceptMove = false;

    std::function<void(QKeyEvent*)> keyPressCallback;
    std::function<void(QKeyEvent*)> keyReleaseCallback;
    std::function<void(QDragEnterEvent*)> dragEnterCallback;
    std::function<void(QDragLeaveEvent*)> dragLeaveCallback;
    std::function<void(QDropEvent*)> dropCallback;

    QWidget* view; // the object itself, not owned
    // The darkTheme the view last restyled for; none until its first paint,
    // so that the first paint restyles whatever the theme did since the view
    // was built (a hidden window built dark and first shown light).
    std::optional<bool> styledDark;
    bool rescaleFont = true; // onScreenChanged re-polishes the font
    bool rescaleHook = true; // onScreenChanged calls applyScale

    ClickCallback clickCallback;
    std::function<void(QEvent*)> eventCallback;
    std::function<void(QMouseEvent*)> mousePressCallback;
    std::function<void(QMouseEvent*)> mouseReleaseCallback;

    // Size setters. A string form parses and calls the AutoSize form, a pair
    // form calls the two single forms; these calls are virtual, so a view
    // that replaces one form changes the forms that lead to it.
    virtual void setWidth(const QString& str) { setWidth(AutoSize(str)); }
    virtual void setHeight(const QString& str) { setHeight(AutoSize(str)); }
    virtual void setMinWidth(const QString& str) { setMinWidth(AutoSize(str)); }
    virtual void setMinHeight(const QString& str) { setMinHeight(AutoSize(str)); }
    virtual void setMaxWidth(const QString& str) { setMaxWidth(AutoSize(str)); }
    virtual void setMaxHeight(const QString& str) { setMaxHeight(AutoSize(str)); }

    virtual void setWidth(AutoSize size) { setLimit(autoWidth, size); }
    virtual void setHeight(AutoSize size) { setLimit(autoHeight, size); }
    virtual void setMinWidth(AutoSize size) { setLimit(autoMinWidth, size); }
    virtual void setMinHeight(AutoSize size) { setLimit(autoMinHeight, size); }
    virtual void setMaxWidth(AutoSize size) { setLimit(autoMaxWidth, size); }
    virtual void setMaxHeight(AutoSize size) { setLimit(autoMaxHeight, size); }

    virtual void setWidth(int value, AutoType unit) { setLimit(autoWidth, {unit, value}); }
    virtual void setHeight(int value, AutoType unit) { setLimit(autoHeight, {unit, value}); }
    virtual void setMinWidth(int value, AutoType unit) { setLimit(autoMinWidth, {unit, value}); }
    virtual void setMinHeight(int value, AutoType unit) { setLimit(autoMinHeight, {unit, value}); }
    virtual void setMaxWidth(int value, AutoType unit) { setLimit(autoMaxWidth, {unit, value}); }
    virtual void setMaxHeight(int value, AutoType unit) { setLimit(autoMaxHeight, {unit, value}); }

    // clang-format off
    virtual void setSize(const QString& w, const QString& h) { setWidth(w); setHeight(h); }
    virtual void setSize(int w, int h, AutoType t) { setWidth(w, t); setHeight(h, t); }
    virtual void setMinSize(const QString& w, const QString& h) { setMinWidth(w); setMinHeight(h); }
    virtual void setMinSize(int w, int h, AutoType t) { setMinWidth(w, t); setMinHeight(h, t); }
    virtual void setMaxSize(const QString& w, const QString& h) { setMaxWidth(w); setMaxHeight(h); }
    virtual void setMaxSize(int w, int h, AutoType t) { setMaxWidth(w, t); setMaxHeight(h, t); }
    // clang-format on

    virtual void applyScale() {} // after a DPI change, when rescaleHook is set
    virtual bool sendCustomerEvent(CustomerEvent* e);
    virtual void setAcceptResize(bool on) { acceptResize = on; }
    virtual void onScreenChanged();
    virtual void toggleTheme() {} // restyle for the current darkTheme

    // Writes the six limits into the widget; negative values are skipped.
    void applySizes();

    // The screen-change and theme hooks and eventCallback, run by the
    // bridge's event() before the Qt class handles the event.
    void processEvent(QEvent* event);
    // The drag-enter handler's own steps: dragEnterCallback, then, when drops
    // are switched on, the proposed action accepted whatever the drag carries.
    void processDragEnter(QDragEnterEvent* event);

    // Click machinery: the press and release hooks fed by the bridge.
    void processMousePress(QMouseEvent* event);
    void processMouseRelease(QMouseEvent* event);
    // Click callbacks that run `fn` only for clicks of one button.
    void setRightClickHandler(const std::function<bool()>& fn, bool requireNear = true,
                              bool allowMove = true, bool requireDoubleClick = false);
    void setLeftClickHandler(const std::function<bool()>& fn, bool requireNear = true,
                             bool allowMove = true, bool requireDoubleClick = false);
    void setClickHandler(const std::function<bool()>& fn, bool requireNear = true,
                         bool allowMove = true, bool requireDoubleClick = false);
    void setClickCallback(const ClickCallback& callback);
    // Runs the click callback as for a left double click (keyboard activation).
    void performDoubleClick();

protected:
    // A view is always destroyed through its Qt base.
    ~AbsWidget();

private:
    void setLimit(AutoSize& limit, AutoSize size)
    {
        limit = size;
        applySizes();
    }
};
