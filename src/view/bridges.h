#pragma once

// The bridge classes: each joins one Qt widget class to AbsWidget and gives
// it the view signals and the script interface every view shares.
//
// Writing a view on top of one:
//
//     class BaseButton : public _BaseButton
//     {
//         Q_OBJECT
//     public:
//         Q_INVOKABLE explicit BaseButton(QWidget* parent = nullptr) : _BaseButton(parent) {}
//     };
//
// - The constructor takes the parent only; the Qt base gets window flags 0.
//   AbsWidget sets WA_DeleteOnClose, WA_StyledBackground and
//   Qt::PreventContextMenu. Close a view (or deleteLater) from its own signal
//   or callback, never `delete` it there: the handler still runs after them.
// - The slots setStyleSheet, setProperty, property, resize, clearFocus,
//   window, childAt, mapTo... and sizeHint hide Qt's functions of the same
//   name. setStyleSheet(s) here means applyStyleSheet(this, s) (units and
//   "#id" expanded); call QWidget::setStyleSheet for the plain one.
// - Event callbacks are AbsWidget fields set directly (clickCallback through
//   setLeftClickHandler & co.; keyPressCallback, dropCallback, eventCallback,
//   ...). A view that replaces an event handler calls the bridge's one
//   (_BaseButton::mousePressEvent(e)) so the signals, callbacks, click
//   detection and hooks stay in force.
// - Replace toggleTheme() to restyle for darkTheme (run at the first paint
//   and at the first paint after each theme change), applyScale() to
//   re-scale after a DPI change.
// - _BaseComboView: view() is QComboBox's list view.
// - Methods and slots a derived class adds come after the shared interface
//   in its meta-object. A slot that returns an object to scripts passes it
//   through ownedByProgram() (view/scriptownership.h).

#include "core/style/stylesheet.h"
#include "view/scriptownership.h"
#include "view/viewbridge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVariant>
#include <QWidget>

// The signals, slots and invokable constructors of a bridge class. Their
// order is the script-visible method order; a slot with default arguments
// gives its shorter forms right after the full one. moc needs them in each
// class, so they live in this one macro, undefined again at the end.
// clang-format off
#define BRIMLET_VIEW_BRIDGE(Class)                                                                 \
public:                                                                                            \
    Q_INVOKABLE explicit Class(QWidget* parent = nullptr) : ViewBridge(parent) {}                  \
                                                                                                   \
Q_SIGNALS:                                                                                         \
    void resized(ViewEvent* e);                                                                    \
    void onEvent(ViewEvent* e);                                                                    \
    void mousePressed(ViewEvent* e);                                                               \
    void mouseReleased(ViewEvent* e);                                                              \
    void mouseDoubleClicked(ViewEvent* e);                                                         \
    void mouseMoved(ViewEvent* e);                                                                 \
    void onWheel(ViewEvent* e);                                                                    \
    void keyPressed(ViewEvent* e);                                                                 \
    void keyReleased(ViewEvent* e);                                                                \
    void onFocusIn(ViewEvent* e);                                                                  \
    void onFocusOut(ViewEvent* e);                                                                 \
    void entered(ViewEvent* e);                                                                    \
    void leaved(ViewEvent* e);                                                                     \
    void onContextMenu(ViewEvent* e);                                                              \
    void onTablet(ViewEvent* e);                                                                   \
    void onAction(ViewEvent* e);                                                                   \
    void dragEntered(ViewEvent* e);                                                                \
    void dragMoved(ViewEvent* e);                                                                  \
    void dragLeaved(ViewEvent* e);                                                                 \
    void moved(ViewEvent* e);                                                                      \
    void dropped(ViewEvent* e);                                                                    \
                                                                                                   \
public Q_SLOTS:                                                                                    \
    int getPX(int pt) { return convertUnit(pt, AutoType::pt, px, this); }                          \
    QMargins contentsPaddings() const { return paddings; }                                         \
    bool sendCustomerEvent(CustomerEvent* e) override                                              \
    {                                                                                              \
        Q_UNUSED(e)                                                                                \
        return false;                                                                              \
    }                                                                                              \
    void clearFocus()                                                                              \
    {                                                                                              \
        QWidget::clearFocus();                                                                     \
        QWidget::setAttribute(Qt::WA_UnderMouse, false);                                           \
        QWidget::update();                                                                         \
    }                                                                                              \
    void setWidth(int width, AutoType type = pt) override { AbsWidget::setWidth(width, type); }    \
    void setHeight(int height, AutoType type = pt) override                                        \
    {                                                                                              \
        AbsWidget::setHeight(height, type);                                                        \
    }                                                                                              \
    void setHeight(AutoSize size) override { AbsWidget::setHeight(size); }                         \
    void setWidth(AutoSize size) override { AbsWidget::setWidth(size); }                           \
    void setWidth(const QString& str) override { AbsWidget::setWidth(str); }                       \
    void setHeight(const QString& str) override { AbsWidget::setHeight(str); }                     \
    void setSize(const QString& width, const QString& height) override                             \
    {                                                                                              \
        AbsWidget::setSize(width, height);                                                         \
    }                                                                                              \
    void setSize(int width, int height, AutoType type = pt) override                               \
    {                                                                                              \
        AbsWidget::setSize(width, height, type);                                                   \
    }                                                                                              \
    void setMinWidth(int width, AutoType type = pt) override                                       \
    {                                                                                              \
        AbsWidget::setMinWidth(width, type);                                                       \
    }                                                                                              \
    void setMinHeight(int height, AutoType type = pt) override                                     \
    {                                                                                              \
        AbsWidget::setMinHeight(height, type);                                                     \
    }                                                                                              \
    void setMinHeight(AutoSize size) override { AbsWidget::setMinHeight(size); }                   \
    void setMinWidth(AutoSize size) override { AbsWidget::setMinWidth(size); }                     \
    void setMinWidth(const QString& str) override { AbsWidget::setMinWidth(str); }                 \
    void setMinHeight(const QString& str) override { AbsWidget::setMinHeight(str); }               \
    void setMinSize(const QString& width, const QString& height) override                          \
    {                                                                                              \
        AbsWidget::setMinSize(width, height);                                                      \
    }                                                                                              \
    void setMinSize(int width, int height, AutoType type = pt) override                            \
    {                                                                                              \
        AbsWidget::setMinSize(width, height, type);                                                \
    }                                                                                              \
    void setMaxWidth(int width, AutoType type = pt) override                                       \
    {                                                                                              \
        AbsWidget::setMaxWidth(width, type);                                                       \
    }                                                                                              \
    void setMaxHeight(int height, AutoType type = pt) override                                     \
    {                                                                                              \
        AbsWidget::setMaxHeight(height, type);                                                     \
    }                                                                                              \
    void setMaxHeight(AutoSize size) override { AbsWidget::setMaxHeight(size); }                   \
    void setMaxWidth(AutoSize size) override { AbsWidget::setMaxWidth(size); }                     \
    void setMaxWidth(const QString& str) override { AbsWidget::setMaxWidth(str); }                 \
    void setMaxHeight(const QString& str) override { AbsWidget::setMaxHeight(str); }               \
    void setMaxSize(const QString& width, const QString& height) override                          \
    {                                                                                              \
        AbsWidget::setMaxSize(width, height);                                                      \
    }                                                                                              \
    void setMaxSize(int width, int height, AutoType type = pt) override                            \
    {                                                                                              \
        AbsWidget::setMaxSize(width, height, type);                                                \
    }                                                                                              \
    void resize(int w, int h) { QWidget::resize(w, h); }                                           \
    void resize(const QSize& newSize) { QWidget::resize(newSize); }                                \
    void onScreenChanged() override { AbsWidget::onScreenChanged(); }                              \
    void toggleTheme() override { AbsWidget::toggleTheme(); }                                      \
    void setStyleSheet(const QString& style) { applyStyleSheet(this, style); }                     \
    void setAcceptMousePress(bool on) { acceptMousePress = on; }                                   \
    void setAcceptMouseRelease(bool on) { acceptMouseRelease = on; }                               \
    void setAcceptMouseDoubleClick(bool on) { acceptMouseDoubleClick = on; }                       \
    void setAcceptMouseMove(bool on) { acceptMouseMove = on; }                                     \
    void setAcceptWheel(bool on) { acceptWheel = on; }                                             \
    void setAcceptKeyPress(bool on) { acceptKeyPress = on; }                                       \
    void setAcceptKeyRelease(bool on) { acceptKeyRelease = on; }                                   \
    void setAcceptFocusIn(bool on) { acceptFocusIn = on; }                                         \
    void setAcceptFocusOut(bool on) { acceptFocusOut = on; }                                       \
    void setAcceptEnter(bool on) { acceptEnter = on; }                                             \
    void setAcceptLeave(bool on) { acceptLeave = on; }                                             \
    void setAcceptContextMenu(bool on) { acceptContextMenu = on; }                                 \
    void setAcceptTablet(bool on) { acceptTablet = on; }                                           \
    void setAcceptAction(bool on) { acceptAction = on; }                                           \
    void setAcceptResize(bool on) override { AbsWidget::setAcceptResize(on); }                     \
    void setAcceptEvent(bool on) { acceptEvent = on; }                                             \
    void setAcceptMove(bool on) { acceptMove = on; }                                               \
    void setAcceptDragEnter(bool on) { acceptDragEnter = on; }                                     \
    void setAcceptDragLeave(bool on) { acceptDragLeave = on; }                                     \
    void setAcceptDrop(bool on)                                                                    \
    {                                                                                              \
        QWidget::setAcceptDrops(on);                                                               \
        acceptDrop = on;                                                                           \
    }                                                                                              \
    void setAcceptDragMove(bool on) { acceptDragMove = on; }                                       \
    void setAcceptDrops(bool on) { QWidget::setAcceptDrops(on); }                                  \
    bool setProperty(const QString& name, const QVariant& value)                                   \
    {                                                                                              \
        return QObject::setProperty(name.toUtf8().constData(), value);                             \
    }                                                                                              \
    QVariant property(const QString& name) const                                                   \
    {                                                                                              \
        return QObject::property(name.toUtf8().constData());                                       \
    }                                                                                              \
    QPoint mapToGlobal(const QPoint& p) const { return QWidget::mapToGlobal(p); }                  \
    QPoint mapFromGlobal(const QPoint& p) const { return QWidget::mapFromGlobal(p); }              \
    QPoint mapToParent(const QPoint& p) const { return QWidget::mapToParent(p); }                  \
    QPoint mapFromParent(const QPoint& p) const { return QWidget::mapFromParent(p); }              \
    QPoint mapTo(const QWidget* w, const QPoint& p) const { return mapToView(this, w, p); }        \
    QPoint mapFrom(const QWidget* w, const QPoint& p) const { return mapFromView(this, w, p); }    \
    QWidget* window() const { return ownedByProgram(QWidget::window()); }                          \
    QWidget* nativeParentWidget() const { return ownedByProgram(QWidget::nativeParentWidget()); }  \
    QWidget* parentWidget() const { return ownedByProgram(QWidget::parentWidget()); }              \
    QWidget* childAt(int x, int y) const { return ownedByProgram(QWidget::childAt(x, y)); }        \
    QWidget* childAt(const QPoint& p) const { return ownedByProgram(QWidget::childAt(p)); }        \
    QWidget* topLevelWidget() const { return ownedByProgram(QWidget::window()); }                  \
    void grabMouse() { QWidget::grabMouse(); }                                                     \
    void releaseMouse() { QWidget::releaseMouse(); }                                               \
    void grabKeyboard() { QWidget::grabKeyboard(); }                                               \
    QSize sizeHint() const override { return QtBaseClass::sizeHint(); }                            \
    void releaseKeyboard() { QWidget::releaseKeyboard(); }                                         \
    void adjustSize() { QWidget::adjustSize(); }                                                   \
    QList<QObject*> findSubViews(const QString& aName = QString(),                                 \
                                 Qt::FindChildOptions options = Qt::FindChildrenRecursively) const \
    {                                                                                              \
        return ownedByProgram(QObject::findChildren<QObject*>(aName, options));                    \
    }                                                                                              \
    QObject* findSubView(const QString& aName = QString(),                                         \
                         Qt::FindChildOptions options = Qt::FindChildrenRecursively) const         \
    {                                                                                              \
        return ownedByProgram(QObject::findChild<QObject*>(aName, options));                       \
    }                                                                                              \
    virtual void setMargins(const QString& margin)                                                 \
    {                                                                                              \
        QWidget::setContentsMargins(marginsInPixels(margin));                                      \
    }                                                                                              \
    virtual void setMargins(int margin) { QWidget::setContentsMargins(marginsInPixels(margin)); }  \
    virtual void setMargins(const QString& left, const QString& top, const QString& right,         \
                            const QString& bottom)                                                 \
    {                                                                                              \
        QWidget::setContentsMargins(marginsInPixels(left, top, right, bottom));                    \
    }                                                                                              \
    virtual void setMargins(int left, int top, int right, int bottom)                              \
    {                                                                                              \
        QWidget::setContentsMargins(marginsInPixels(left, top, right, bottom));                    \
    }                                                                                              \
    virtual void setPaddings(const QString& margin) { paddings = marginsInPixels(margin); }        \
    virtual void setPaddings(int margin) { paddings = marginsInPixels(margin); }                   \
    virtual void setPaddings(const QString& left, const QString& top, const QString& right,        \
                             const QString& bottom)                                                \
    {                                                                                              \
        paddings = marginsInPixels(left, top, right, bottom);                                      \
    }                                                                                              \
    virtual void setPaddings(int left, int top, int right, int bottom)                             \
    {                                                                                              \
        paddings = marginsInPixels(left, top, right, bottom);                                      \
    }                                                                                              \
                                                                                                   \
public:
// clang-format on

class BaseWindow : public ViewBridge<QMainWindow, BaseWindow>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(BaseWindow)
};

class _BaseButton : public ViewBridge<QPushButton, _BaseButton>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseButton)
};

class _BaseCheckBox : public ViewBridge<QCheckBox, _BaseCheckBox>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseCheckBox)
};

class _BaseComboView : public ViewBridge<QComboBox, _BaseComboView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseComboView)
    using QComboBox::view; // the list; AbsWidget::view is this object anyway
};

class _BaseDivider : public ViewBridge<QWidget, _BaseDivider>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseDivider)
};

class _BaseInput : public ViewBridge<QTextEdit, _BaseInput>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseInput)
};

class _BaseLabel : public ViewBridge<QLabel, _BaseLabel>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseLabel)
};

class _BaseLineInput : public ViewBridge<QLineEdit, _BaseLineInput>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseLineInput)
};

class _BasePlainInput : public ViewBridge<QPlainTextEdit, _BasePlainInput>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BasePlainInput)
};

class _BasePopupView : public ViewBridge<QDialog, _BasePopupView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BasePopupView)
};

class _BaseRadioButton : public ViewBridge<QRadioButton, _BaseRadioButton>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseRadioButton)
};

class _BaseSlideView : public ViewBridge<QSlider, _BaseSlideView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseSlideView)
};

class _BaseTabView : public ViewBridge<QTabWidget, _BaseTabView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseTabView)
};

class _BaseWidget : public ViewBridge<QWidget, _BaseWidget>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_BaseWidget)
};

class _DateEdit : public ViewBridge<QDateEdit, _DateEdit>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_DateEdit)
};

class _DateTimeEdit : public ViewBridge<QDateTimeEdit, _DateTimeEdit>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_DateTimeEdit)
};

class _QProgressBar : public ViewBridge<QProgressBar, _QProgressBar>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_QProgressBar)
};

class _QScrollArea : public ViewBridge<QScrollArea, _QScrollArea>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_QScrollArea)
};

class _StackedView : public ViewBridge<QStackedWidget, _StackedView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_StackedView)
};

class _TableView : public ViewBridge<QTableWidget, _TableView>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_TableView)
};

class _TextBrowser : public ViewBridge<QTextBrowser, _TextBrowser>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_TextBrowser)
};

class _TimeEdit : public ViewBridge<QTimeEdit, _TimeEdit>
{
    Q_OBJECT
    BRIMLET_VIEW_BRIDGE(_TimeEdit)
};

#undef BRIMLET_VIEW_BRIDGE
