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

#include <algorithm>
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

ClipboardHistory::ClipboardHistory(const QString& databasePath,
                                   const ClipboardSettings& settings, QObject* parent)
    : QObject(parent), settings(settings), m_storage(databasePath)
{
}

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
    qDeleteAll(items);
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
                &ClipboardHistory::clipDataChange);
}

void ClipboardHistory::open()
{
    m_storage.setStartedAfreshHandler([this] { forgetLostRows(); });
    m_storage.syncSchema();
    loadHistory([this](ClipData* row) {
        onHistoryRow(*row);
        return true;
    });
}

void ClipboardHistory::forgetLostRows()
{
    // No record has its row any more, and the fresh file hands the same ids
    // out again: no id may reach it. The records leave the list once
    // whatever is running now (a capture, a restore) is done with them; a
    // record stored into the fresh file meanwhile stays.
    for (ClipData* record : qAsConst(items))
        record->id = -1;
    QTimer::singleShot(0, this, [this] {
        std::vector<qint64> kept;
        logFailure("load failed", [&] { kept = m_storage.rowIds(); });
        bool dropped = false;
        for (int i = items.size() - 1; i >= 0; --i) {
            if (std::find(kept.begin(), kept.end(), items.at(i)->id) == kept.end()) {
                delete items.takeAt(i);
                dropped = true;
            }
        }
        if (dropped)
            emit itemsChanged();
    });
}

bool ClipboardHistory::loadHistory(const std::function<bool(ClipData*)>& callback)
{
    try {
        m_storage.loadHistory([&callback](const ClipData& row) {
            callback(const_cast<ClipData*>(&row));
        });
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

void ClipboardHistory::updateClipData(const ClipData& record)
{
    m_storage.updateRow(record);
}

bool ClipboardHistory::insertClipData(ClipData* record)
{
    record->createT = currentMSecsSinceEpoch();
    record->updateT = record->createT;
    try {
        record->id = m_storage.insertRow(*record);
        return true;
    } catch (const std::exception& e) {
        qDebug("insert failed %s", e.what());
    } catch (...) {
        qDebug("unknown exception");
    }
    return false;
}

void ClipboardHistory::removeClipData(qint64 id)
{
    logFailure("remove failed", [&] { m_storage.removeRow(id); });
}

QByteArray ClipboardHistory::thumbnail(qint64 id)
{
    QByteArray bytes;
    logFailure("thumbnail failed", [&] { bytes = m_storage.thumbnail(id); });
    return bytes;
}

bool ClipboardHistory::clipDataChange()
{
    const GuiStep step(longestGuiStep);
    if (!settings.enabled)
        return false;
    // A capture time in the future also counts as too recent.
    const qint64 since = currentMSecsSinceEpoch(lastCapture);
    if (since < captureGuardMs)
        return false;
    checkLater(captureQuietMs, ++changeGeneration, unlistedLooks);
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
    lastCapture = currentMSecsSinceEpoch();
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
        r->id = old->id;
        r->pinned = old->pinned;
        r->updateT = currentMSecsSinceEpoch();
        const qint64 updateT = r->updateT;
        const bool touched = modifyClipData(r->id, [this, updateT](ClipData* row) {
            if (!row)
                return false;
            row->updateT = updateT;
            updateClipData(*row);
            return true;
        });
        if (!touched)
            qDebug("update failed %lld", r->hash);
        items.removeOne(old);
        delete old;
        items.prepend(r);
    } else {
        items.prepend(r);
        inserted = insertClipData(r);
        if (!inserted) {
            // A record without a row would stand for this content forever
            // and every later copy of it would touch a row that is not
            // there: it goes, and the same content can be captured again.
            items.removeOne(r);
            delete r;
            r = nullptr;
            lastHash = -1;
        }
    }
    if (r)
        r->dropPayloads();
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
    if (record->id < 0)
        return;
    const bool stored = modifyClipData(record->id, [this, &png](ClipData* row) {
        if (!row)
            return false;
        row->image = png;
        updateClipData(*row);
        return true;
    });
    if (stored)
        record->imagePending = false;
}

void ClipboardHistory::trim()
{
    int excess = items.size() - settings.maxCount;
    for (int i = items.size() - 1; i >= 0 && excess > 0; --i) {
        ClipData* record = items.at(i);
        if (record->pinned)
            continue;
        items.removeAt(i);
        removeClipData(record->id);
        delete record;
        --excess;
    }
}

void ClipboardHistory::togglePin(ClipData* record)
{
    record->pinned = !record->pinned;
    const bool pinned = record->pinned;
    modifyClipData(record->id, [this, pinned](ClipData* row) {
        if (!row)
            return false;
        row->pinned = pinned;
        updateClipData(*row);
        return true;
    });
    emit itemsChanged();
}

void ClipboardHistory::removeRecord(ClipData* record)
{
    removeClipData(record->id);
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
    const bool ok = logFailure("remove failed", [this] { m_storage.removeUnpinned(); });
    emit itemsChanged();
    return ok;
}

bool ClipboardHistory::deleteAllClipData()
{
    qDeleteAll(items);
    items.clear();
    const bool ok = logFailure("delete failed", [this] { m_storage.removeAll(); });
    emit itemsChanged();
    return ok;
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
    lastCapture = currentMSecsSinceEpoch();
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
    lastCapture = currentMSecsSinceEpoch();
    if (!target)
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    emit itemsChanged();
    return true;
}
