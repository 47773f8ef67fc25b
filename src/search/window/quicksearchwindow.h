#pragma once

#include "catalog/launcherbean.h"
#include "search/run/searchresults.h"
#include "widget/windows/floatwindow.h"

#include <QList>
#include <QString>

class BaseLabel;
class BaseLineInput;
class BaseWidget;
class Divider;
class FavoriteViewAdaptor;
class QKeyEvent;
class RecyclerView;
class SearchEngine;
class SearchResultAdaptor;

// The quick search: a frameless window with a query line over the
// favourites grid (empty query) or the result list. Keyboard-driven: the
// query line keeps the keys, number keys open rows, and the window hides as
// soon as a result opens or the user turns to another program. Made once and
// kept for the program's life.
class QuickSearchWindow final : public FloatWindow
{
    Q_OBJECT

public:
    static constexpr int appId = QuickSearchAppId;
    static constexpr int rowHeightPt = 36;
    static constexpr int maxResultRows = 10;
    static constexpr int maxFavoriteRows = 3;

    QuickSearchWindow();
    ~QuickSearchWindow() override;

    BaseWidget* topBar = nullptr;
    BaseLineInput* queryLine = nullptr;
    BaseLabel* countLabel = nullptr;
    Divider* divider = nullptr;
    RecyclerView* favoriteView = nullptr;
    RecyclerView* resultView = nullptr;
    SearchResultAdaptor* resultAdaptor = nullptr;
    FavoriteViewAdaptor* favoriteAdaptor = nullptr;
    qint64 shownAt = 0;
    qint64 hiddenAt = 0;

    SearchEngine& engine() { return *m_engine; }

    // Opens the row a key names (F1-F10, or Ctrl/Alt/Meta with a digit).
    bool openNthResultByKey(QKeyEvent* event);
    // The window's own keys, from the window or its query line: a row's key,
    // Escape hides, Enter waits for the rows of a text just typed. Nothing
    // while a dialog is open.
    bool handleWindowKey(QKeyEvent* key);

    // Settings: read at construction, written with the favourites.
    void saveSearchSettings();
    void showSearchSettings();

    // Not a slot: hiding first takes the window system's word for where the
    // window is (see fitToResults).
    void setVisible(bool visible) override;

    // Favourites (the grid's and the result rows' actions).
    void loadFavorites();
    void addFavorite(const LauncherBean& result);
    void removeFavorite(const LauncherBean& result);
    void removeFavoriteAt(int position);
    void moveFavorite(int from, int to);
    // Adds each path not yet among the favourites, before the add tile.
    void addFavoritePaths(const QStringList& paths);
    void showAddFavoriteChooser();
    void confirmRemoveAllFavorites(QWidget* parent);
    bool showFavoriteAreaMenu();
    QStringList favoritePaths() const;

public slots:
    void fitToResults(bool finished) override;
    void searchTextChanged(const QString& text);
    void closeDialog() override;
    void onScreenChanged() override;
    // The add tile's plus follows the theme.
    void toggleTheme() override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    BaseLabel* m_favoriteIcon = nullptr;
    BaseLabel* m_settingsIcon = nullptr;
    void buildLayout();
    void showResults(const SearchResults& results, bool finished);
    void grabFocus();
    void onDeactivated();
    void checkDeactivatedLater();
    void onApplicationStateChanged();
    bool dialogOpen() const { return dialog != nullptr; }

    SearchEngine* m_engine = nullptr;
    bool m_finished = true;
    // Whether the rows are the query text's: false from a change of the text
    // until the engine's first post for it.
    bool m_resultsCurrent = true;
    // Enter came while they were not; it opens the current row of the first
    // post for the text.
    bool m_enterPending = false;
};

// The quick search window, or null before it was made.
QuickSearchWindow* quickSearch();
