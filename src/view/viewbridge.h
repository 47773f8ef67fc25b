#pragma once

#include "view/abswidget.h"
#include "view/viewevent.h"

#include <QMargins>
#include <QMetaType>
#include <QPoint>
#include <QWidget>

class QActionEvent;
class QContextMenuEvent;
class QDragMoveEvent;
class QFocusEvent;
class QMoveEvent;
class QResizeEvent;
class QTabletEvent;
class QWheelEvent;

// Types of the view slots that Qt leaves undeclared.
Q_DECLARE_METATYPE(QMargins)
Q_DECLARE_METATYPE(Qt::FindChildOptions)
Q_DECLARE_METATYPE(const QWidget*)

// Margins and paddings in px. Integers are points, strings size texts
// ("6px", "6pt", "6"); both are converted once, with the primary screen's DPI.
QMargins marginsInPixels(int margin);
QMargins marginsInPixels(const QString& margin);
QMargins marginsInPixels(int left, int top, int right, int bottom);
QMargins marginsInPixels(const QString& left, const QString& top, const QString& right,
                         const QString& bottom);

// QWidget::mapTo and mapFrom for scripts, which may name any view. Qt walks
// up the parent chain and runs past its top for a view that is no ancestor;
// such a view, or one beyond this view's window, is reached through global
// coordinates instead.
QPoint mapToView(const QWidget* view, const QWidget* target, const QPoint& p);
QPoint mapFromView(const QWidget* view, const QWidget* source, const QPoint& p);

// Re-scales `view` when any screen attached now changes its logical DPI; the
// connections end with the view.
void connectScreenChanges(QWidget* view, AbsWidget* scaled);

// What the 22 bridge classes share below their meta-object: the Qt class
// joined to AbsWidget, and the event bridge. Every handler reports its event
// as the view signal of `Derived` (while the accept flag is on), then runs
// the view's callback and hooks, then the Qt class's own handler. Only
// instantiated in bridges.cpp, for the classes of view/bridges.h.
template <class QtBase, class Derived> class ViewBridge : public QtBase, public AbsWidget
{
public:
    using QtBaseClass = QtBase;

    QMargins paddings; // inner spacing in px for the view's own layout code

protected:
    explicit ViewBridge(QWidget* parent);

    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // The bridge's own steps of a key press, without the Qt class's handler,
    // for a view that must keep that handler from a key it took itself.
    void reportKeyPress(QKeyEvent* e);

private:
    template <class E> void report(bool on, void (Derived::*signal)(ViewEvent*), E* e);
};
