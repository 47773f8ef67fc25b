#include "view/bridges.h"

#include <QActionEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QWheelEvent>

namespace {

template <class E> void call(const std::function<void(E*)>& callback, E* e)
{
    if (callback)
        callback(e);
}

} // namespace

template <class QtBase, class Derived>
ViewBridge<QtBase, Derived>::ViewBridge(QWidget* parent) : QtBase(parent), AbsWidget(this)
{
    connectScreenChanges(this, this);
}

// The ViewEvent lives for this emission only; receivers are called directly.
template <class QtBase, class Derived>
template <class E>
void ViewBridge<QtBase, Derived>::report(bool on, void (Derived::*signal)(ViewEvent*), E* e)
{
    if (!on)
        return;
    ViewEvent viewEvent(e);
    (static_cast<Derived*>(this)->*signal)(&viewEvent);
}

template <class QtBase, class Derived> bool ViewBridge<QtBase, Derived>::event(QEvent* e)
{
    report(acceptEvent, &Derived::onEvent, e);
    processEvent(e);
    return QtBase::event(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::resizeEvent(QResizeEvent* e)
{
    report(acceptResize, &Derived::resized, e);
    QtBase::resizeEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::mousePressEvent(QMouseEvent* e)
{
    report(acceptMousePress, &Derived::mousePressed, e);
    processMousePress(e);
    QtBase::mousePressEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::mouseReleaseEvent(QMouseEvent* e)
{
    report(acceptMouseRelease, &Derived::mouseReleased, e);
    processMouseRelease(e);
    QtBase::mouseReleaseEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::mouseDoubleClickEvent(QMouseEvent* e)
{
    report(acceptMouseDoubleClick, &Derived::mouseDoubleClicked, e);
    QtBase::mouseDoubleClickEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::mouseMoveEvent(QMouseEvent* e)
{
    report(acceptMouseMove, &Derived::mouseMoved, e);
    QtBase::mouseMoveEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::wheelEvent(QWheelEvent* e)
{
    report(acceptWheel, &Derived::onWheel, e);
    QtBase::wheelEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::keyPressEvent(QKeyEvent* e)
{
    reportKeyPress(e);
    QtBase::keyPressEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::reportKeyPress(QKeyEvent* e)
{
    report(acceptKeyPress, &Derived::keyPressed, e);
    call(keyPressCallback, e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::keyReleaseEvent(QKeyEvent* e)
{
    report(acceptKeyRelease, &Derived::keyReleased, e);
    call(keyReleaseCallback, e);
    QtBase::keyReleaseEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::focusInEvent(QFocusEvent* e)
{
    report(acceptFocusIn, &Derived::onFocusIn, e);
    QtBase::focusInEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::focusOutEvent(QFocusEvent* e)
{
    report(acceptFocusOut, &Derived::onFocusOut, e);
    QtBase::focusOutEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::enterEvent(QEvent* e)
{
    report(acceptEnter, &Derived::entered, e);
    QtBase::enterEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::leaveEvent(QEvent* e)
{
    report(acceptLeave, &Derived::leaved, e);
    QtBase::leaveEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::contextMenuEvent(QContextMenuEvent* e)
{
    report(acceptContextMenu, &Derived::onContextMenu, e);
    QtBase::contextMenuEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::tabletEvent(QTabletEvent* e)
{
    report(acceptTablet, &Derived::onTablet, e);
    QtBase::tabletEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::actionEvent(QActionEvent* e)
{
    report(acceptAction, &Derived::onAction, e);
    QtBase::actionEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::dragEnterEvent(QDragEnterEvent* e)
{
    report(acceptDragEnter, &Derived::dragEntered, e);
    processDragEnter(e);
    QtBase::dragEnterEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::dragMoveEvent(QDragMoveEvent* e)
{
    report(acceptDragMove, &Derived::dragMoved, e);
    QtBase::dragMoveEvent(e);
}

template <class QtBase, class Derived>
void ViewBridge<QtBase, Derived>::dragLeaveEvent(QDragLeaveEvent* e)
{
    report(acceptDragLeave, &Derived::dragLeaved, e);
    call(dragLeaveCallback, e);
    QtBase::dragLeaveEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::moveEvent(QMoveEvent* e)
{
    report(acceptMove, &Derived::moved, e);
    QtBase::moveEvent(e);
}

template <class QtBase, class Derived> void ViewBridge<QtBase, Derived>::dropEvent(QDropEvent* e)
{
    report(acceptDrop, &Derived::dropped, e);
    call(dropCallback, e);
    QtBase::dropEvent(e);
}

template class ViewBridge<QMainWindow, BaseWindow>;
template class ViewBridge<QPushButton, _BaseButton>;
template class ViewBridge<QCheckBox, _BaseCheckBox>;
template class ViewBridge<QComboBox, _BaseComboView>;
template class ViewBridge<QWidget, _BaseDivider>;
template class ViewBridge<QTextEdit, _BaseInput>;
template class ViewBridge<QLabel, _BaseLabel>;
template class ViewBridge<QLineEdit, _BaseLineInput>;
template class ViewBridge<QPlainTextEdit, _BasePlainInput>;
template class ViewBridge<QDialog, _BasePopupView>;
template class ViewBridge<QRadioButton, _BaseRadioButton>;
template class ViewBridge<QSlider, _BaseSlideView>;
template class ViewBridge<QTabWidget, _BaseTabView>;
template class ViewBridge<QWidget, _BaseWidget>;
template class ViewBridge<QDateEdit, _DateEdit>;
template class ViewBridge<QDateTimeEdit, _DateTimeEdit>;
template class ViewBridge<QProgressBar, _QProgressBar>;
template class ViewBridge<QScrollArea, _QScrollArea>;
template class ViewBridge<QStackedWidget, _StackedView>;
template class ViewBridge<QTableWidget, _TableView>;
template class ViewBridge<QTextBrowser, _TextBrowser>;
template class ViewBridge<QTimeEdit, _TimeEdit>;
