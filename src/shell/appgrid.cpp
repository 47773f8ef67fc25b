#include "shell/appgrid.h"

#include "core/data/globals.h"
#include "core/style/units.h"
#include "match/matchers.h"
#include "view/clickstate.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appwindow.h"

#include <QMouseEvent>

namespace {

const QString matchColor = QStringLiteral("#43ae3c");

} // namespace

AppViewHolder::AppViewHolder(QWidget* parent)
    : RecyclerViewHolder(parent), iconLabel(new BaseLabel(this)), nameLabel(new BaseLabel(this)),
      descLabel(new BaseLabel(this))
{
    setStyleSheet(QStringLiteral("QWidget#id:hover{background:#33888888;border-radius:4px}"));
    auto* row = new HLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->QBoxLayout::setSpacing(0);

    iconLabel->setWidth(48, pt);
    iconLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(iconLabel);

    auto* texts = new VLayout;
    // Room for the name and two lines of description in a 48 pt tile.
    texts->setContentsMargins(0, convertUnit(4, pt, px, this), 0, 0);
    texts->QBoxLayout::setSpacing(0);
    nameLabel->setStyleSheet(QStringLiteral("font-weight:bold"));
    nameLabel->setTextFormat(Qt::RichText);
    descLabel->setStyleSheet(QStringLiteral("color:#808080;"));
    descLabel->setTextFormat(Qt::RichText);
    descLabel->setWordWrap(true);
    descLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nameLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    descLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(nameLabel);
    texts->addWidget(descLabel, 1);
    row->addLayout(texts, 1);
}

void AppViewHolder::showRecord(const AppInfo& info, const QString& query)
{
    // Names come from the service: always escaped, never markup.
    nameLabel->setText(highlightMatch(info.name, query, false, matchColor));
    descLabel->setText(highlightMatch(info.desc, query, false, matchColor));
}

void AppViewHolder::setIcon(const QPixmap& icon)
{
    iconLabel->setPixmap(icon);
}

AppViewAdaptor::AppViewAdaptor(RecyclerView* grid) : RecyclerAdapter(grid)
{
    setObjectName(QStringLiteral("AppViewAdaptor"));
}

void AppViewAdaptor::showAll(const AppSnapshot& apps)
{
    m_apps = apps ? apps : std::make_shared<const AppRecords>();
    m_positions.clear();
    m_all = true;
}

void AppViewAdaptor::showSome(const AppSnapshot& apps, const QVector<int>& positions)
{
    m_apps = apps ? apps : std::make_shared<const AppRecords>();
    m_positions = positions;
    m_all = false;
}

const AppInfo* AppViewAdaptor::record(int position) const
{
    if (position < 0 || position >= itemCount())
        return nullptr;
    const int index = m_all ? position : m_positions.at(position);
    return index >= 0 && index < m_apps->size() ? &m_apps->at(index) : nullptr;
}

int AppViewAdaptor::itemCount() const
{
    return m_all ? m_apps->size() : m_positions.size();
}

int AppViewAdaptor::iconPx() const
{
    return convertUnit(36, pt, px, recyclerView());
}

void AppViewAdaptor::onBind(RecyclerViewHolder* holder, int, int position)
{
    const AppInfo* info = record(position);
    auto* tile = qobject_cast<AppViewHolder*>(holder);
    if (!info || !tile)
        return;
    tile->dataId = info->id;
    tile->showRecord(*info, query);
    maxDownloadIconCount = qMax(maxDownloadIconCount, holderCount());
    tile->setIcon(AppWindow::getIcon(info, iconPx()));
}

RecyclerViewHolder* AppViewAdaptor::onCreate(QWidget* parent, int)
{
    auto* tile = new AppViewHolder(parent);
    tile->setClickCallback([this, tile](QMouseEvent* event, bool) {
        // A press and release far apart is a drag, not a click.
        if (clickDistance2 >= maxClickDistance2)
            return false;
        const AppInfo* info = record(tile->position);
        if (!info || !tileClicked)
            return false;
        // A copy: the click may start a tool whose start changes the grid.
        const AppInfo clicked = *info;
        tileClicked(clicked, event);
        return true;
    });
    return tile;
}
