#include "search/window/resultrows.h"

#include "catalog/shelllink.h"
#include "core/data/codec.h"
#include "core/data/filenames.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "script/objects/viewhelper.h"
#include "search/run/searchmatch.h"
#include "search/window/calcwebitems_p.h"
#include "search/window/favorites_p.h"
#include "search/window/quicksearchwindow.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/display/toaster.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appwindow.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

const QString highlightColor = QStringLiteral("#43ae3c");

QString markSpan(const char* symbol)
{
    return QStringLiteral("<span style='color:#ff9500'>%1</span>").arg(::tr(symbol));
}

} // namespace

QPixmap placeholderPixmap(int size)
{
    return SVG(QStringLiteral(":res/svg/img.svg")).pixmap(size);
}

SearchResultViewHolder::SearchResultViewHolder(QWidget* parent, Shape shape)
    : RecyclerViewHolder(parent)
{
    setObjectName(QStringLiteral("RecyclerViewHolder"));
    setStyleSheet(QStringLiteral("QWidget#id:hover{background:#33888888;border-radius:4px}"));
    iconLabel = new BaseLabel(this);
    iconLabel->setAlignment(Qt::AlignCenter);
    titleLabel = new BaseLabel(this);
    titleLabel->setWordWrap(false);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (shape == Tile) {
        auto* frame = new FrameLayout(this);
        frame->setSpacing(0);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(iconLabel, Qt::AlignCenter);
        frame->addWidget(titleLabel, Qt::AlignHCenter | Qt::AlignBottom);
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setStyleSheet(
            QStringLiteral("QWidget#id{text-align:center;margin:0 4px;font-size:6.5pt;"
                           "background: #80000000;border-radius:2px;color:#eeeeee}"));
        titleLabel->hide();
        return;
    }
    auto* row = new HLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 16, 0);
    iconLabel->setWidth(36, pt);
    row->addWidget(iconLabel, 0, Qt::AlignCenter);
    auto* lines = new VLayout;
    lines->setContentsMargins(0, 0, 16, 0);
    lines->setSpacing(0);
    lines->addStretch();
    titleLabel->setTextFormat(Qt::RichText);
    titleLabel->setStyleSheet(QStringLiteral("font-weight:bold"));
    lines->addWidget(titleLabel);
    pathLabel = new BaseLabel(this);
    pathLabel->setWordWrap(false);
    pathLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    pathLabel->setTextFormat(Qt::RichText);
    pathLabel->setStyleSheet(QStringLiteral("color:#808080;"));
    lines->addWidget(pathLabel);
    lines->addStretch();
    row->addLayout(lines, 1);
    hintLabel = new BaseLabel(this);
    hintLabel->setStyleSheet(QStringLiteral("color:#43ae3c;font-weight:bold;font-size:12pt"));
    row->addWidget(hintLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QString resultHint(int position, int firstVisible)
{
    const int relative = position - firstVisible;
    if (firstVisible < 0 || relative < 0 || relative > 9)
        return QString();
    return QStringLiteral("#%1").arg((relative + 1) % 10);
}

QString resultTitle(const LauncherBean& result, const QString& query)
{
    QString title;
    if (result.type == LauncherBean::Special)
        return result.name.toHtmlEscaped();
    const QString name = result.type == LauncherBean::Tool ? result.name : result.displayName();
    title = highlightQuery(name, query, false, highlightColor);
    switch (result.source) {
    case 0:
        title += markSpan("symbol_like");
        break;
    case 1:
    case 2:
        title += markSpan("symbol_normal");
        break;
    default:
        break;
    }
    return title;
}

SearchResultAdaptor::SearchResultAdaptor(QuickSearchWindow* window, QObject* parent)
    : RecyclerAdapter(parent), m_window(window)
{
    setObjectName(QStringLiteral("AppViewAdaptor"));
    connect(appNotifier(), &AppNotifier::appIconReady, this,
            [this](const AppInfo* info) { refreshToolIcon(info->id); });
}

void SearchResultAdaptor::setResults(const SearchResults& results)
{
    m_results = results;
    m_sources.clear();
}

LauncherBean SearchResultAdaptor::resultAt(int position) const
{
    if (position < 0 || position >= m_results.count())
        return LauncherBean();
    LauncherBean result = m_results.at(position);
    const auto changed = m_sources.constFind(result.path);
    if (changed != m_sources.constEnd())
        result.source = *changed;
    return result;
}

void SearchResultAdaptor::setSource(const QString& path, int source)
{
    m_sources.insert(path, source);
}

RecyclerViewHolder* SearchResultAdaptor::onCreate(QWidget* parent, int)
{
    auto* holder = new SearchResultViewHolder(parent, SearchResultViewHolder::Row);
    holder->setClickCallback(
        [this, holder](QMouseEvent* event, bool) { return showResultMenu(holder, event); });
    return holder;
}

void SearchResultAdaptor::onBind(RecyclerViewHolder* base, int, int position)
{
    auto* holder = static_cast<SearchResultViewHolder*>(base);
    LauncherBean result = resultAt(position);
    result.resolve();
    const int iconSize = itemHeight(0) - 16;
    RecyclerView* view = recyclerView();
    holder->hintLabel->setText(
        resultHint(holder->position, view ? view->firstVisiblePosition() : -1));

    if (result.type == LauncherBean::Tool) {
        holder->dataId = result.appId;
        QString desc;
        if (const auto* record = dynamic_cast<const ToolRecord*>(result.record.get()))
            desc = record->tool.desc;
        holder->titleLabel->setText(resultTitle(result, m_query));
        holder->pathLabel->setText(m_query.isEmpty()
                                       ? desc.toHtmlEscaped()
                                       : highlightQuery(desc, m_query, false, highlightColor));
        holder->key.clear();
        if (view && maxDownloadIconCount < view->boundHolders.size())
            maxDownloadIconCount = view->boundHolders.size();
        holder->iconLabel->setPixmap(result.pixmap(iconSize));
        return;
    }
    holder->dataId = -1;
    if (result.type == LauncherBean::Special) {
        holder->key = QStringLiteral(".");
        holder->titleLabel->setText(resultTitle(result, m_query));
        // The engine's line is markup of our own; the words in it are not.
        holder->pathLabel->setText(result.path);
        holder->iconLabel->setPixmap(result.pixmap(iconSize));
        return;
    }
    holder->titleLabel->setText(resultTitle(result, m_query));
    const QString shownPath = displayFileName(result.path).toHtmlEscaped();
    holder->pathLabel->setText(shownPath);
    if (holder->key == result.path)
        return;
    // File icons ask the desktop: only for a row that stayed a while.
    holder->iconLabel->setPixmap(placeholderPixmap(iconSize));
    holder->key.clear();
    const QPointer<SearchResultViewHolder> guard(holder);
    QTimer::singleShot(360, this, [guard, result, shownPath, iconSize] {
        if (!guard || !guard->bound || guard->pathLabel->text() != shownPath ||
            guard->key == result.path)
            return;
        guard->key = result.path;
        guard->iconLabel->setPixmap(result.pixmap(iconSize));
    });
}

void SearchResultAdaptor::refreshToolIcon(int appId)
{
    RecyclerViewHolder* found = findHolder(appId);
    auto* holder = qobject_cast<SearchResultViewHolder*>(found);
    if (!holder)
        return;
    holder->iconLabel->setPixmap(AppWindow::getIcon(appInfoById(appId), itemHeight(0) - 16));
}

bool SearchResultAdaptor::showResultMenu(SearchResultViewHolder* holder, QMouseEvent* event)
{
    if (clickDistance2 >= maxClickDistance2)
        return false;
    const int position = holder->position;
    if (position < 0 || position >= itemCount())
        return false;
    if (event->button() == Qt::LeftButton) {
        openResult(position);
        return true;
    }
    if (event->button() != Qt::RightButton)
        return false;
    LauncherBean result = resultAt(position);
    if (result.type == LauncherBean::Special) {
        const auto* item = dynamic_cast<const SpecialItem*>(result.record.get());
        if (item && item->contextMenu)
            item->contextMenu(holder, result);
        return true;
    }
    showRowMenu(holder, position);
    return true;
}

void SearchResultAdaptor::openResult(int position)
{
    LauncherBean result = resultAt(position);
    QPointer<QuickSearchWindow> window(m_window);
    openLauncherItem(result, m_window, nullptr);
    if (window)
        window->hide();
}

void SearchResultAdaptor::showRowMenu(SearchResultViewHolder* holder, int position)
{
    LauncherBean result = resultAt(position);
    result.resolve();
    auto* menu = new AppMenu(holder);
    QuickSearchWindow* window = m_window;
    const bool hasPath = !result.path.isEmpty();
    const bool isFile = result.type == LauncherBean::File;
    if (hasPath) {
        connect(menu->addAction(::tr("Open")), &QAction::triggered, this,
                [this, position] { openResult(position); });
    }
    if (result.type == LauncherBean::Tool && result.appId > firstDownloadedAppId) {
        const int id = result.appId;
        connect(menu->addAction(::tr("Open New Window")), &QAction::triggered, window,
                [window, id] { startAppById(window, id, LaunchFromView, true); });
    }
    if (isFile) {
        connect(menu->addAction(::tr("Open Path")), &QAction::triggered, window, [window, result] {
            openLauncherItemFolder(result, window, nullptr);
            window->hide();
        });
        connect(menu->addAction(::tr("Copy Path")), &QAction::triggered, window, [window, result] {
            ViewHelper::copy(result.path);
            Toaster::make(::tr("Copied"), window, 1500);
        });
    }
    if (hasPath) {
        if (!window->favoriteAdaptor->containsPath(result.path)) {
            connect(menu->addAction(::tr("Add To Favorite")), &QAction::triggered, window,
                    [window, result] { window->addFavorite(result); });
        } else {
            connect(menu->addAction(::tr("Remove From Favorite")), &QAction::triggered, window,
                    [window, result] { window->removeFavorite(result); });
        }
    }
    menu->show(true, true);
}

void SearchResultAdaptor::dragOutResult(int position, QDrag* drag)
{
    LauncherBean result = resultAt(position);
    result.resolve();
    QMimeData* mime = launcherDragMimeData(result);
    if (!mime)
        return;
    drag->setMimeData(mime);
    const int size = convertUnit(36, pt, px, m_window);
    drag->setPixmap(result.pixmap(size));
    const int hot = convertUnit(18, pt, px, m_window);
    drag->setHotSpot(QPoint(hot, hot));
}
