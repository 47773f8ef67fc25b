#include "widget/recyclerviewholder.h"

RecyclerViewHolder::RecyclerViewHolder(QWidget* parent) : BaseWidget(parent)
{
    setObjectName(QStringLiteral("RecyclerViewHolder"));
}
