#pragma once

#include "tools/clipboard/clipboardstorage.h"
#include "tools/clipboard/clipboardwriter.h"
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
// Every change of the table is made by the writer's thread, in order; the
// GUI thread reads through a connection of its own, and a record keeps its
// payloads in memory until its row is stored.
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
    qint64 lastCapture = 0; // on `clock`
    qint64 changeGeneration = 0;
    // ms on a monotonic clock; the capture's time rules read it.
    std::function<qint64()> clock = &steadyClockMs;
    static qint64 steadyClockMs();

    // The GUI thread's connection: reads, and tests' own changes.
    ClipboardStorage& storage() { return m_storage; }
    // Where a damaged file was kept aside last; empty when none was.
    QString brokenPath() const { return m_brokenPath; }

    // Opens the table (part of the window's construction) and loads it.
    void open();
    // Follows the system clipboard: through a reader off the GUI thread
    // where there is one, else through QClipboard's notifications.
    void watchClipboard();
    // Captures through `reader` from now on (null: on the GUI thread).
    void useReader(std::unique_ptr<platform::ClipboardReader> reader);
    bool readsOffThread() const { return bool(m_reader); }

    bool loadHistory(const std::function<bool(ClipData*)>& callback);
    void onHistoryRow(const ClipData& row);
    // Reads the row `id` and hands it (or null) to `callback`; the result is
    // the callback's.
    bool modifyClipData(qint64 id, const std::function<bool(ClipData*)>& callback);
    // Writes every column of `record` into the row record.id.
    void updateClipData(const ClipData& record);
    // Stores `record` as a new row; its id comes once the row is written. A
    // failed insert takes the record out of the list.
    bool insertClipData(ClipData* record);
    void removeClipData(const ClipData& record);
    QByteArray thumbnail(const ClipData& record);
    // Waits at most `timeoutMs` until every change made so far is in the
    // file, then takes what the writer handed back (tests and the
    // benchmark). True when the writer finished in time.
    bool flushWrites(int timeoutMs = 30000);

    // Capture.
    bool clipDataChange();
    // The clipboard changed at `seenAtMs` on `clock`: it is read once it
    // stayed quiet for the quiet time from then.
    bool clipboardChanged(qint64 seenAtMs);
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
    // A new record's row was written (tests and the benchmark).
    void rowStored(qint64 id);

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
    void storeEncodedImage(const std::shared_ptr<ImageJob>& job, const QByteArray& png);

    // Posts a change to the writer.
    void write(const char* what, std::function<void(ClipboardStorage&)> change);
    // Loads the row of `key` on the writer's thread, lets `edit` change it
    // and writes it back; false when the row is gone.
    bool editRow(ClipboardStorage& storage, const RowKey& key,
                 const std::function<void(ClipData&)>& edit);
    // The row id of `key` on the writer's thread; -1 when it has none in
    // the current file.
    qint64 rowOf(const RowKey& key) const;
    void finishInsert(const std::shared_ptr<RowKey>& key, qint64 id, const QByteArray& error);
    // The writer kept a damaged file aside and started a fresh one.
    void forgetLostRows(const QString& brokenPath);

    ClipboardStorage m_storage;
    QString m_brokenPath;
    std::unique_ptr<ClipboardWriter> m_writer;
    int m_writerFiles = 0; // the writer's thread only: fresh files it started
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
