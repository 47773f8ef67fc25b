#include "widget/itemviews/recyclerview.h"

#include "core/style/stylesheet.h"
#include "widget/containers/basewidget.h"
#include "widget/itemviews/recyclerdrag_p.h"
#include "widget/itemviews/recyclerlayout.h"
#include "widget/style/commonstyle_p.h"
#include "widget/text/baselabel.h"
#include "widget/windows/floatwindow.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVector>
#include <QWheelEvent>
#include <QtDebug>

#include <limits>

namespace {

const QPoint kParked(-100000, 0);
constexpr int kMarkerThickness = 8;
// No pointer is ever here: a refresh that compares the pointer with it
// always reads the pointer afresh.
const QPoint kNoCursor(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());

int toPx(AutoSize size, QWidget* view)
{
    return convertUnit(size.value, size.unit, px, view);
}

// Moves each holder after index `k` that `matches` to index `k`, in turn.
template <class Match>
void pullForward(QList<RecyclerViewHolder*>& holders, int k, const Match& matches)
{
    for (int j = k + 1; j < holders.size(); ++j) {
        if (matches(holders.at(j)))
            holders.move(j, k);
    }
}

} // namespace

RecyclerView::RecyclerView(QWidget* parent, int spacing) : _QScrollArea(parent), spacing(spacing)
{
    setObjectName(QStringLiteral("RecyclerView"));
    applyStyleSheet(
        this, QStringLiteral("QWidget#RecyclerView{border: 0;background-color:transparent;}"));
    // The rule above goes with the name, which owners change; a frame left
    // by it makes the viewport shorter than the rows the owner sized the
    // view for, and the scroll bar shows over rows that all fit.
    setFrameShape(QFrame::NoFrame);
    contentWidget = new BaseWidget(this);
    QScrollArea::setWidgetResizable(true);
    QScrollArea::setWidget(contentWidget);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(QScrollArea::verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RecyclerView::onValueChange);
    useCommonStyle(this, QScrollArea::verticalScrollBar());
    QWidget* port = QScrollArea::viewport();
    port->setObjectName(QStringLiteral("qt_scrollarea_viewport"));
    port->QWidget::setStyleSheet(
        QStringLiteral("QWidget#qt_scrollarea_viewport{border: 0;background-color:transparent;}"));
    setAttribute(Qt::WA_MouseTracking);
}

RecyclerView::~RecyclerView() = default;

// ---------------------------------------------------------------------------
// Layout

RecyclerLayoutInput RecyclerView::layoutInput(int count) const
{
    auto* self = const_cast<RecyclerView*>(this);
    RecyclerLayoutInput in;
    // The scroll bar shown while the pointer is over the view takes its
    // width from the cells, which would otherwise lie under it.
    const QScrollBar* bar = QScrollArea::verticalScrollBar();
    in.width = width() - (bar->isVisibleTo(self) ? bar->width() : 0);
    in.height = height();
    in.margins = contentsMargins() + paddings;
    in.spacing = spacing;
    in.itemWidth = toPx(itemWidth, self);
    in.itemHeight = toPx(itemHeight, self);
    in.widthMode = widthMode;
    in.extraRows = extraRows;
    in.itemCount = count;
    in.scrollValue = QScrollArea::verticalScrollBar()->value();
    return in;
}

void RecyclerView::adoptCells(const RecyclerCells& cells)
{
    itemWidthPx = cells.itemWidth;
    itemHeightPx = cells.itemHeight;
    columnCount = cells.columns;
}

void RecyclerView::fitToCell(RecyclerViewHolder* holder) const
{
    if (holder->size() != QSize(itemWidthPx, itemHeightPx)) {
        holder->setFixedWidth(itemWidthPx);
        holder->setFixedHeight(itemHeightPx);
    }
}

void RecyclerView::park(RecyclerViewHolder* holder)
{
    spareHolders.append(holder);
    holder->move(kParked);
    holder->bound = false;
    // A parked holder is out of sight: it must not stay the current item,
    // nor come back hovered when it is bound to another position.
    setHovered(holder, false);
}

RecyclerViewHolder* RecyclerView::takeHolder(int position, const QString& path, int id)
{
    if (spareHolders.isEmpty()) {
        RecyclerViewHolder* holder =
            adapter->onCreate(contentWidget, adapter->itemViewType(position));
        if (holder)
            holder->installEventFilter(this);
        return holder;
    }
    int index = -1;
    if (!path.isEmpty()) {
        for (int i = 0; i < spareHolders.size() && index < 0; ++i) {
            if (spareHolders.at(i)->key == path)
                index = i;
        }
    }
    if (index < 0 && id != -1) {
        for (int i = 0; i < spareHolders.size() && index < 0; ++i) {
            if (spareHolders.at(i)->itemId == id)
                index = i;
        }
    }
    return spareHolders.takeAt(index < 0 ? 0 : index);
}

void RecyclerView::bind(RecyclerViewHolder* holder, int position, QPoint origin)
{
    fitToCell(holder);
    holder->move(origin);
    if (holder->isHidden())
        holder->show();
    holder->position = position;
    holder->bound = true;
    adapter->onBind(holder, adapter->itemViewType(position), position);
}

void RecyclerView::relayout()
{
    if (!adapter) {
        contentWidget->setFixedHeight(0);
        return;
    }
    const int count = adapter->itemCount();
    if (count <= 0) {
        while (!boundHolders.isEmpty())
            park(boundHolders.takeLast());
        contentWidget->setFixedHeight(0);
        return;
    }
    const RecyclerLayoutInput in = layoutInput(count);
    const RecyclerLayout layout = computeRecyclerLayout(in);
    if (!layout.valid)
        return;
    const RecyclerCells& cells = layout.cells;
    adoptCells(cells);
    const int first = layout.first;
    const int last = layout.last;
    const QMargins& margins = in.margins;

    while (!boundHolders.isEmpty() && boundHolders.first()->position < first)
        park(boundHolders.takeFirst());
    while (!boundHolders.isEmpty() && boundHolders.last()->position > last)
        park(boundHolders.takeLast());

    const int p0 = boundHolders.isEmpty() ? -1 : boundHolders.first()->position;
    const int p1 = boundHolders.isEmpty() ? -1 : boundHolders.last()->position;
    const bool rebindAll = dataChanged || dataAlwaysChange;

    for (int i = first; i <= last; ++i) {
        QPoint origin = recyclerCellOrigin(cells, spacing, margins, i);
        const int k = boundHolders.isEmpty() ? -1 : i - boundHolders.first()->position;
        const bool inOld = !boundHolders.isEmpty() && p0 <= i && i <= p1;
        if (!rebindAll && inOld && k >= 0 && k < boundHolders.size() &&
            boundHolders.at(k)->position == i) {
            // Keep: the holder already shows this position.
            RecyclerViewHolder* holder = boundHolders.at(k);
            if (holder->pos() != origin)
                holder->move(origin);
            fitToCell(holder);
            continue;
        }
        if (i < p0) {
            // Scrolled back: positions are added in descending order at the
            // front, so the list stays sorted.
            const int p = boundHolders.first()->position - 1;
            origin = recyclerCellOrigin(cells, spacing, margins, p);
            RecyclerViewHolder* holder = takeHolder(p, adapter->itemPath(p), adapter->itemId(p));
            if (!holder)
                break;
            bind(holder, p, origin);
            boundHolders.prepend(holder);
        } else if (i > p1) {
            RecyclerViewHolder* holder = takeHolder(i, adapter->itemPath(i), adapter->itemId(i));
            if (!holder)
                break;
            bind(holder, i, origin);
            boundHolders.append(holder);
        } else {
            // Rebind in place, preferring a later holder that already shows
            // the item.
            const QString path = adapter->itemPath(i);
            const int id = adapter->itemId(i);
            if (k < 0 || k >= boundHolders.size())
                continue;
            RecyclerViewHolder* candidate = boundHolders.at(k);
            if (candidate->key != path) {
                if (!path.isEmpty())
                    pullForward(boundHolders, k, [&path](auto* h) { return h->key == path; });
                else if (id != -1 && id != candidate->itemId)
                    pullForward(boundHolders, k, [id](auto* h) { return h->itemId == id; });
                candidate = boundHolders.at(k);
            }
            bind(candidate, i, origin);
        }
    }

    // Cleared before the content height changes: a height that clamps the
    // scroll value lays the view out again from within, and that pass has
    // nothing left to rebind.
    dataChanged = false;
    if (contentWidget->minimumHeight() != layout.contentHeight ||
        contentWidget->maximumHeight() != layout.contentHeight)
        contentWidget->setFixedHeight(layout.contentHeight);
}

void RecyclerView::notifyDataSetChanged()
{
    dataChanged = true;
    relayout();
    refreshHover(true);
}

void RecyclerView::onValueChange(int value)
{
    Q_UNUSED(value)
    relayout();
    // The drop index follows a scroll only while a drag is in progress.
    if ((dragMoveEnabled || dragInEnabled) && dragActive)
        updateDropMarker();
    // Holders moved under a still pointer.
    refreshHover(true);
}

void RecyclerView::setItemSize(AutoSize width, AutoSize height)
{
    itemWidth = width;
    itemHeight = height;
    const int step = toPx(height, this);
    QScrollArea::verticalScrollBar()->setSingleStep(step);
    QScrollArea::verticalScrollBar()->setPageStep(step);
}

void RecyclerView::setScrollValue(int v)
{
    QScrollArea::verticalScrollBar()->setValue(v);
}

void RecyclerView::setHideScrollBar(bool on)
{
    hideScrollBar = on;
    if (on)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

RecyclerViewHolder* RecyclerView::holderAt(int position) const
{
    if (boundHolders.isEmpty())
        return nullptr;
    const int first = boundHolders.first()->position;
    if (position < first || position > boundHolders.last()->position)
        return nullptr;
    const int index = position - first;
    return index < boundHolders.size() ? boundHolders.at(index) : nullptr;
}

int RecyclerView::firstVisiblePosition()
{
    const int value = QScrollArea::verticalScrollBar()->value();
    if (value == 0)
        return 0;
    const RecyclerLayoutInput in = layoutInput(adapter ? adapter->itemCount() : 0);
    const RecyclerCells cells = recyclerCells(in);
    adoptCells(cells);
    return (value + 1 - in.margins.top()) / cells.rowPitch(spacing) * cells.columns;
}

// ---------------------------------------------------------------------------
// The current item

void RecyclerView::setHovered(RecyclerViewHolder* holder, bool on)
{
    if (holder->testAttribute(Qt::WA_UnderMouse) == on)
        return;
    holder->setAttribute(Qt::WA_UnderMouse, on);
    holder->update();
}

RecyclerViewHolder* RecyclerView::currentHolder() const
{
    for (RecyclerViewHolder* holder : boundHolders) {
        if (holder->testAttribute(Qt::WA_UnderMouse))
            return holder;
    }
    return nullptr;
}

int RecyclerView::currentPosition() const
{
    RecyclerViewHolder* holder = currentHolder();
    return holder ? holder->position : -1;
}

void RecyclerView::markCurrent(int position)
{
    for (RecyclerViewHolder* holder : qAsConst(boundHolders))
        setHovered(holder, holder->position == position);
}

void RecyclerView::updateHover()
{
    refreshHover(false);
}

bool RecyclerView::keyboardChoiceNamesARow() const
{
    return m_keyboardPosition >= 0 && adapter && m_keyboardPosition < adapter->itemCount();
}

void RecyclerView::refreshHover(bool force)
{
    if (dragActive &&
        ((dragGhost && dragGhost->isVisible()) || (dropMarker && dropMarker->isVisible())))
        return;
    const QPoint global = QCursor::pos();
    const bool still = global == lastCursorPos;
    if (still && m_keyboardPosition >= 0) {
        // The keyboard's choice stands until the pointer moves, whatever
        // holder shows that position now; but a choice made in a longer
        // list names no row of this one, and then the pointer's row is.
        if (keyboardChoiceNamesARow()) {
            markCurrent(m_keyboardPosition);
            return;
        }
        force = true;
    }
    const QPoint origin = contentWidget->mapToGlobal(QPoint(0, 0));
    if (still && origin == m_hoverOrigin && !force)
        return;
    lastCursorPos = global;
    m_hoverOrigin = origin;
    m_keyboardPosition = -1;
    // Only what the user can see is hovered: bound holders in the extra rows
    // lie outside the viewport.
    QWidget* port = QScrollArea::viewport();
    const bool inside = isVisible() && port->rect().contains(port->mapFromGlobal(global));
    const QPoint point = contentWidget->mapFromGlobal(global);
    for (RecyclerViewHolder* holder : qAsConst(boundHolders))
        setHovered(holder, inside && holder->geometry().contains(point));
}

void RecyclerView::pointerEntered(RecyclerViewHolder* holder)
{
    // Qt has already marked the holder hovered. A holder shown under a still
    // pointer (while the keyboard scrolls) must not take the keyboard's
    // choice away; a pointer that moved onto it makes it the only current one.
    const QPoint global = QCursor::pos();
    if (global == lastCursorPos && keyboardChoiceNamesARow()) {
        markCurrent(m_keyboardPosition);
        return;
    }
    lastCursorPos = global;
    m_hoverOrigin = contentWidget->mapToGlobal(QPoint(0, 0));
    m_keyboardPosition = -1;
    for (RecyclerViewHolder* other : qAsConst(boundHolders))
        setHovered(other, other == holder);
}

void RecyclerView::forgetCurrent()
{
    m_keyboardPosition = -1;
    markCurrent(-1);
    lastCursorPos = kNoCursor;
}

void RecyclerView::setCurrentPosition(int position)
{
    if (boundHolders.isEmpty())
        return;
    lastCursorPos = QCursor::pos();
    const int count = adapter ? adapter->itemCount() : 0;
    if (position < 0 || position >= count) {
        m_keyboardPosition = -1;
        markCurrent(-1);
        return;
    }
    m_keyboardPosition = position;
    QScrollBar* bar = QScrollArea::verticalScrollBar();
    // The viewport, not the view: a border or padding in the view's style
    // makes it shorter, and the holder must be whole in what the user sees.
    const int viewHeight = QScrollArea::viewport()->height();
    if (position < boundHolders.first()->position || position > boundHolders.last()->position) {
        const RecyclerLayoutInput in = layoutInput(count);
        const RecyclerCells cells = recyclerCells(in);
        adoptCells(cells);
        const int row = position / cells.columns;
        const int pitch = cells.rowPitch(spacing);
        const int top = in.margins.top();
        if (position < boundHolders.first()->position)
            bar->setValue(pitch * row + top);
        else
            bar->setValue(pitch * row + itemHeightPx + top - viewHeight);
    }
    markCurrent(position);
    // Revealed even when it was current already: a key that keeps the item,
    // or an item the pointer chose half out of view, must still show it whole.
    if (RecyclerViewHolder* holder = holderAt(position)) {
        const QRect r = holder->geometry();
        if (r.y() < bar->value())
            bar->setValue(r.y());
        else if (r.bottom() >= bar->value() + viewHeight)
            bar->setValue(r.bottom() + 1 - viewHeight);
    }
}

// ---------------------------------------------------------------------------
// Keys

bool RecyclerView::dialogShown() const
{
    const auto* floatWindow = qobject_cast<const FloatWindow*>(window());
    return floatWindow && floatWindow->dialog;
}

bool RecyclerView::handleKey(QObject* watched, QKeyEvent* event)
{
    if (dialogShown()) {
        event->ignore();
        return true;
    }
    if (boundHolders.isEmpty() || !isVisible())
        return false;
    const int count = adapter ? adapter->itemCount() : 0;
    const int current = currentPosition();
    const int key = event->key();

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (current < 0)
            return true;
        QPointer<RecyclerView> guard(this);
        if (clickByPressEnter) {
            if (RecyclerViewHolder* holder = currentHolder())
                holder->performDoubleClick();
        }
        // The click may have closed the view's window.
        if (!guard)
            return true;
        emit enterPressed(current);
        if (guard && enterListener)
            enterListener(current);
        return true;
    }

    if ((key == Qt::Key_Left || key == Qt::Key_Right) && columnCount > 1) {
        // In a search field the arrows move the text cursor until it reaches
        // the edge.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            if (key == Qt::Key_Left && edit->cursorPosition() > 0)
                return false;
            if (key == Qt::Key_Right && edit->cursorPosition() < edit->text().length())
                return false;
        }
    }

    const std::optional<int> target = recyclerNavigationTarget(key, current, count, columnCount);
    if (!target)
        return false;
    event->accept();
    setCurrentPosition(*target);
    return true;
}

// ---------------------------------------------------------------------------
// Drag and drop

void RecyclerView::setDragMoveEnabled(bool on)
{
    setAttribute(Qt::WA_Hover);
    dragMoveEnabled = on;
    cancelMove(false);
}

void RecyclerView::setDragOutEnabled(bool on)
{
    setAttribute(Qt::WA_Hover);
    dragOutEnabled = on;
    cancelMove(false);
}

void RecyclerView::setDragInEnabled(bool on)
{
    setAttribute(Qt::WA_Hover);
    dragInEnabled = on;
    cancelMove(false);
    setAcceptDrops(on);
}

void RecyclerView::dragMoveTo(QPoint pos)
{
    if (!moveStarted && !recyclerDragBegins(pressPos, pos))
        return;
    moveStarted = true;
    if (!dragGhost) {
        dragGhost = new BaseLabel(this);
        dragGhost->setAttribute(Qt::WA_TransparentForMouseEvents);
        dragGhost->setFocusPolicy(Qt::NoFocus);
        auto* effect = new QGraphicsOpacityEffect(dragGhost);
        effect->setOpacity(0.618);
        dragGhost->setGraphicsEffect(effect);
        dragGhost->setFixedSize(itemWidthPx, itemHeightPx);
        dragGhost->hide();
    }
    if (!dropMarker) {
        dropMarker = new GradientWidget(this);
        dropMarker->hide();
    }
    if (dragGhost->isHidden() && pressedHolder) {
        // Pictured without its hover highlight.
        setHovered(pressedHolder, false);
        const QPixmap picture = pressedHolder->grab();
        dragGhost->setFixedSize(itemWidthPx, itemHeightPx);
        dragGhost->setPixmap(picture);
        dragGhost->show();
        dragGhost->raise();
    }
    const bool showsGaps = dragMoveEnabled || dragInEnabled;
    if (dropMarker->isHidden() && showsGaps) {
        if (columnCount == 1) {
            const int w = toPx(itemWidth, this);
            dropMarker->setFixedSize(w > 0 ? w : itemWidthPx, kMarkerThickness);
        } else {
            const int h = toPx(itemHeight, this);
            dropMarker->setFixedSize(kMarkerThickness, h > 0 ? h : itemHeightPx);
        }
        dropMarker->show();
        dropMarker->raise();
    }
    if (columnCount == 1 && !dragOutEnabled) {
        // A list without drag out slides its ghost vertically only.
        dragGhost->move(contentsMargins().left() + paddings.left(), pos.y() - grabOffset.y());
    } else {
        dragGhost->move(pos - grabOffset);
    }
    if (showsGaps)
        updateDropMarker(pos);

    if (!dragOutEnabled || !dragActive)
        return;
    // Inside the view the drag stays a reorder.
    if (showsGaps && rect().contains(pos))
        return;
    if (!dragOutListener) {
        qWarning() << "forget to setDragOutListener";
        return;
    }
    const int from = dragFrom;
    cancelMove(false);
    auto* drag = new QDrag(this);
    drag->setPixmap(dragGhost->grab());
    drag->setHotSpot(dragGhost->mapFromGlobal(QCursor::pos()));
    dragOutListener(from, drag);
    if (drag->mimeData())
        drag->exec(Qt::MoveAction);
    else
        delete drag;
}

void RecyclerView::updateDropMarker()
{
    updateDropMarker(mapFromGlobal(QCursor::pos()));
}

void RecyclerView::updateDropMarker(QPoint viewPos)
{
    if (!dropMarker)
        return;
    const QPoint origin = contentWidget->mapTo(this, QPoint(0, 0));
    RecyclerDropQuery query;
    query.point = viewPos - origin;
    query.contentOrigin = origin;
    query.columns = columnCount;
    query.spacing = spacing;
    query.visibleTop = QScrollArea::verticalScrollBar()->value();
    query.visibleHeight = QScrollArea::viewport()->height();
    query.viewWidth = width();
    query.marker = dropMarker->size();
    QVector<RecyclerDropCell> cells;
    cells.reserve(boundHolders.size());
    for (RecyclerViewHolder* holder : qAsConst(boundHolders))
        cells.append({holder->geometry(), holder->position});
    const std::optional<RecyclerDropPlace> place = recyclerDropPlace(cells, query);
    if (!place)
        return;
    dropMarker->move(place->marker);
    if (place->index)
        dragTo = *place->index;
}

void RecyclerView::cancelMove(bool notify)
{
    const int from = dragFrom;
    const int to = dragTo;
    moveStarted = false;
    externalDrag = false;
    dragActive = false;
    pressedHolder = nullptr;
    // dragTo stays: a drop that points at no gap goes where the last one
    // did.
    if (dragGhost && dragGhost->isVisible()) {
        dragGhost->hide();
        const int count = adapter ? adapter->itemCount() : 0;
        if (dragMoveEnabled && notify && recyclerMoveCommits(from, to, count)) {
            QPointer<RecyclerView> guard(this);
            emit dragged(from, to);
            if (guard && moveListener)
                moveListener(from, to);
            if (!guard)
                return;
        }
    }
    if (dropMarker && dropMarker->isVisible())
        dropMarker->hide();
}

// ---------------------------------------------------------------------------
// Events

bool RecyclerView::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if ((dragMoveEnabled || dragOutEnabled || dragInEnabled) &&
        (type == QEvent::HoverMove || type == QEvent::DragMove)) {
        if (dragActive && (pressedHolder || externalDrag)) {
            const QPoint pos = type == QEvent::HoverMove ? static_cast<QHoverEvent*>(e)->pos()
                                                         : static_cast<QDragMoveEvent*>(e)->pos();
            dragMoveTo(pos);
            e->accept();
            return true;
        }
        updateHover();
    }
    if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::Paint)
        updateHover();
    // What the keyboard and the pointer chose ends with the show: the next
    // one starts from where the pointer is then.
    if (type == QEvent::Hide)
        forgetCurrent();
    if (type == QEvent::KeyPress && handleKey(this, static_cast<QKeyEvent*>(e)))
        return true;
    return _QScrollArea::event(e);
}

bool RecyclerView::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter) {
        auto* holder = qobject_cast<RecyclerViewHolder*>(watched);
        if (holder && holder->bound)
            pointerEntered(holder);
    }
    if (!boundHolders.isEmpty() && e->type() == QEvent::KeyPress &&
        handleKey(watched, static_cast<QKeyEvent*>(e)))
        return true;
    return QScrollArea::eventFilter(watched, e);
}

bool RecyclerView::viewportEvent(QEvent* e)
{
    // Qt hands the viewport's mouse and drag events to the view's handlers
    // with viewport positions.
    QScopedValueRollback<QPoint> origin(m_eventOrigin, QScrollArea::viewport()->pos());
    // The viewport narrows and widens as the scroll bar comes and goes,
    // while the view keeps its size.
    if (e->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(e)->oldSize().width() != QScrollArea::viewport()->width()) {
        relayout();
        refreshHover(true);
    }
    return _QScrollArea::viewportEvent(e);
}

void RecyclerView::mousePressEvent(QMouseEvent* e)
{
    if ((dragMoveEnabled || dragOutEnabled) && e->button() == Qt::LeftButton) {
        pressedHolder = currentHolder();
        if (pressedHolder) {
            e->accept();
            // dragTo stays: a drop that points at no gap still goes where
            // the last marker showed.
            dragFrom = pressedHolder->position;
            moveStarted = false;
            dragActive = true;
            pressPos = toView(e->pos());
            grabOffset = pressedHolder->mapFromGlobal(e->globalPos());
            return;
        }
    }
    _QScrollArea::mousePressEvent(e);
}

void RecyclerView::mouseReleaseEvent(QMouseEvent* e)
{
    QPointer<RecyclerView> guard(this);
    cancelMove(e->button() == Qt::LeftButton);
    if (guard)
        _QScrollArea::mouseReleaseEvent(e);
}

void RecyclerView::wheelEvent(QWheelEvent* e)
{
    _QScrollArea::wheelEvent(e);
    // The wheel is the pointer's: after it, the item under the pointer is
    // the current one, not the keyboard's earlier choice.
    m_keyboardPosition = -1;
    refreshHover(true);
}

void RecyclerView::enterEvent(QEvent* e)
{
    if (!hideScrollBar)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _QScrollArea::enterEvent(e);
}

void RecyclerView::leaveEvent(QEvent* e)
{
    if (!hideScrollBar)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPointer<RecyclerView> guard(this);
    cancelMove(dragActive);
    if (guard)
        _QScrollArea::leaveEvent(e);
}

void RecyclerView::resizeEvent(QResizeEvent* e)
{
    if (size() != lastSize) {
        lastSize = size();
        relayout();
        refreshHover(true);
    }
    _QScrollArea::resizeEvent(e);
}

void RecyclerView::dragEnterEvent(QDragEnterEvent* e)
{
    _QScrollArea::dragEnterEvent(e);
    if (e->isAccepted()) {
        // Its marker shows once the pointer is as far from the last press as
        // a drag of the view's own items must go.
        externalDrag = true;
        dragActive = true;
    }
}

void RecyclerView::dragMoveEvent(QDragMoveEvent* e)
{
    if (dragMoveEnabled || dragInEnabled) {
        dragMoveTo(toView(e->pos()));
        e->acceptProposedAction();
    }
    _QScrollArea::dragMoveEvent(e);
}

void RecyclerView::dragLeaveEvent(QDragLeaveEvent* e)
{
    _QScrollArea::dragLeaveEvent(e);
    cancelMove(false);
}

void RecyclerView::dropEvent(QDropEvent* e)
{
    // The owner's drop callback reads dragTo before the reset.
    _QScrollArea::dropEvent(e);
    cancelMove(false);
}
