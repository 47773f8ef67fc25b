#pragma once

#include "widget/windows/floatwindow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class BaseLabel;
class BaseLineInput;
class BaseWidget;
class ClipboardHistory;
class ClipboardViewAdaptor;
class QBoxLayout;
class QDrag;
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

    // The history's records, settings and last capture, and its table
    // operations, reached through the window as well.
    const QList<ClipData*>& items() const;
    const QStringList& types() const;
    bool enabled() const;
    int maxCount() const;
    int maxDataSize() const;
    qint64 lastHash() const;
    qint64 lastCapture() const;
    bool insertClipData(ClipData* record);
    bool modifyClipData(qint64 id, const std::function<bool(ClipData*)>& callback);
    void removeClipData(const ClipData& record);
    bool deleteAllClipData();

    bool hasPinnedItem() const;
    void onItemMouse(int position, QMouseEvent* event);
    void updateTopButton();
    void togglePinnedMode();
    bool copyClipData(ClipData* item, QMimeData* target);
    // Remove All, after the user's confirmation.
    void confirmClear();

    // The settings dialog (clipboardsettings.cpp).
    bool showSettings();
    // A dialog over the window closed.
    void closeDialog() override;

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
    // buildViews' steps: the record list; the bar below it with the search
    // field, the count and the pin, top and settings buttons.
    void buildList(QBoxLayout* layout);
    BaseWidget* buildToolbar();
    void copyForDrag(int position, QDrag* drag);
    BaseLabel* makeToolButton(QWidget* parent, const QString& icon, const QString& color,
                              const QString& tip);
    void showRowMenu(int position);
    void grabSearchFocus();
    void hideQuickSearchLater();

    // The bar's buttons, found by their object names from outside.
    BaseLabel* m_pinButton = nullptr;
    BaseWidget* m_topBox = nullptr;
    BaseLabel* m_topLabel = nullptr;
    BaseLabel* m_settingsButton = nullptr;
};

// Sends Ctrl+V to the focused window 120 ms from now, from a worker thread.
void delayedPaste();
