#include "shell/mainwindow.h"

#include "catalog/appfilter.h"
#include "catalog/catalogloader.h"
#include "catalog/shelllink.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/data/windowhelpers.h"
#include "core/runtime/appthread.h"
#include "core/runtime/seams.h"
#include "core/style/svg.h"
#include "core/style/units.h"
#include "shell/appgrid.h"
#include "shell/shellseams.h"
#include "shell/update.h"
#include "widget/containers/appmenu.h"
#include "widget/containers/basewidget.h"
#include "widget/display/loadingtext.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baselineinput.h"
#include "widget/itemviews/recyclerview.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appwindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace {

AppInfo mainWindowRecord()
{
    return AppInfo(MainWindowAppId);
}

int ptToPx(int points, QWidget* widget = nullptr)
{
    return convertUnit(points, pt, px, widget);
}

// A menu entry that runs `fn` when chosen.
template <class Fn> void addEntry(AppMenu* menu, const QString& text, Fn fn)
{
    QObject::connect(menu->addAction(text), &QAction::triggered, menu, fn);
}

// Typing waits this long before filtering, so that a fast typist's
// keystrokes cost one pass.
constexpr int filterDelayMs = 30;

} // namespace

// What a filter pass hands back to the GUI thread.
struct MainWindow::FilterResult
{
    int generation = 0;
    QString query;
    AppSnapshot apps;
    QVector<int> positions;
};

MainWindow::MainWindow() : ToolbarWindow(mainWindowRecord(), nullptr)
{
    registerMainWindow(this);
    setWindowTitle(appName);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* column = new VLayout(mainView);
    column->setContentsMargins(0, 0, 0, 0);
    column->QBoxLayout::setSpacing(0);
    buildTopRow(column);
    buildSearchField();
    buildContent(column);
    // The grid's keys (arrows, Enter) serve the search field too.
    searchInput->installEventFilter(appGrid);
    connectTiles();
    connectCatalogue();

    appGrid->setAdapter(appAdaptor);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::clearSearch);
    connect(searchInput, &QLineEdit::textChanged, this, &MainWindow::searchTextChanged);

    m_catalogue->setCheckingUpdate(true);
    QTimer::singleShot(0, this, [this] { m_catalogue->scheduleUpdateCheck(0); });
}

// The menu button and the search field.
void MainWindow::buildTopRow(QBoxLayout* column)
{
    auto* top = new HLayout;
    top->setContentsMargins(0, 0, 0, 0);
    menuButton = new BaseButton(mainView);
    paintMenuIcon();
    menuButton->setToolTip(::tr("Menu"));
    menuButton->setSize(36, 36, pt);
    menuButton->setFlat(true);
    connect(menuButton, &QPushButton::clicked, this, &MainWindow::showMainMenu);
    top->addWidget(menuButton);

    searchInput = new BaseLineInput(mainView);
    searchInput->setHeight(24, pt);
    searchInput->setMaxLength(64);
    searchInput->setPlaceholderText(::tr("Search"));
    searchInput->setStyleSheet(QStringLiteral("QWidget#id{padding-left: 24ptx}"));
    top->addWidget(searchInput, 1);
    top->addSpacing(ptToPx(8));
    column->addLayout(top);
}

// Inside the search field: the lens at the left, the clear button at the
// right.
void MainWindow::buildSearchField()
{
    auto* inside = new HLayout(searchInput);
    inside->setContentsMargins(ptToPx(6), 0, 0, 0);
    auto* lens = new BaseLabel(searchInput);
    lens->setPixmap(SVG(QStringLiteral(":res/svg/search.svg")).pixmap(ptToPx(14, this)));
    inside->addWidget(lens, 0, Qt::AlignLeft | Qt::AlignVCenter);
    inside->addStretch(1);
    clearButton = new BaseButton(searchInput);
    clearButton->setIcon(SVG(QStringLiteral(":res/svg/close.svg")).pixmap(ptToPx(16, this)));
    clearButton->setToolTip(::tr("Clear"));
    clearButton->setSize(16, 16, pt);
    clearButton->setFlat(true);
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->hide();
    inside->addWidget(clearButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    inside->addSpacing(ptToPx(8));
}

// The header, the loading text until the first page, the grid.
void MainWindow::buildContent(QBoxLayout* column)
{
    auto* content = new VLayout;
    m_content = content;
    content->setContentsMargins(0, 0, 0, 0);
    headerLabel = new BaseLabel(mainView, ::tr("All"));
    headerLabel->setStyleSheet(QStringLiteral("color:#777;font-size:8pt;margin:4px 16px"));
    content->addWidget(headerLabel);
    appGrid = new RecyclerView(mainView);
    loadingText = new LoadingText(appGrid);
    loadingText->setMinHeight(128, pt);
    content->addWidget(loadingText, 1, Qt::AlignCenter);
    appGrid->setItemSize(AutoSize{pt, 216}, AutoSize{pt, 48});
    appGrid->setSpacing(ptToPx(12));
    appGrid->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:%1px;}").arg(ptToPx(10, this)));
    content->addWidget(appGrid, 1);
    column->addLayout(content, 1);
}

// The grid's tiles: their clicks, and their icons as they arrive.
void MainWindow::connectTiles()
{
    appAdaptor = new AppViewAdaptor(appGrid);
    appAdaptor->tileClicked = [this](const AppInfo& info, QMouseEvent* event) {
        onTileClicked(info, event);
    };
    connect(appNotifier(), &AppNotifier::appIconReady, this, [this](const AppInfo* info) {
        if (!info)
            return;
        if (auto* tile = qobject_cast<AppViewHolder*>(appAdaptor->findHolder(info->id)))
            tile->setIcon(AppWindow::getIcon(info, appAdaptor->iconPx()));
    });
}

// The catalogue chain, filled from the cache at once; its statements go to
// the update check.
void MainWindow::connectCatalogue()
{
    m_catalogue = new CatalogLoader(this);
    connect(m_catalogue, &CatalogLoader::firstPageArrived, this, &MainWindow::onFirstPage);
    connect(m_catalogue, &CatalogLoader::committed, this, &MainWindow::onCatalogueCommitted);
    connect(m_catalogue, &CatalogLoader::pendingGrown, this, [this] {
        if (searchInput->text().isEmpty())
            showCatalogue(pendingApps());
    });
    appAdaptor->showAll(currentApps());
    m_catalogue->statementHandler = [this](int, JSON& statement, bool download, const JSON& ext) {
        onVersionStatement(this, statement, download, ext);
    };
    m_catalogue->onExtEdb(false, 0);
}

MainWindow::~MainWindow()
{
    // Passes still running see a generation that is never theirs again.
    m_generation->fetch_add(1);
    if (mainWindow == this)
        registerMainWindow<MainWindow>(nullptr);
}

bool MainWindow::checkingUpdate() const
{
    return m_catalogue->checkingUpdate();
}

bool MainWindow::checkUpdate()
{
    return m_catalogue->checkUpdate();
}

void MainWindow::scheduleUpdateCheck(int delayMs)
{
    m_catalogue->scheduleUpdateCheck(delayMs);
}

void MainWindow::showCatalogue(const AppSnapshot& apps)
{
    appAdaptor->showAll(apps);
    appGrid->notifyDataSetChanged();
}

void MainWindow::onFirstPage()
{
    if (!loadingText)
        return;
    m_content->removeWidget(loadingText);
    loadingText->close();
    loadingText->deleteLater();
    loadingText = nullptr;
}

void MainWindow::onCatalogueCommitted()
{
    const QString text = searchInput->text();
    if (text.isEmpty()) {
        showCatalogue(currentApps());
        return;
    }
    // The results of the old catalogue would show records it no longer
    // has: filter the new one.
    lastSearchText.clear();
    startFilter(m_generation->fetch_add(1) + 1, text);
}

void MainWindow::searchTextChanged(const QString& text)
{
    appAdaptor->query = text;
    const int generation = m_generation->fetch_add(1) + 1;
    if (text.isEmpty()) {
        lastSearchText.clear();
        m_searchResults.clear();
        m_resultApps.reset();
        headerLabel->setText(::tr("All"));
        clearButton->hide();
        showCatalogue(currentApps());
        return;
    }
    clearButton->show();
    QTimer::singleShot(filterDelayMs, this,
                       [this, generation, text] { startFilter(generation, text); });
}

void MainWindow::startFilter(int generation, const QString& query)
{
    if (generation != m_generation->load())
        return;
    FilterResult job;
    job.generation = generation;
    job.query = query;
    job.apps = currentApps();
    // A query that extends the last one looks only at its results, as long
    // as they come from the catalogue that is still current.
    const bool refine = !lastSearchText.isEmpty() && m_resultApps == job.apps &&
                        query.startsWith(lastSearchText, Qt::CaseInsensitive);
    const QVector<int> candidates = refine ? m_searchResults : QVector<int>();

    const std::shared_ptr<std::atomic<int>> current = m_generation;
    const QPointer<MainWindow> self(this);
    AppThread::runAsync([job, candidates, refine, current, self]() mutable {
        if (!filterApps(*job.apps, job.query, refine ? &candidates : nullptr, *current,
                        job.generation, job.positions))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job, self] {
                if (self)
                    self->showFilterResult(job);
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::showFilterResult(const FilterResult& result)
{
    if (result.generation != m_generation->load())
        return;
    lastSearchText = result.query;
    m_resultApps = result.apps;
    m_searchResults = result.positions;
    appAdaptor->showSome(result.apps, result.positions);
    appGrid->notifyDataSetChanged();
    if (!result.positions.isEmpty())
        appGrid->setCurrentPosition(0);
    headerLabel->setText(::tr("Search Result") +
                         QStringLiteral("  %1").arg(result.positions.size()));
}

void MainWindow::clearSearch()
{
    searchInput->clear();
    searchInput->clearFocus();
    searchInput->setAttribute(Qt::WA_UnderMouse, false);
    searchInput->update();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    ToolbarWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && searchInput->hasFocus()) {
        clearSearch();
        event->accept();
    }
}

void MainWindow::onTileClicked(const AppInfo& info, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        startApp(appGrid->window(), &info, LaunchFromView, false);
    else if (event->button() == Qt::RightButton)
        showTileMenu(info);
}

void MainWindow::showTileMenu(const AppInfo& info)
{
    QWidget* tile = appAdaptor->findHolder(info.id);
    auto* menu = new AppMenu(tile ? tile : appGrid);
    QPointer<QWidget> window = appGrid->window();
    addEntry(menu, ::tr("Open"),
             [window, info] { startApp(window, &info, LaunchFromView, false); });
    if (info.id > firstDownloadedAppId)
        addEntry(menu, ::tr("Open New Window"),
                 [window, info] { startApp(window, &info, LaunchFromView, true); });

    auto* sendTo = new AppMenu(menu);
    sendTo->setTitle(::tr("Send To"));
    addEntry(sendTo, ::tr("Desktop"), [info] { createAppShortcut(&info); });
    addEntry(sendTo, ::tr("Start Menu"),
             [info] { createAppShortcut(&info, programsMenuPath(true)); });
    addEntry(sendTo, ::tr("Desktop and Start Menu"), [info] {
        createAppShortcut(&info);
        createAppShortcut(&info, programsMenuPath(true));
    });
    menu->addMenu(sendTo);
    addEntry(menu, ::tr("Sticky Window"), [this, info] { addToLauncher(this, info, false); });
    addEntry(menu, ::tr("Float Widget"), [this, info] { addToLauncher(this, info, true); });
    menu->show(true, true);
}

void MainWindow::paintMenuIcon()
{
    menuButton->setIcon(
        SVG(QStringLiteral(":res/svg/add.svg"))
            .pixmap(ptToPx(18, this), darkTheme ? QStringLiteral("#ddd") : QStringLiteral("#333")));
}

void MainWindow::toggleTheme()
{
    ToolbarWindow::toggleTheme();
    // The theme may change after the window was built (the desktop's
    // answer comes later, or the user switches it).
    paintMenuIcon();
}

void MainWindow::showMainMenu()
{
    auto* menu = new AppMenu(menuButton);
    const QString color = darkTheme ? QStringLiteral("#ddd") : QStringLiteral("#333");
    const int size = ptToPx(16, this);
    menu->addAction(QIcon(SVG(QStringLiteral(":res/svg/settings.svg")).pixmap(size, color)),
                    ::tr("Settings"), this, SLOT(openSettings()));
    menu->addAction(QIcon(SVG(QStringLiteral(":res/svg/info.svg")).pixmap(size, color)),
                    ::tr("About"), this, SLOT(openAbout()));
    menu->popup(false);
}

void MainWindow::openSettings()
{
    openPage(QStringLiteral("SettingsPage"));
}

void MainWindow::openAbout()
{
    openPage(QStringLiteral("AboutPage"));
}

void MainWindow::openPage(const QString& name)
{
    showWindow(this, true, false);
    if (QWidget* page = findChild<QWidget*>(name)) {
        page->raise();
        return;
    }
    if (QWidget* page = createMainPage(name, mainView)) {
        page->setObjectName(name);
        page->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        page->show();
    }
}
