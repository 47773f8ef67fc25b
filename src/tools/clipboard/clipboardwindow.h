#pragma once

#include "widget/windows/floatwindow.h"

#include <QList>
#include <QString>

class BaseLabel;
class BaseLineInput;
class BaseWidget;
class ClipboardHistory;
class ClipboardViewAdaptor;
class QMimeData;
class QMouseEvent;
class RecyclerView;
struct ClipData;

// The clipboard history window: a frameless list that pops up at the
// cursor, newest record first, filtered as the user types; a click pastes a
// record back into the window that had the focus. Made once at start-up and
// kept hidden between uses: it owns the history, so recording goes on while
// it is hidden.
class Clipboard final : public FloatWindow
{
    Q_OBJECT

public:
    static constexpr int appId = ClipboardAppId;

    // The history lives in `databasePath` (the tool's own file when empty).
    explicit Clipboard(const QString& databasePath = QString());
    ~Clipboard() override;

    ClipboardHistory* history = nullptr;
    QList<ClipData*> filteredItems;
    bool pinnedMode = false;
    qint64 shownAt = 0;
    BaseLineInput* searchInput = nullptr;
    BaseLabel* countLabel = nullptr;
    RecyclerView* recyclerView = nullptr;
    ClipboardViewAdaptor* adaptor = nullptr;
    BaseLabel* pinButton = nullptr;
    BaseWidget* topBox = nullptr;
    BaseLabel* topLabel = nullptr;
    BaseLabel* settingsButton = nullptr;

    bool hasPinnedItem() const;
    void onItemMouse(int position, QMouseEvent* event);
    void updateTopButton();
    void togglePinnedMode();
    bool copyClipData(ClipData* item, QMimeData* target);
    // Remove All, after the user's confirmation.
    void confirmClear();

    // The settings dialog (clipboardsettings.cpp).
    bool showSettings();

public slots:
    bool clipDataChange();
    bool checkClipData();
    void searchTextChanged();
    bool clearClipData();
    void paste(ClipData* data, bool onlyCopy);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildViews();
    BaseLabel* makeToolButton(QWidget* parent, const QString& icon, const QString& color,
                              const QString& tip);
    void showRowMenu(int position);
    void grabSearchFocus();
    void hideQuickSearchLater();
};

// Sends Ctrl+V to the focused window 120 ms from now, from a worker thread.
void delayedPaste();
