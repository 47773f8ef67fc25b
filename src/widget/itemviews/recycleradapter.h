#pragma once

#include <QObject>
#include <QString>

class QWidget;
class RecyclerView;
class RecyclerViewHolder;

// The data source of a recycler view: the item count, new holders, and the
// filling of a holder for a position. Constructed with its view as parent.
class RecyclerAdapter : public QObject
{
    Q_OBJECT

public:
    // A RecyclerView parent adopts the adapter; any other parent leaves it
    // unknown to every view until its owner calls setAdapter.
    explicit RecyclerAdapter(QObject* parent);

    virtual int itemCount() const = 0;
    virtual int itemViewType(int position) const;
    virtual void onBind(RecyclerViewHolder* holder, int viewType, int position) = 0;
    // A new holder whose parent widget is `parent`, the view's content widget.
    virtual RecyclerViewHolder* onCreate(QWidget* parent, int viewType) = 0;
    // Keys that let the view hand an item back to the holder that showed it
    // (the adapter stores the same in the holder's key or itemId in onBind).
    virtual QString itemPath(int position) const;
    virtual int itemId(int position) const;

    RecyclerView* recyclerView() const;
    // Rebinds every visible holder of the view; nothing without a view.
    void notifyDataSetChanged();
    // The first bound holder whose dataId is `id`.
    RecyclerViewHolder* findHolder(int id) const;
    int holderCount() const;
    // The view's cell size setting in px, minus `margin` on both sides; 0
    // without a view.
    int itemWidth(int margin) const;
    int itemHeight(int margin) const;
};
