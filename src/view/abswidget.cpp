#include "view/abswidget.h"

#include "core/data/globals.h"
#include "view/clickstate.h"
#include "view/viewbridge.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// A click callback that turns a plain function into a handler for clicks of
// one button (Qt::NoButton: any) that meet the three conditions.
struct ClickFilter
{
    bool allowMove;
    bool requireDoubleClick;
    bool requireNear;
    std::function<bool()> fn;
    Qt::MouseButton button;

    bool operator()(QMouseEvent* event, bool moved) const
    {
        if (!allowMove && moved)
            return false;
        if (requireDoubleClick && !isDoubleClick)
            return false;
        if (requireNear && clickDistance2 >= maxClickDistance2)
            return false;
        if (button != Qt::NoButton && event->button() != button)
            return false;
        return fn();
    }
};

// Types of the view slots, known by name to scripts and queued calls.
bool registerViewTypes()
{
    qRegisterMetaType<AutoType>("AutoType");
    qRegisterMetaType<AutoSize>("AutoSize");
    qRegisterMetaType<QMargins>("QMargins");
    qRegisterMetaType<QWidget*>("QWidget*");
    qRegisterMetaType<Qt::FindChildOptions>("Qt::FindChildOptions");
    QMetaType::registerConverter<int, Qt::FindChildOptions>(
        [](int options) { return Qt::FindChildOptions(options); });
    // mapTo and mapFrom take a const view; a script hands over its view object.
    qRegisterMetaType<const QWidget*>("const QWidget*");
    QMetaType::registerConverter<QObject*, const QWidget*>(
        [](QObject* object) -> const QWidget* { return qobject_cast<QWidget*>(object); });
    return true;
}

} // namespace

AbsWidget::AbsWidget(QWidget* view) : view(view)
{
    static const bool typesRegistered = registerViewTypes();
    Q_UNUSED(typesRegistered)
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->setAttribute(Qt::WA_StyledBackground, true);
    view->setAttribute(Qt::WA_DeleteOnClose, true);
}

AbsWidget::~AbsWidget() = default;

bool AbsWidget::sendCustomerEvent(CustomerEvent*)
{
    return true;
}

void AbsWidget::applySizes()
{
    // Minimum and maximum come after the fixed size, so they replace that
    // bound of a fixed width or height.
    const struct
    {
        const AutoSize& size;
        void (QWidget::*apply)(int);
    } limits[] = {
        {autoWidth, &QWidget::setFixedWidth},      {autoHeight, &QWidget::setFixedHeight},
        {autoMinWidth, &QWidget::setMinimumWidth}, {autoMinHeight, &QWidget::setMinimumHeight},
        {autoMaxWidth, &QWidget::setMaximumWidth}, {autoMaxHeight, &QWidget::setMaximumHeight},
    };
    for (const auto& limit : limits) {
        const int pixels = sizeInPixels(limit.size, view);
        if (pixels >= 0)
            (view->*limit.apply)(pixels);
    }
}

void AbsWidget::onScreenChanged()
{
    if (rescaleFont && view && view->font().pointSize() != -1 && !view->styleSheet().isEmpty()) {
        // Setting another sheet and then the old one again makes Qt re-polish
        // the view and resolve its point-size font for the new DPI.
        const QString sheet = view->styleSheet();
        view->setStyleSheet(QStringLiteral("font-size: %1pt").arg(view->font().pointSize() + 1));
        view->setStyleSheet(sheet);
    }
    applySizes();
    if (rescaleHook)
        applyScale();
}

void AbsWidget::processEvent(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        onScreenChanged();
    if (event->type() == QEvent::Paint && styledDark != darkTheme) {
        styledDark = darkTheme;
        toggleTheme();
    }
    if (eventCallback)
        eventCallback(event);
}

void AbsWidget::processDragEnter(QDragEnterEvent* event)
{
    if (dragEnterCallback)
        dragEnterCallback(event);
    if (acceptDrop)
        event->acceptProposedAction();
}

void AbsWidget::processMousePress(QMouseEvent* event)
{
    if (mousePressCallback)
        mousePressCallback(event);
    if (clickCallback)
        pressPositions[int(event->button())] = event->globalPos();
}

void AbsWidget::processMouseRelease(QMouseEvent* event)
{
    if (mouseReleaseCallback)
        mouseReleaseCallback(event);
    if (!clickCallback || !view->rect().contains(event->pos()))
        return;
    const auto press = pressPositions.constFind(int(event->button()));
    if (press == pressPositions.constEnd())
        return;
    const QPoint delta = event->globalPos() - *press;

    // The same release seen again (a parent after its child ignored it)
    // keeps the answer given the first time.
    const qint64 timestamp = event->timestamp();
    if (timestamp != lastReleaseTimestamp) {
        isDoubleClick = int(event->button()) == lastReleaseButton &&
                        isWithinDoubleClickInterval(timestamp, lastReleaseTimestamp,
                                                    QApplication::doubleClickInterval());
        lastReleaseTimestamp = timestamp;
    }
    lastReleaseButton = event->button();
    clickDistance2 = delta.x() * delta.x() + delta.y() * delta.y();

    // Copied: the callback may replace itself. A callback that closes its
    // view leaves the deletion to Qt, so `this` stays valid here.
    const ClickCallback callback = clickCallback;
    if (callback(event, !delta.isNull()))
        pressPositions.remove(int(event->button()));
}

void AbsWidget::setRightClickHandler(const std::function<bool()>& fn, bool requireNear,
                                     bool allowMove, bool requireDoubleClick)
{
    clickCallback = ClickFilter{allowMove, requireDoubleClick, requireNear, fn, Qt::RightButton};
}

void AbsWidget::setLeftClickHandler(const std::function<bool()>& fn, bool requireNear,
                                    bool allowMove, bool requireDoubleClick)
{
    clickCallback = ClickFilter{allowMove, requireDoubleClick, requireNear, fn, Qt::LeftButton};
}

void AbsWidget::setClickHandler(const std::function<bool()>& fn, bool requireNear, bool allowMove,
                                bool requireDoubleClick)
{
    clickCallback = ClickFilter{allowMove, requireDoubleClick, requireNear, fn, Qt::NoButton};
}

void AbsWidget::setClickCallback(const ClickCallback& callback)
{
    clickCallback = callback;
}

void AbsWidget::performDoubleClick()
{
    if (!clickCallback)
        return;
    // Type 204 rather than a real double click, so a callback can tell this
    // activation from the user's.
    QMouseEvent event(QEvent::Type(204), QPointF(0, 0), QPointF(QCursor::pos()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    isDoubleClick = true;
    clickDistance2 = 0;
    // Copied: the callback may replace itself.
    const ClickCallback callback = clickCallback;
    callback(&event, false);
}
