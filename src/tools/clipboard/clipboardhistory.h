#pragma once

#include "tools/clipboard/clipboardstorage.h"
#include "tools/clipboard/clipdata.h"
#include "tools/clipboard/clipsettings.h"

#include <QImage>
#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QMimeData;
struct ClipImage;

namespace platform {
class ClipboardReader;
} // namespace platform

// The history behind the clipboard window: the records in memory (newest
// first), the table they are stored in, and the capture of clipboard
// changes. Lives on the GUI thread. Where a clipboard reader of its own
// exists (X11), the clipboard is read and the record made on the reader's
// thread, and only the finished record comes here. The PNG encoding of a
// captured image runs on a worker thread, which hands its bytes back here.
class ClipboardHistory final : public QObject
{
    Q_OBJECT

public:
    ClipboardHistory(const QString& databasePath, const ClipboardSettings& settings,
                     QObject* parent = nullptr);
    ~ClipboardHistory() override;

    ClipboardSettings settings;
    QList<ClipData*> items; // owned, newest first
    qint64 lastHash = -1;   // of the last captured or restored content
    qint64 lastCapture = 0; // ms since the epoch
    qint64 changeGeneration = 0;

    ClipboardStorage& storage() { return m_storage; }

    // Opens the table (Part of the window's construction) and loads it.
    void open();
    // Follows the system clipboard: through a reader off the GUI thread
    // where there is one, else through QClipboard's notifications.
    void watchClipboard();
    // Captures through `reader` from now on (null: on the GUI thread).
    void useReader(std::unique_ptr<platform::ClipboardReader> reader);
    bool readsOffThread() const { return bool(m_reader); }

    bool loadHistory(const std::function<bool(ClipData*)>& callback);
    void onHistoryRow(const ClipData& row);
    // Loads the row `id` and hands it (or null) to `callback`; the result is
    // the callback's.
    bool modifyClipData(qint64 id, const std::function<bool(ClipData*)>& callback);
    void updateClipData(const ClipData& record);
    bool insertClipData(ClipData* record);
    void removeClipData(qint64 id);
    QByteArray thumbnail(qint64 id);

    // Capture.
    bool clipDataChange();
    bool checkClipData();
    // Fills `record` from the clipboard on this thread; `image` gets the full
    // image when one is recorded.
    bool captureMimeData(ClipData* record, ClipImage* image);
    void trim();

    // Changes of the window.
    void togglePin(ClipData* record);
    void removeRecord(ClipData* record);
    bool clearClipData();
    bool deleteAllClipData();
    bool hasPinnedItem() const;

    // Restore: the row of `item` into `target`, or onto the system clipboard
    // when `target` is null. False when the row is gone.
    bool copyClipData(ClipData* item, QMimeData* target);
    bool restoreClipData(QMimeData* target, ClipData* item, const ClipData* row);

    // Whether an image encoding is still running (tests and the benchmark).
    int runningEncodings() const { return *m_runningEncodings; }

    // GUI-thread time of the capture's steps (tests and the benchmark): the
    // longest single step and the sum of all, in thread CPU and wall-clock
    // ns, since reset.
    struct GuiTime
    {
        qint64 cpuNs = 0;
        qint64 wallNs = 0;
        qint64 totalCpuNs = 0;
        qint64 totalWallNs = 0;
        int steps = 0;
    };
    GuiTime longestGuiStep;

signals:
    // `items` changed: the window rebuilds what it shows before it paints.
    void itemsChanged();
    // A read off the GUI thread ended with this ClipboardSnapshot::Outcome
    // (tests and the benchmark).
    void readFinished(int status);

private:
    // Checks the clipboard after delayMs unless a newer change came; looks
    // again up to looksLeft times while its owner lists no formats.
    void checkLater(int delayMs, qint64 generation, int looksLeft);
    void startRead(qint64 generation, int looksLeft);
    struct ReadResult;
    void finishRead(const std::shared_ptr<ReadResult>& result, qint64 generation, int looksLeft);
    // A capture from its repeat rules on: insert or touch, trim.
    bool commitCapture(ClipData* r, const ClipImage& image);
    void startImageEncoding(ClipData* record, const ClipImage& image);
    // A damaged file was kept aside and a fresh one started.
    void forgetLostRows();
    void storeEncodedImage(const std::shared_ptr<ImageJob>& job, const QByteArray& png);

    ClipboardStorage m_storage;
    std::unique_ptr<platform::ClipboardReader> m_reader;
    bool m_unlisted = false; // the last capture found no formats listed
    std::shared_ptr<std::atomic<int>> m_runningEncodings = std::make_shared<std::atomic<int>>(0);
};

// Debounce and repeat rules of the capture, in ms.
constexpr qint64 captureGuardMs = 360;
constexpr int captureQuietMs = 180;
// An owner listing no formats yet is looked at this often, this many times.
constexpr int unlistedLookMs = 30;
constexpr int unlistedLooks = 10;
