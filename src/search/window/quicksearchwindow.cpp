#include "search/window/quicksearchwindow.h"

#include "catalog/startupprompt.h"
#include "core/data/apptime.h"
#include "core/data/keyboardwindows.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/screens.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "platform/windowlayer.h"
#include "search/run/searchengine.h"
#include "search/window/calcwebitems_p.h"
#include "search/window/favorites_p.h"
#include "search/window/resultrows.h"
#include "widget/containers/basewidget.h"
#include "widget/display/divider.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

// A window shown this recently keeps itself against the events of its own
// appearance (a deactivation, a window manager's move).
constexpr qint64 showGuardMs = 100;
// The clipboard history and the quick search hand the keyboard over within
// this time.
constexpr qint64 handOverMs = 30;

QuickSearchWindow* theWindow = nullptr;

AppInfo quickSearchInfo()
{
    AppInfo info;
    if (const AppInfo* known = appInfoById(QuickSearchWindow::appId))
        info = *known;
    info.id = QuickSearchWindow::appId;
    return info;
}

BaseLabel* iconButton(QWidget* parent, const QString& svg, const QString& color, const QString& tip)
{
    auto* label = new BaseLabel(parent);
    label->setSize(24, 24, pt);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(SVG(svg).pixmap(convertUnit(16, pt, px, parent), color));
    if (!tip.isEmpty()) {
        label->setToolTip(tip);
        label->setStyleSheet(
            QStringLiteral("QWidget#id:hover{background:#30888888;border-radius:8px}"));
    }
    return label;
}

} // namespace

QuickSearchWindow* quickSearch()
{
    return theWindow;
}

QuickSearchWindow::QuickSearchWindow() : FloatWindow(quickSearchInfo(), nullptr, 8, 12)
{
    setObjectName(QStringLiteral("QuickSearchWindow"));
    theWindow = this;
    quickSearchWindow.window = this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    const QRect last = getLastRect();
    if (!last.isNull()) {
        move(last.topLeft());
        setGeometry(last);
    }

    buildLayout();
    queryLine->installEventFilter(resultView);
    queryLine->installEventFilter(favoriteView);
    queryLine->installEventFilter(this);
    connect(queryLine, &QLineEdit::textChanged, this, &QuickSearchWindow::searchTextChanged);

    m_engine = new SearchEngine(this);
    m_engine->loadSettings(config);
    m_engine->setSpecialResults(&buildSpecialResults);
    // Copied on the GUI thread when a search is scheduled.
    m_engine->setFavoritesSource([this] { return favoriteAdaptor->favorites; });
    connect(m_engine, &SearchEngine::resultsReady, this, &QuickSearchWindow::showResults);
    m_engine->start();
    loadFavorites();

    favoriteView->setMoveListener([this](int from, int to) { moveFavorite(from, to); });
    favoriteView->setRightClickHandler([this] { return showFavoriteAreaMenu(); }, true, true,
                                       false);
    resultView->setDragOutListener(
        [this](int position, QDrag* drag) { resultAdaptor->dragOutResult(position, drag); });

    fitToResults(true);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &QuickSearchWindow::onApplicationStateChanged);
    platform::setStayOnTop(this);
    setResizeable(false);
    setWidth(480, pt);
    resize(convertUnit(480, pt, px, this), height());
}

QuickSearchWindow::~QuickSearchWindow()
{
    if (theWindow == this)
        theWindow = nullptr;
}

void QuickSearchWindow::buildLayout()
{
    QWidget* root = rootWidget();
    auto* rootLayout = new VLayout(root);
    rootLayout->setSpacing(0);
    rootLayout->setContentsMargins(0, 0, 0, 0);

    topBar = new BaseWidget(root);
    topBar->setHeight(36, pt);
    auto* bar = new HLayout(topBar);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(0);
    bar->addWidget(iconButton(topBar, QStringLiteral(":res/svg/search.svg"), QString(), QString()),
                   0, Qt::AlignVCenter);
    queryLine = new BaseLineInput(topBar);
    queryLine->setObjectName(QStringLiteral("queryLine"));
    queryLine->setMaxLength(2048);
    queryLine->setPlaceholderText(::tr("Search"));
    queryLine->setStyleSheet(
        QStringLiteral("QWidget#id{background:transparent;padding:0px;font-size:12pt;border:0}"));
    bar->addWidget(queryLine, 1, Qt::AlignVCenter);
    countLabel = new BaseLabel(topBar);
    countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countLabel->setStyleSheet(QStringLiteral("color:#888888;padding:0 8px;font-size:12pt"));
    bar->addWidget(countLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_favoriteIcon = iconButton(topBar, QStringLiteral(":res/svg/favorite.svg"),
                                QStringLiteral("#ff9500"), ::tr("Favorite"));
    m_favoriteIcon->setLeftClickHandler([this] {
        queryLine->clear();
        return true;
    });
    bar->addWidget(m_favoriteIcon, 0, Qt::AlignVCenter);
    m_settingsIcon =
        iconButton(topBar, QStringLiteral(":res/svg/settings.svg"), QString(), ::tr("Settings"));
    m_settingsIcon->setLeftClickHandler([this] {
        // Later: the page blocks, and the click's own handling must end first.
        QTimer::singleShot(0, this, &QuickSearchWindow::showSearchSettings);
        return true;
    });
    bar->addWidget(m_settingsIcon, 0, Qt::AlignVCenter);
    rootLayout->addWidget(topBar);

    auto* content = new VLayout;
    content->setContentsMargins(0, 0, 0, 16);
    content->setSpacing(0);
    divider = new Divider(root, QStringLiteral("#80a0a0a0"));
    divider->setContentsMargins(16, 0, 16, 0);
    divider->setHeight(1, pt);
    content->addWidget(divider);

    favoriteView = new RecyclerView(root, 0);
    favoriteView->setObjectName(QStringLiteral("favoriteView"));
    favoriteView->setItemSize(AutoSize{pt, rowHeightPt}, AutoSize{pt, rowHeightPt});
    favoriteView->setAttribute(Qt::WA_Hover);
    favoriteView->setDragMoveEnabled(true);
    favoriteView->setExtraRows(6);
    favoriteView->setHeight(108, pt);
    favoriteAdaptor = new FavoriteViewAdaptor(this, favoriteView);
    content->addWidget(favoriteView);

    resultView = new RecyclerView(root, 0);
    resultView->setObjectName(QStringLiteral("resultView"));
    resultView->setItemSize(AutoSize{pt, 320}, AutoSize{pt, rowHeightPt});
    resultView->setWidthMode(1);
    resultView->setDataAlwaysChange(true);
    resultView->setAttribute(Qt::WA_Hover);
    resultView->setDragOutEnabled(true);
    resultAdaptor = new SearchResultAdaptor(this, resultView);
    resultView->hide();
    content->addWidget(resultView);
    rootLayout->addLayout(content);
    rootLayout->addSpacing(shadowMargin());
}

void QuickSearchWindow::fitToResults(bool finished)
{
    if (!queryLine)
        return;
    const int margins = 2 * shadowMargin() + radius();
    const int rowPx = convertUnit(rowHeightPt, pt, px, this);
    int total = topBar->height();
    if (queryLine->text().isEmpty()) {
        resultView->hide();
        const int columns = std::max(1, favoriteView->columnCount);
        const int count = favoriteAdaptor->itemCount();
        const int rows = std::min(maxFavoriteRows, (count + columns - 1) / columns);
        favoriteView->setHeight(rows * rowHeightPt, pt);
        favoriteView->setFixedHeight(rows * rowPx);
        favoriteView->show();
        divider->setHeight(1, pt);
        divider->setFixedHeight(convertUnit(1, pt, px, this));
        total += divider->height() + rows * rowPx;
        countLabel->clear();
    } else {
        favoriteView->hide();
        resultView->show();
        const int count = resultAdaptor->itemCount();
        const int rows = std::min(maxResultRows, count);
        const int dividerPx = count ? convertUnit(1, pt, px, this) : 0;
        resultView->setFixedHeight(rows * (rowPx + resultView->spacing) +
                                   (rows ? resultView->spacing : 0));
        divider->setFixedHeight(dividerPx);
        total += dividerPx + resultView->maximumHeight();
        countLabel->setText(finished ? QString::number(count) : ::tr("dot3"));
    }
    total += margins;
    // A resize sends Qt's position along with the size: the window system's
    // first, so that a wrong report of where the window is cannot move it.
    if (total != height() && isVisible())
        platform::adoptPlacedPosition(this);
    setFixedHeight(total);
    setMaximumHeight(total);
    if (isVisible())
        fitWindowToScreen(this);
}

void QuickSearchWindow::setVisible(bool visible)
{
    // Hiding empties the query and so resizes the window after it is gone
    // from the screen: ask where it is while it is still there.
    if (!visible && isVisible())
        platform::adoptPlacedPosition(this);
    FloatWindow::setVisible(visible);
}

void QuickSearchWindow::searchTextChanged(const QString& text)
{
    resultAdaptor->setQuery(text);
    m_finished = text.isEmpty();
    // Until the engine posts for this text, the rows are an older text's; an
    // empty text's (none) come at once.
    m_resultsCurrent = false;
    m_enterPending = false;
    m_engine->searchTextChanged(text);
    fitToResults(m_finished);
}

void QuickSearchWindow::showResults(const SearchResults& results, bool finished)
{
    resultAdaptor->setResults(results);
    m_finished = finished;
    fitToResults(finished);
    resultView->notifyDataSetChanged();
    resultView->setCurrentPosition(results.isEmpty() ? -1 : 0);
    // A new list shows from its top, whatever height the view had while
    // the first row was made current.
    resultView->setScrollValue(0);
    // The engine posts for the current text only.
    m_resultsCurrent = true;
    if (m_enterPending) {
        m_enterPending = false;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        resultView->handleKey(queryLine, &enter);
    }
}

bool QuickSearchWindow::openNthResultByKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress || !resultView->isVisible())
        return false;
    const int key = event->key();
    int n = -1;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) {
        n = key - Qt::Key_F1;
    } else {
        const Qt::KeyboardModifiers held = event->modifiers();
        if (!(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (key >= Qt::Key_1 && key <= Qt::Key_9)
            n = key - Qt::Key_1;
        else if (key == Qt::Key_0)
            n = 9;
        else
            return false;
    }
    RecyclerViewHolder* holder = resultView->holderAt(resultView->firstVisiblePosition() + n);
    if (!holder || !holder->bound || holder->isHidden())
        return false;
    event->accept();
    holder->performDoubleClick();
    return true;
}

void QuickSearchWindow::grabFocus()
{
    if (isMoving() || isResizing() || !queryLine || queryLine->hasFocus())
        return;
    const qint64 now = currentMSecsSinceEpoch();
    if (clipboardWindow.window &&
        (now - clipboardWindow.shownAt <= handOverMs || clipboardWindow.window->isVisible()))
        return;
    if (now - lastFocusGrab <= handOverMs)
        return;
    lastFocusGrab = now;
    queryLine->setFocus(Qt::OtherFocusReason);
}

void QuickSearchWindow::onDeactivated()
{
    if (dialogOpen() || currentMSecsSinceEpoch() - shownAt <= showGuardMs)
        return;
    QWidget* clipboard = clipboardWindow.window;
    if (!clipboard || !isApplicationActive()) {
        hide();
        return;
    }
    if (clipboard->isVisible()) {
        checkDeactivatedLater();
        return;
    }
    const qint64 now = currentMSecsSinceEpoch();
    if (now - clipboardWindow.shownAt <= handOverMs)
        return;
    if (now - clipboardWindow.hiddenAt > handOverMs)
        hide();
    else
        checkDeactivatedLater();
}

void QuickSearchWindow::checkDeactivatedLater()
{
    QTimer::singleShot(handOverMs, this, [this] {
        QWidget* clipboard = clipboardWindow.window;
        if ((!clipboard || !clipboard->isVisible()) &&
            QGuiApplication::focusWindow() != windowHandle())
            hide();
    });
}

void QuickSearchWindow::onApplicationStateChanged()
{
    if (dialogOpen() || isApplicationActive())
        return;
    if (currentMSecsSinceEpoch() - shownAt > showGuardMs)
        hide();
}

void QuickSearchWindow::toggleTheme()
{
    FloatWindow::toggleTheme();
    favoriteAdaptor->notifyDataSetChanged();
}

bool QuickSearchWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Move: {
        const QRect last = getLastRect();
        if (hiddenAt > 0 && currentMSecsSinceEpoch() - shownAt < showGuardMs && !last.isNull() &&
            pos() != last.topLeft())
            move(last.topLeft());
        break;
    }
    case QEvent::HoverMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::WindowActivate:
        grabFocus();
        break;
    case QEvent::Show:
        shownAt = currentMSecsSinceEpoch();
        quickSearchWindow.shownAt = shownAt;
        fitToResults(true);
        promptRunAtStartup(this);
        break;
    case QEvent::WindowDeactivate:
        onDeactivated();
        break;
    case QEvent::KeyPress:
        if (handleWindowKey(static_cast<QKeyEvent*>(e)))
            return true;
        break;
    case QEvent::Hide: {
        if (queryLine) {
            queryLine->clear();
            queryLine->setFocus(Qt::OtherFocusReason);
        }
        favoriteView->setScrollValue(0);
        fitToResults(true);
        hiddenAt = currentMSecsSinceEpoch();
        quickSearchWindow.hiddenAt = hiddenAt;
        m_engine->index().reindexStaleScopes(hiddenAt);
        break;
    }
    default:
        break;
    }
    return FloatWindow::event(e);
}

bool QuickSearchWindow::eventFilter(QObject* watched, QEvent* e)
{
    // The line edit would take Escape for itself.
    if (watched == queryLine && e->type() == QEvent::KeyPress &&
        handleWindowKey(static_cast<QKeyEvent*>(e)))
        return true;
    return FloatWindow::eventFilter(watched, e);
}

bool QuickSearchWindow::handleWindowKey(QKeyEvent* key)
{
    if (dialogOpen())
        return false;
    // Enter right after typing, before the engine posted for the text, is
    // meant for this text's rows, not for the older text's still on screen:
    // it waits for them.
    if (key->type() == QEvent::KeyPress &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_resultsCurrent &&
        resultView->isVisible()) {
        m_enterPending = true;
        key->accept();
        return true;
    }
    if (openNthResultByKey(key))
        return true;
    if (key->key() != Qt::Key_Escape)
        return false;
    hide();
    return true;
}

void QuickSearchWindow::closeDialog()
{
    reactivateAfterDialog(this, shownAt);
}

void QuickSearchWindow::saveSearchSettings()
{
    m_engine->saveSettings(config, favoritePaths());
    syncConfig();
}

void QuickSearchWindow::onScreenChanged()
{
    FloatWindow::onScreenChanged();
    fitToResults(true);
}
