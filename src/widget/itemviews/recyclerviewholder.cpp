#include "widget/itemviews/recyclerviewholder.h"

RecyclerViewHolder::RecyclerViewHolder(QWidget* parent) : BaseWidget(parent)
{
    setObjectName(QStringLiteral("RecyclerViewHolder"));
}
