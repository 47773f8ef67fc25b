#include "widget/itemviews/recycleradapter.h"

#include "core/style/units.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/itemviews/recyclerviewholder.h"

#include <QtDebug>

RecyclerAdapter::RecyclerAdapter(QObject* parent) : QObject(parent)
{
    if (auto* view = qobject_cast<RecyclerView*>(parent))
        view->adapter = this;
    else
        qWarning() << "consider set RecyclerAdapter parent for RecyclerView";
}

int RecyclerAdapter::itemViewType(int position) const
{
    Q_UNUSED(position)
    return 0;
}

QString RecyclerAdapter::itemPath(int position) const
{
    Q_UNUSED(position)
    return {};
}

int RecyclerAdapter::itemId(int position) const
{
    Q_UNUSED(position)
    return -1;
}

RecyclerView* RecyclerAdapter::recyclerView() const
{
    return qobject_cast<RecyclerView*>(parent());
}

void RecyclerAdapter::notifyDataSetChanged()
{
    if (RecyclerView* view = recyclerView())
        view->notifyDataSetChanged();
}

RecyclerViewHolder* RecyclerAdapter::findHolder(int id) const
{
    if (RecyclerView* view = recyclerView()) {
        for (RecyclerViewHolder* holder : qAsConst(view->boundHolders)) {
            if (holder->dataId == id)
                return holder;
        }
    }
    return nullptr;
}

int RecyclerAdapter::holderCount() const
{
    RecyclerView* view = recyclerView();
    return view ? view->boundHolders.size() : 0;
}

int RecyclerAdapter::itemWidth(int margin) const
{
    RecyclerView* view = recyclerView();
    if (!view)
        return 0;
    return convertUnit(view->itemWidth.value, view->itemWidth.unit, px, view) - 2 * margin;
}

int RecyclerAdapter::itemHeight(int margin) const
{
    RecyclerView* view = recyclerView();
    if (!view)
        return 0;
    return convertUnit(view->itemHeight.value, view->itemHeight.unit, px, view) - 2 * margin;
}
