#include "tools/clipboard/clipboardhistory.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/runtime/appthread.h"
#include "platform/clipboardreader.h"
#include "tools/clipboard/clipformats_p.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMimeData>
#include <QTimer>
#include <QtDebug>

#include <chrono>
#include <ctime>

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Adds one GUI-thread step of the capture to the figures.
class GuiStep
{
public:
    explicit GuiStep(ClipboardHistory::GuiTime& figures) : m_figures(figures), m_cpu(threadCpuNs())
    {
        m_wall.start();
    }
    ~GuiStep()
    {
        const qint64 cpu = threadCpuNs() - m_cpu;
        const qint64 wall = m_wall.nsecsElapsed();
        m_figures.cpuNs = qMax(m_figures.cpuNs, cpu);
        m_figures.wallNs = qMax(m_figures.wallNs, wall);
        m_figures.totalCpuNs += cpu;
        m_figures.totalWallNs += wall;
        ++m_figures.steps;
    }
    GuiStep(const GuiStep&) = delete;
    GuiStep& operator=(const GuiStep&) = delete;

private:
    ClipboardHistory::GuiTime& m_figures;
    qint64 m_cpu;
    QElapsedTimer m_wall;
};

// Runs a table operation; a failure is one debug line and false.
bool logFailure(const char* what, const std::function<void()>& operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        qDebug("%s %s", what, e.what());
    }
    return false;
}

} // namespace

ClipboardHistory::ClipboardHistory(const QString& databasePath, const ClipboardSettings& settings,
                                   QObject* parent)
    : QObject(parent), settings(settings), m_storage(databasePath)
{}

// What the reader's thread made of one read.
struct ClipboardHistory::ReadResult
{
    int status = 0;
    bool content = false;
    std::unique_ptr<ClipData> record;
    ClipImage image;
};

ClipboardHistory::~ClipboardHistory()
{
    // Its thread ends first: no read is handed back while records go.
    m_reader.reset();
    // The writer's connection closes last: it checkpoints the journal into
    // the file. What is still queued goes into the file (bounded) before
    // the records and this object go; what it hands back after is dropped.
    m_storage.close();
    m_writer.reset();
    qDeleteAll(items);
}

qint64 ClipboardHistory::steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ClipboardHistory::watchClipboard()
{
    useReader(platform::createClipboardReader());
    if (!m_reader)
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                &ClipboardHistory::clipDataChange);
}

void ClipboardHistory::useReader(std::unique_ptr<platform::ClipboardReader> reader)
{
    m_reader = std::move(reader);
    if (m_reader)
        connect(m_reader.get(), &platform::ClipboardReader::ownerChanged, this,
                &ClipboardHistory::clipboardChanged);
}

void ClipboardHistory::open()
{
    // Damage the load meets is handled here, before the writer opens the
    // file; later only the writer keeps a damaged file aside.
    m_storage.syncSchema();
    loadHistory([this](ClipData* row) {
        onHistoryRow(*row);
        return true;
    });
    m_brokenPath = m_storage.brokenPath();
    m_storage.leaveFileToWriter();
    m_writer = std::make_unique<ClipboardWriter>(m_storage.path(), [this](const QString& broken) {
        // On the writer's thread, before the change that met the damage
        // runs again on the fresh file: ids given out before name no row.
        ++m_writerFiles;
        QMetaObject::invokeMethod(
            this, [this, broken] { forgetLostRows(broken); }, Qt::QueuedConnection);
    });
    if (QCoreApplication::instance()) {
        // Pending changes reach the file before the program ends, even when
        // the window is never deleted.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            m_storage.close();
            m_writer->finish(ClipboardWriter::quitBoundMs);
        });
    }
}

void ClipboardHistory::forgetLostRows(const QString& brokenPath)
{
    m_brokenPath = brokenPath;
    // This connection still reads the file kept aside.
    m_storage.syncSchema();
    // Every insert that ran before the fresh file was started has handed
    // its id back before this: a record with an id had its row in the lost
    // file. A record whose insert is still on its way is stored in the
    // fresh one and stays.
    bool dropped = false;
    for (int i = items.size() - 1; i >= 0; --i) {
        ClipData* record = items.at(i);
        if (record->id >= 0 || !record->rowKey) {
            delete items.takeAt(i);
            dropped = true;
        }
    }
    if (dropped)
        emit itemsChanged();
}

void ClipboardHistory::write(const char* what, std::function<void(ClipboardStorage&)> change)
{
    if (!m_writer) {
        qWarning("clipboard database: %s not stored: the history is not open", what);
        return;
    }
    m_writer->post(what, std::move(change));
}

bool ClipboardHistory::flushWrites(int timeoutMs)
{
    const bool done = m_writer && m_writer->flush(timeoutMs);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return done;
}

qint64 ClipboardHistory::rowOf(const RowKey& key) const
{
    return key.file == m_writerFiles ? key.id : -1;
}

bool ClipboardHistory::editRow(ClipboardStorage& storage, const RowKey& key,
                               const std::function<void(ClipData&)>& edit)
{
    const qint64 id = rowOf(key);
    if (id < 0)
        return false;
    const std::unique_ptr<ClipData> row = storage.loadRow(id);
    if (!row)
        return false;
    edit(*row);
    storage.updateRow(*row);
    return true;
}

bool ClipboardHistory::loadHistory(const std::function<bool(ClipData*)>& callback)
{
    try {
        m_storage.loadHistory(
            [&callback](const ClipData& row) { callback(const_cast<ClipData*>(&row)); });
    } catch (const std::exception& e) {
        // What was read stays; the rest of the table is not shown.
        qDebug("load failed %s", e.what());
    }
    return true;
}

void ClipboardHistory::onHistoryRow(const ClipData& row)
{
    auto* record = new ClipData;
    record->id = row.id;
    record->hash = row.hash;
    record->pinned = row.pinned;
    record->hasImage = row.hasImage;
    record->hasExtra = row.hasExtra;
    record->text = row.text;
    record->rowKey = std::make_shared<RowKey>();
    record->rowKey->id = row.id;
    record->rowKey->owner = record;
    items.prepend(record);
}

bool ClipboardHistory::modifyClipData(qint64 id, const std::function<bool(ClipData*)>& callback)
{
    try {
        const std::unique_ptr<ClipData> row = m_storage.loadRow(id);
        return callback(row.get());
    } catch (const std::exception& e) {
        qDebug("error %s", e.what());
    }
    return callback(nullptr);
}

namespace {

// The columns of `record` for the writer: the payloads are shared, not
// copied.
std::shared_ptr<ClipData> rowCopy(const ClipData& record)
{
    auto row = std::make_shared<ClipData>();
    row->id = record.id;
    row->hash = record.hash;
    row->createT = record.createT;
    row->updateT = record.updateT;
    row->pinned = record.pinned;
    row->hasImage = record.hasImage;
    row->hasExtra = record.hasExtra;
    row->text = record.text;
    row->formats = record.formats;
    row->image = record.image;
    row->thumbnail = record.thumbnail;
    row->data = record.data;
    return row;
}

} // namespace

void ClipboardHistory::updateClipData(const ClipData& record)
{
    const std::shared_ptr<const ClipData> row = rowCopy(record);
    write("update", [row](ClipboardStorage& storage) { storage.updateRow(*row); });
}

bool ClipboardHistory::insertClipData(ClipData* record)
{
    record->createT = currentMSecsSinceEpoch();
    record->updateT = record->createT;
    record->id = -1;
    auto key = std::make_shared<RowKey>();
    key->owner = record;
    record->rowKey = key;
    const std::shared_ptr<const ClipData> row = rowCopy(*record);
    write("insert", [this, key, row](ClipboardStorage& storage) {
        qint64 id = -1;
        QByteArray error;
        try {
            id = storage.insertRow(*row);
            key->id = id;
            key->file = m_writerFiles;
        } catch (const std::exception& e) {
            error = e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, key, id, error] { finishInsert(key, id, error); }, Qt::QueuedConnection);
    });
    return true;
}

void ClipboardHistory::finishInsert(const std::shared_ptr<RowKey>& key, qint64 id,
                                    const QByteArray& error)
{
    const GuiStep step(longestGuiStep);
    ClipData* record = key->owner;
    if (id < 0) {
        qDebug("insert failed %s", error.constData());
        // A record without a row would stand for this content forever and
        // every later copy of it would touch a row that is not there: it
        // goes, and the same content can be captured again.
        if (record && items.removeOne(record)) {
            if (record->hash == lastHash)
                lastHash = -1;
            delete record;
            emit itemsChanged();
        }
        return;
    }
    if (record) {
        record->id = id;
        record->dropPayloads();
    }
    emit rowStored(id);
}

void ClipboardHistory::removeClipData(const ClipData& record)
{
    if (!record.rowKey)
        return;
    const std::shared_ptr<const RowKey> key = record.rowKey;
    write("remove", [this, key](ClipboardStorage& storage) {
        const qint64 id = rowOf(*key);
        if (id >= 0)
            storage.removeRow(id);
    });
}

QByteArray ClipboardHistory::thumbnail(const ClipData& record)
{
    // Until its row is written the record holds its payloads.
    if (record.id < 0)
        return record.thumbnail;
    QByteArray bytes;
    logFailure("thumbnail failed", [&] { bytes = m_storage.thumbnail(record.id); });
    return bytes;
}

bool ClipboardHistory::clipDataChange()
{
    return clipboardChanged(clock());
}

bool ClipboardHistory::clipboardChanged(qint64 seenAtMs)
{
    const GuiStep step(longestGuiStep);
    if (!settings.enabled)
        return false;
    // A capture time in the future also counts as too recent.
    const qint64 since = seenAtMs - lastCapture;
    if (since < captureGuardMs)
        return false;
    // The quiet time runs from when the change was seen; the way here
    // already took part of it.
    const qint64 late = qBound<qint64>(0, clock() - seenAtMs, captureQuietMs);
    checkLater(int(captureQuietMs - late), ++changeGeneration, unlistedLooks);
    return true;
}

void ClipboardHistory::checkLater(int delayMs, qint64 generation, int looksLeft)
{
    QTimer::singleShot(delayMs, this, [this, generation, looksLeft] {
        if (changeGeneration != generation)
            return;
        const GuiStep step(longestGuiStep);
        if (m_reader) {
            startRead(generation, looksLeft);
            return;
        }
        m_unlisted = false;
        checkClipData();
        // An owner that is still setting up lists no formats yet: look again
        // a little later, without holding up the window meanwhile.
        if (m_unlisted && looksLeft > 0)
            checkLater(unlistedLookMs, generation, looksLeft - 1);
    });
}

void ClipboardHistory::startRead(qint64 generation, int looksLeft)
{
    const ClipboardSettings wanted = settings;
    m_reader->read([wanted](const QStringList& formats) { return wantedFormats(formats, wanted); },
                   [this, wanted, generation, looksLeft](platform::ClipboardSnapshot snapshot) {
                       // On the reader's thread: the record, its thumbnail and hash are
                       // made here, so that large content costs the GUI thread nothing.
                       auto result = std::make_shared<ReadResult>();
                       result->status = snapshot.status;
                       if (snapshot.status == platform::ClipboardSnapshot::Read) {
                           result->record = std::make_unique<ClipData>();
                           result->content = readSnapshotContent(
                               snapshot, wanted, result->record.get(), &result->image);
                       }
                       QMetaObject::invokeMethod(
                           this,
                           [this, result, generation, looksLeft] {
                               finishRead(result, generation, looksLeft);
                           },
                           Qt::QueuedConnection);
                   });
}

void ClipboardHistory::finishRead(const std::shared_ptr<ReadResult>& result, qint64 generation,
                                  int looksLeft)
{
    {
        const GuiStep step(longestGuiStep);
        // A newer change reads the clipboard again.
        if (changeGeneration == generation) {
            switch (result->status) {
            case platform::ClipboardSnapshot::Read:
                if (result->content)
                    commitCapture(result->record.release(), result->image);
                break;
            case platform::ClipboardSnapshot::Unlisted:
                // An owner that is still setting up lists no formats yet.
                if (looksLeft > 0)
                    checkLater(unlistedLookMs, generation, looksLeft - 1);
                break;
            case platform::ClipboardSnapshot::TimedOut:
                qDebug("clipboard owner did not answer");
                break;
            default:
                break;
            }
        }
    }
    emit readFinished(result->status);
}

bool ClipboardHistory::checkClipData()
{
    auto* r = new ClipData;
    ClipImage image;
    if (!captureMimeData(r, &image)) {
        delete r;
        return false;
    }
    return commitCapture(r, image);
}

bool ClipboardHistory::commitCapture(ClipData* r, const ClipImage& image)
{
    lastCapture = clock();
    if (r->hash == lastHash) {
        delete r;
        return false;
    }
    lastHash = r->hash;
    if (!image.image.isNull())
        startImageEncoding(r, image);
    r->hasImage = !r->thumbnail.isEmpty();
    r->hasExtra = !r->data.isEmpty();

    bool inserted = false;
    ClipData* old = nullptr;
    for (ClipData* o : qAsConst(items)) {
        if (o->hash == r->hash) {
            old = o;
            break;
        }
    }
    if (old) {
        // The new record stands for the old one's row, also while that row
        // is still being written.
        r->id = old->id;
        r->pinned = old->pinned;
        r->rowKey = old->rowKey;
        if (r->rowKey)
            r->rowKey->owner = r;
        r->updateT = currentMSecsSinceEpoch();
        if (r->rowKey) {
            const std::shared_ptr<const RowKey> key = r->rowKey;
            const qint64 updateT = r->updateT;
            const qint64 hash = r->hash;
            write("update", [this, key, updateT, hash](ClipboardStorage& storage) {
                if (!editRow(storage, *key, [updateT](ClipData& row) { row.updateT = updateT; }))
                    qDebug("update failed %lld", hash);
            });
        }
        items.removeOne(old);
        delete old;
        items.prepend(r);
        if (r->id >= 0)
            r->dropPayloads();
    } else {
        items.prepend(r);
        inserted = insertClipData(r);
    }
    trim();
    emit itemsChanged();
    return inserted;
}

bool ClipboardHistory::captureMimeData(ClipData* record, ClipImage* image)
{
    record->hash = 0;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard->mimeData(QClipboard::Clipboard);
    if (!mime) {
        qDebug("null mimeData ");
        return false;
    }
    const QStringList formats = mime->formats();
    if (formats.isEmpty()) {
        m_unlisted = true;
        return false;
    }
    return readMimeContent(mime, settings, record, image, formats);
}

void ClipboardHistory::startImageEncoding(ClipData* record, const ClipImage& image)
{
    auto job = std::make_shared<ImageJob>();
    job->owner = record;
    record->imageJob = job;
    record->imagePending = true;
    std::shared_ptr<std::atomic<int>> running = m_runningEncodings;
    ++*running;
    AppThread::runAsync([this, job, image, running] {
        // A PNG from the source is stored as it came.
        QByteArray png = image.png;
        if (png.isEmpty()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.image.save(&buffer, "png");
        }
        // Handed back through the event loop: by then the capture that
        // started this has stored its record and knows the row id. The
        // record's destructor cancels the job, and the history deletes its
        // records first: only a live job may reach `this`.
        QMetaObject::invokeMethod(
            qApp,
            [this, job, png] {
                if (!job->cancelled)
                    storeEncodedImage(job, png);
            },
            Qt::QueuedConnection);
        --*running;
    });
}

void ClipboardHistory::storeEncodedImage(const std::shared_ptr<ImageJob>& job,
                                         const QByteArray& png)
{
    const GuiStep step(longestGuiStep);
    ClipData* record = job->owner;
    if (!record->rowKey)
        return;
    const std::shared_ptr<const RowKey> key = record->rowKey;
    write("image", [this, key, job, png](ClipboardStorage& storage) {
        const bool stored = editRow(storage, *key, [&png](ClipData& row) { row.image = png; });
        QMetaObject::invokeMethod(
            this,
            [job, stored] {
                if (stored && !job->cancelled)
                    job->owner->imagePending = false;
            },
            Qt::QueuedConnection);
    });
}

void ClipboardHistory::trim()
{
    int excess = items.size() - settings.maxCount;
    for (int i = items.size() - 1; i >= 0 && excess > 0; --i) {
        ClipData* record = items.at(i);
        if (record->pinned)
            continue;
        items.removeAt(i);
        removeClipData(*record);
        delete record;
        --excess;
    }
}

void ClipboardHistory::togglePin(ClipData* record)
{
    record->pinned = !record->pinned;
    if (record->rowKey) {
        const std::shared_ptr<const RowKey> key = record->rowKey;
        const bool pinned = record->pinned;
        write("pin", [this, key, pinned](ClipboardStorage& storage) {
            editRow(storage, *key, [pinned](ClipData& row) { row.pinned = pinned; });
        });
    }
    emit itemsChanged();
}

void ClipboardHistory::removeRecord(ClipData* record)
{
    removeClipData(*record);
    items.removeOne(record);
    emit itemsChanged();
    delete record;
}

bool ClipboardHistory::clearClipData()
{
    // Every unpinned record goes, also one whose image is still encoding:
    // its row is deleted below, and its encoding is dropped with it.
    for (int i = items.size() - 1; i >= 0; --i) {
        if (!items.at(i)->pinned)
            delete items.takeAt(i);
    }
    write("remove unpinned", [](ClipboardStorage& storage) { storage.removeUnpinned(); });
    emit itemsChanged();
    return true;
}

bool ClipboardHistory::deleteAllClipData()
{
    qDeleteAll(items);
    items.clear();
    write("delete all", [](ClipboardStorage& storage) { storage.removeAll(); });
    emit itemsChanged();
    return true;
}

bool ClipboardHistory::hasPinnedItem() const
{
    for (const ClipData* record : items) {
        if (record->pinned)
            return true;
    }
    return false;
}

bool ClipboardHistory::copyClipData(ClipData* item, QMimeData* target)
{
    // Until its row is written the record holds its payloads.
    if (item->id < 0 && item->rowKey)
        return restoreClipData(target, item, item);
    return modifyClipData(item->id, [this, item, target](ClipData* row) {
        return restoreClipData(target, item, row);
    });
}

bool ClipboardHistory::restoreClipData(QMimeData* target, ClipData* item, const ClipData* row)
{
    if (!row) {
        qDebug("can't find clip data history hash: %llu", quint64(item->hash));
        return false;
    }
    // Set first: the clipboard changes below are this restore, not captures.
    lastHash = item->hash;
    lastCapture = clock();
    QMimeData* mime = target;
    if (!mime) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        mime = globalMimeData(true);
    }
    if (!row->text.isEmpty())
        mime->setText(clipText(row->text));
    if (!row->image.isEmpty()) {
        QByteArray bytes = row->image;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        mime->setImageData(QImageReader(&buffer).read());
    }
    for (const ClipFormat& format : splitFormats(row->formats, row->data))
        mime->setData(format.key, format.payload);

    const int at = items.indexOf(item);
    if (at > 0)
        items.move(at, 0);
    lastCapture = clock();
    if (!target)
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    emit itemsChanged();
    return true;
}
