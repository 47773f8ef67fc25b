#include "tools/clipboard/clipboardwindow.h"

#include "catalog/startupprompt.h"
#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/data/keyboardwindows.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/appthread.h"
#include "core/runtime/screens.h"
#include "core/style/svg.h"
#include "core/style/units.h"
#include "platform/keysimulation.h"
#include "platform/windowlayer.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardview_p.h"
#include "view/clickstate.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/display/divider.h"
#include "widget/display/toaster.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

namespace {

const QString hoverStyle =
    QStringLiteral("QWidget#id:hover{background:#30888888;border-radius:8px}");

QPixmap icon(const QString& path, const QString& color, QWidget* view)
{
    return SVG(path).pixmap(convertUnit(16, pt, px, view), color);
}

} // namespace

void delayedPaste()
{
    AppThread::runAsync([] {
        QThread::msleep(120);
        platform::keySimulation()->sendPaste();
    });
}

namespace {

AppInfo clipboardAppInfo()
{
    return AppInfo(Clipboard::appId);
}

} // namespace

Clipboard::Clipboard(const QString& databasePath) : FloatWindow(clipboardAppInfo(), nullptr, 16, 8)
{
    setObjectName(QStringLiteral("Clipboard"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    platform::setStayOnTop(this, true);
    clipboardWindow.window = this;

    history = new ClipboardHistory(databasePath.isEmpty() ? appDatabasePath(appId) : databasePath,
                                   readClipboardSettings(config), this);
    restoreSizeOnly = true;
    setMinWidth(160, pt);
    setMinHeight(160, pt);
    buildViews();
    history->open();
    connect(history, &ClipboardHistory::itemsChanged, this, &Clipboard::searchTextChanged);
    history->watchClipboard();
    searchTextChanged();
}

Clipboard::~Clipboard()
{
    // The rows must not read records the history is about to delete.
    filteredItems.clear();
}

BaseLabel* Clipboard::makeToolButton(QWidget* parent, const QString& path, const QString& color,
                                     const QString& tip)
{
    auto* button = new BaseLabel(parent);
    button->setSize(24, 24, pt);
    button->setAlignment(Qt::AlignCenter);
    button->setPixmap(icon(path, color, this));
    if (!tip.isEmpty())
        button->setToolTip(tip);
    button->setStyleSheet(hoverStyle);
    return button;
}

void Clipboard::buildViews()
{
    auto* layout = new VLayout(rootWidget());
    layout->setObjectName(QStringLiteral("VLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildList(layout);

    auto* divider = new Divider(rootWidget(), QStringLiteral("#50a0a0a0"));
    divider->setObjectName(QStringLiteral("Divider"));
    divider->setContentsMargins(16, 0, 16, 0);
    divider->setHeight(1, pt);
    layout->addWidget(divider);
    layout->addWidget(buildToolbar());
}

void Clipboard::buildList(QBoxLayout* layout)
{
    recyclerView = new RecyclerView(rootWidget(), 0);
    adaptor =
        new ClipboardViewAdaptor(recyclerView, history, [this](int position, QMouseEvent* event) {
            onItemMouse(position, event);
        });
    recyclerView->setAdapter(adaptor);
    recyclerView->setItemSize({pt, 320}, {pt, 36});
    recyclerView->setWidthMode(1);
    recyclerView->setAttribute(Qt::WA_Hover, true);
    recyclerView->setDragOutEnabled(true);
    recyclerView->setDragOutListener(
        [this](int position, QDrag* drag) { copyForDrag(position, drag); });
    layout->addWidget(recyclerView, 1);
}

// A record dragged out carries what a copy of it would.
void Clipboard::copyForDrag(int position, QDrag* drag)
{
    ClipData* record = adaptor->recordAt(position);
    if (!record)
        return;
    auto* mime = new QMimeData;
    copyClipData(record, mime);
    drag->setMimeData(mime);
}

BaseWidget* Clipboard::buildToolbar()
{
    auto* toolbar = new BaseWidget(rootWidget());
    toolbar->setHeight(32, pt);
    auto* row = new HLayout(toolbar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);

    auto* searchIcon = new BaseLabel(toolbar);
    searchIcon->setSize(24, 24, pt);
    searchIcon->setAlignment(Qt::AlignCenter);
    searchIcon->setPixmap(icon(QStringLiteral(":res/svg/search.svg"), QString(), this));
    row->addWidget(searchIcon, 0, Qt::AlignVCenter);

    searchInput = new BaseLineInput(toolbar);
    searchInput->setObjectName(QStringLiteral("searchInput"));
    searchInput->setMaxLength(64);
    searchInput->setPlaceholderText(::tr("Search Clipboard"));
    searchInput->setStyleSheet(
        QStringLiteral("QWidget#id{background:transparent;padding:0px;border:0}"));
    searchInput->installEventFilter(recyclerView);
    searchInput->installEventFilter(this);
    connect(searchInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            pinnedMode = false;
        searchTextChanged();
    });
    row->addWidget(searchInput, 1, Qt::AlignVCenter);

    countLabel = new BaseLabel(toolbar);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    countLabel->setAlignment(Qt::AlignCenter);
    countLabel->setStyleSheet(QStringLiteral("color:#888888;padding:0 8px;"));
    row->addWidget(countLabel, 0, Qt::AlignRight | Qt::AlignVCenter);

    m_pinButton = makeToolButton(toolbar, QStringLiteral(":res/svg/pin.svg"),
                                 QStringLiteral("#ff9500"), ::tr("Pin"));
    m_pinButton->setObjectName(QStringLiteral("pinButton"));
    m_pinButton->setClickHandler(
        [this] {
            togglePinnedMode();
            return true;
        },
        true, true);
    row->addWidget(m_pinButton, 0, Qt::AlignRight | Qt::AlignVCenter);

    m_topBox = new BaseWidget(toolbar);
    m_topBox->setObjectName(QStringLiteral("topBox"));
    m_topBox->setSize(24, 24, pt);
    auto* topLayout = new HLayout(m_topBox);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_topLabel = makeToolButton(m_topBox, QStringLiteral(":res/svg/top.svg"),
                                QStringLiteral("#888888"), ::tr("Top"));
    m_topLabel->setObjectName(QStringLiteral("topLabel"));
    topLayout->addWidget(m_topLabel);
    m_topLabel->setClickHandler(
        [this] {
            updateTopButton();
            return true;
        },
        true, true);
    row->addWidget(m_topBox, 0, Qt::AlignRight | Qt::AlignVCenter);

    m_settingsButton = makeToolButton(toolbar, QStringLiteral(":res/svg/settings.svg"), QString(),
                                      ::tr("Settings"));
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setClickHandler(
        [this] {
            showSettings();
            return true;
        },
        true, true);
    row->addWidget(m_settingsButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    return toolbar;
}

bool Clipboard::clipDataChange()
{
    return history->clipDataChange();
}

bool Clipboard::checkClipData()
{
    return history->checkClipData();
}

const QList<ClipData*>& Clipboard::items() const
{
    return history->items;
}

const QStringList& Clipboard::types() const
{
    return history->settings.types;
}

bool Clipboard::enabled() const
{
    return history->settings.enabled;
}

int Clipboard::maxCount() const
{
    return history->settings.maxCount;
}

int Clipboard::maxDataSize() const
{
    return history->settings.maxDataSize;
}

qint64 Clipboard::lastHash() const
{
    return history->lastHash;
}

qint64 Clipboard::lastCapture() const
{
    return history->lastCapture;
}

bool Clipboard::insertClipData(ClipData* record)
{
    return history->insertClipData(record);
}

bool Clipboard::modifyClipData(qint64 id, const std::function<bool(ClipData*)>& callback)
{
    return history->modifyClipData(id, callback);
}

void Clipboard::removeClipData(const ClipData& record)
{
    history->removeClipData(record);
}

bool Clipboard::deleteAllClipData()
{
    return history->deleteAllClipData();
}

bool Clipboard::hasPinnedItem() const
{
    return history->hasPinnedItem();
}

void Clipboard::searchTextChanged()
{
    const QString q = searchInput->text();
    if (!pinnedMode && q.isEmpty()) {
        filteredItems.clear();
        adaptor->shown = &history->items;
        countLabel->setText(QString());
    } else {
        filteredItems.clear();
        if (!hasPinnedItem())
            pinnedMode = false;
        for (ClipData* record : qAsConst(history->items)) {
            const bool taken = pinnedMode ? record->pinned
                                          : clipText(record->text).contains(q, Qt::CaseInsensitive);
            if (taken)
                filteredItems.append(record);
        }
        adaptor->shown = &filteredItems;
        countLabel->setText(QString::number(filteredItems.size()));
    }
    adaptor->notifyDataSetChanged();
}

void Clipboard::togglePinnedMode()
{
    searchInput->clear();
    pinnedMode = !pinnedMode;
    if (pinnedMode && !hasPinnedItem()) {
        pinnedMode = false;
        Toaster::make(::tr("No Pinned Items"), this, 1500);
        return;
    }
    searchTextChanged();
}

void Clipboard::updateTopButton()
{
    setTopHint(!isTopHint(), false, false);
    const bool on = isTopHint();
    m_topBox->setStyleSheet(QStringLiteral("QWidget#id{background:%1;border-radius:8px}")
                                .arg(on ? QStringLiteral("#faa725") : QStringLiteral("#00000000")));
    m_topLabel->setPixmap(icon(QStringLiteral(":res/svg/top.svg"),
                               on ? QStringLiteral("#ffffff") : QStringLiteral("#888888"), this));
}

void Clipboard::onItemMouse(int position, QMouseEvent* event)
{
    ClipData* r = adaptor->recordAt(position);
    if (!r || !event)
        return;
    // The distance the click machinery measured for this release, 0 for
    // Enter: a press table entry may be left by a press on another view
    // that declined its click, far from a row chosen with the keyboard.
    if (clickDistance2 >= maxClickDistance2)
        return;
    if (r->hasImage && r->imagePending) {
        Toaster::make(::tr("tip_data_unready"), this, 1500);
        return;
    }
    if (event->button() == Qt::LeftButton)
        paste(r, false);
    else if (event->button() == Qt::RightButton)
        showRowMenu(position);
}

void Clipboard::showRowMenu(int position)
{
    ClipData* r = adaptor->recordAt(position);
    RecyclerViewHolder* holder = recyclerView->holderAt(position);
    if (!r)
        return;
    auto* menu = new AppMenu(holder ? static_cast<QWidget*>(holder) : this);
    // Each entry finds its record again: the list may change while the
    // menu is open (a capture, a trim).
    const qint64 hash = r->hash;
    auto find = [this, hash]() -> ClipData* {
        for (ClipData* record : qAsConst(history->items)) {
            if (record->hash == hash)
                return record;
        }
        return nullptr;
    };
    connect(menu->addAction(::tr("Copy")), &QAction::triggered, this, [this, find] {
        if (ClipData* record = find())
            copyClipData(record, nullptr);
    });
    QAction* pasteAction = menu->addAction(::tr("Paste"));
    pasteAction->setEnabled(!isTopHint());
    connect(pasteAction, &QAction::triggered, this, [this, find] {
        if (ClipData* record = find())
            paste(record, false);
    });
    connect(menu->addAction(r->pinned ? ::tr("Unpin") : ::tr("Pin")), &QAction::triggered, this,
            [this, find] {
                if (ClipData* record = find())
                    history->togglePin(record);
            });
    connect(menu->addAction(::tr("Remove")), &QAction::triggered, this, [this, find] {
        if (ClipData* record = find())
            history->removeRecord(record);
    });
    connect(menu->addAction(::tr("Remove All")), &QAction::triggered, this,
            [this] { confirmClear(); });
    menu->show(true, true);
}

void Clipboard::confirmClear()
{
    AppDialog::create(this, ::tr("Operation Confirm"), ::tr("tip_clear_clipboard"))
        ->addConfirm(::tr("OK"), [this] { clearClipData(); })
        ->addCancel()
        ->make(true);
}

bool Clipboard::clearClipData()
{
    return history->clearClipData();
}

bool Clipboard::copyClipData(ClipData* item, QMimeData* target)
{
    return history->copyClipData(item, target);
}

void Clipboard::paste(ClipData* data, bool onlyCopy)
{
    // A record whose row is gone pastes nothing: Ctrl+V would paste
    // whatever the clipboard held before.
    if (!data || !copyClipData(data, nullptr))
        return;
    if (onlyCopy || isTopHint())
        return;
    hide();
    delayedPaste();
}

void Clipboard::grabSearchFocus()
{
    if (isMoving() || isResizing() || searchInput->hasFocus())
        return;
    const qint64 now = currentMSecsSinceEpoch();
    if (now - lastFocusGrab <= 30)
        return;
    lastFocusGrab = now;
    searchInput->setFocus(Qt::OtherFocusReason);
}

void Clipboard::hideQuickSearchLater()
{
    QWidget* search = quickSearchWindow.window;
    auto stillDue = [](QWidget* w) {
        auto* window = qobject_cast<AppWindow*>(w);
        return w && w->isVisible() && !(window && window->dialog) &&
               QApplication::activeWindow() != w;
    };
    if (!stillDue(search))
        return;
    QTimer::singleShot(30, this, [stillDue] {
        QWidget* w = quickSearchWindow.window;
        if (stillDue(w))
            w->hide();
    });
}

void Clipboard::closeDialog()
{
    // The deactivation rule below then hides the window as usual.
    reactivateAfterDialog(this, shownAt);
}

bool Clipboard::eventFilter(QObject* watched, QEvent* e)
{
    // The search box has the keyboard: Escape reaches the window through here.
    if (watched == searchInput && e->type() == QEvent::KeyPress && !dialog &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return FloatWindow::eventFilter(watched, e);
}

bool Clipboard::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::WindowActivate:
        grabSearchFocus();
        break;
    case QEvent::Show:
        adaptor->notifyDataSetChanged();
        shownAt = currentMSecsSinceEpoch();
        clipboardWindow.shownAt = shownAt;
        promptRunAtStartup(this);
        move(QCursor::pos());
        fitWindowToScreen(this, 0, 0);
        // The field is the window's focus before it is mapped: activation
        // gives it the keyboard even when grabSearchFocus stands back (the
        // window comes up with its corner under the pointer, on the resize
        // edge), where Qt would give it to the list.
        searchInput->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::WindowDeactivate:
        if (!dialog && currentMSecsSinceEpoch(shownAt) > 100 && !isTopHint())
            hide();
        break;
    case QEvent::KeyPress:
        if (!dialog && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            hide();
        break;
    case QEvent::Hide:
        clipboardWindow.hiddenAt = currentMSecsSinceEpoch();
        pinnedMode = false;
        {
            const QSignalBlocker quiet(searchInput);
            searchInput->clear();
        }
        searchTextChanged();
        searchInput->setFocus(Qt::OtherFocusReason);
        recyclerView->setScrollValue(0);
        hideQuickSearchLater();
        break;
    default:
        break;
    }
    return FloatWindow::event(e);
}
