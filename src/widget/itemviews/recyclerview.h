#pragma once

#include "view/bridges.h"
#include "widget/itemviews/recycleradapter.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <functional>

class BaseLabel;
class BaseWidget;
class GradientWidget;
class QDrag;
struct RecyclerCells;
struct RecyclerLayoutInput;

// The list and grid view under every list of the program. Only the rows in
// view (plus extraRows) have holders; a holder that scrolls away is parked off
// screen and bound again later, never deleted. The hovered holder is the
// current item, which the arrow keys also move. Items can be reordered by
// dragging, dragged out to other programs and dropped in at a chosen gap.
//
// The fields are plain, as owners set some of them directly (spacing) and
// read others (dragTo in their drop callback).
class RecyclerView : public _QScrollArea
{
    Q_OBJECT

public:
    using EnterListener = std::function<void(int position)>;
    using DragOutListener = std::function<void(int position, QDrag* drag)>;
    using MoveListener = std::function<void(int from, int to)>;

    explicit RecyclerView(QWidget* parent = nullptr, int spacing = 0);
    ~RecyclerView() override;

    AutoSize itemWidth{pt, 0};
    AutoSize itemHeight{pt, 0};
    QPointer<RecyclerAdapter> adapter;
    QList<RecyclerViewHolder*> boundHolders; // ascending, consecutive positions
    QList<RecyclerViewHolder*> spareHolders; // parked at (-100000, 0)
    BaseWidget* contentWidget = nullptr;
    QSize lastSize;
    int spacing = 0; // px, between cells in both directions
    int widthMode = -1;
    bool dataChanged = false;
    bool dataAlwaysChange = false;

    // Drag state.
    bool dragActive = false;
    QPoint pressPos; // of the last press on an item; external drags start from it too
    bool moveStarted = false;
    QPoint grabOffset;
    int dragFrom = -1;
    int dragTo = -1; // insertion index last shown; kept after a drag and across presses
    RecyclerViewHolder* pressedHolder = nullptr;
    BaseLabel* dragGhost = nullptr;
    GradientWidget* dropMarker = nullptr;

    int extraRows = 0;
    int columnCount = 1;
    bool dragMoveEnabled = false;
    bool dragOutEnabled = false;
    bool dragInEnabled = false;
    bool externalDrag = false;
    bool hideScrollBar = false;
    bool clickByPressEnter = true;
    QPoint lastCursorPos;
    EnterListener enterListener;
    DragOutListener dragOutListener;
    MoveListener moveListener;
    int itemWidthPx = 0;
    int itemHeightPx = 0;

    void setAdapter(RecyclerAdapter* a) { adapter = a; }
    void setSpacing(int s) { spacing = s; }
    void setWidthMode(int mode) { widthMode = mode; }
    void setExtraRows(int rows) { extraRows = rows; }
    void setEnterListener(const EnterListener& l) { enterListener = l; }
    void setDragOutListener(const DragOutListener& l) { dragOutListener = l; }
    void setMoveListener(const MoveListener& l) { moveListener = l; }
    void setDragMoveEnabled(bool on);
    void setDragOutEnabled(bool on);
    void setDragInEnabled(bool on);

    // Rebinds every visible holder, then refreshes the hovered one.
    void notifyDataSetChanged();
    // Null outside the bound range.
    RecyclerViewHolder* holderAt(int position) const;
    // The first hovered bound holder, and its position (-1 when none).
    RecyclerViewHolder* currentHolder() const;
    int currentPosition() const;
    // Makes `position` the current item, scrolling it into view; a position
    // outside the items clears the current item.
    void setCurrentPosition(int position);
    int firstVisiblePosition();
    // The keys of the view: arrows, Tab and Enter. True when consumed.
    bool handleKey(QObject* watched, QKeyEvent* event);
    // Re-derives the hovered holder from the pointer once it has moved.
    void updateHover();

    // One step of a drag, at `pos` in view coordinates.
    void dragMoveTo(QPoint pos);
    // Places the marker and sets dragTo for the pointer's position.
    void updateDropMarker();

signals:
    void enterPressed(int index);
    void dragged(int from, int to);

public slots:
    void onValueChange(int value);
    void relayout();
    void setItemSize(AutoSize width, AutoSize height);
    void setScrollValue(int v);
    void cancelMove(bool notify = false);
    void setDataAlwaysChange(bool on) { dataAlwaysChange = on; }
    void setClickByPressEnter(bool on) { clickByPressEnter = on; }
    void setHideScrollBar(bool on);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    RecyclerLayoutInput layoutInput(int count) const;
    // Keeps the cell size and column count that a layout pass worked out.
    void adoptCells(const RecyclerCells& cells);
    void fitToCell(RecyclerViewHolder* holder) const;
    void park(RecyclerViewHolder* holder);
    RecyclerViewHolder* takeHolder(int position, const QString& path, int id);
    void bind(RecyclerViewHolder* holder, int position, QPoint origin);
    void setHovered(RecyclerViewHolder* holder, bool on);
    void markCurrent(int position);
    // Whether the keyboard's choice names a row of the list shown now.
    bool keyboardChoiceNamesARow() const;
    void refreshHover(bool force);
    void pointerEntered(RecyclerViewHolder* holder);
    // Forgets the current item and the pointer's place, so that the next
    // show starts from the pointer alone.
    void forgetCurrent();
    void updateDropMarker(QPoint viewPos);
    bool dialogShown() const;
    QPoint toView(QPoint eventPos) const { return eventPos + m_eventOrigin; }

    // The keyboard's choice of current item, kept until the pointer moves.
    int m_keyboardPosition = -1;
    // Where the content sat on the screen when the hover was last taken
    // from the pointer: a list moved under a still pointer (a window shown
    // somewhere else) has another row under it.
    QPoint m_hoverOrigin;
    // Where the receiver of the event being handled sits in the view: the
    // viewport's offset while Qt hands a viewport event to the view.
    QPoint m_eventOrigin;
};
