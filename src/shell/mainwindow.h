#pragma once

#include "catalog/catalogue.h"
#include "widget/windows/toolbarwindow.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class AppViewAdaptor;
class BaseButton;
class BaseLabel;
class BaseLineInput;
class QBoxLayout;
class CatalogLoader;
class LoadingText;
class RecyclerView;

// The program's main window, app id 1: the tool grid with its search field,
// the menu of the settings and about pages, and the owner of the catalogue's
// loading. It stays when closed (closing hides it). It is the parent of the
// dialogs of tools started from outside a window.
class MainWindow final : public ToolbarWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    BaseLineInput* searchInput = nullptr;
    BaseButton* menuButton = nullptr;
    BaseButton* clearButton = nullptr;
    BaseLabel* headerLabel = nullptr;
    LoadingText* loadingText = nullptr; // null once the first page arrived
    RecyclerView* appGrid = nullptr;
    AppViewAdaptor* appAdaptor = nullptr;
    // The query of the last finished filter pass; empty after clearing.
    QString lastSearchText;

    CatalogLoader* catalogue() const { return m_catalogue; }
    // An update check runs (from its start until its version statement).
    bool checkingUpdate() const;
    // Starts an update check unless one runs; true when started.
    bool checkUpdate();
    void scheduleUpdateCheck(int delayMs);

public slots:
    void searchTextChanged(const QString& text);
    void openAbout();
    void openSettings();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void toggleTheme() override;

private:
    struct FilterResult;
    // The menu button's plus, drawn for the current theme.
    void paintMenuIcon();
    // The constructor's steps, in order.
    void buildTopRow(QBoxLayout* column);
    void buildSearchField();
    void buildContent(QBoxLayout* column);
    void connectTiles();
    void connectCatalogue();
    void clearSearch();
    void startFilter(int generation, const QString& query);
    void showFilterResult(const FilterResult& result);
    void showCatalogue(const AppSnapshot& apps);
    void onCatalogueCommitted();
    void onFirstPage();
    void onTileClicked(const AppInfo& info, QMouseEvent* event);
    void showTileMenu(const AppInfo& info);
    void showMainMenu();
    void openPage(const QString& name);

    CatalogLoader* m_catalogue = nullptr;
    QLayout* m_content = nullptr;
    // Raised by each keystroke; a filter pass of an older one stops.
    std::shared_ptr<std::atomic<int>> m_generation = std::make_shared<std::atomic<int>>(0);
    // The last finished pass: its snapshot and the positions it found.
    AppSnapshot m_resultApps;
    QVector<int> m_searchResults;
};
