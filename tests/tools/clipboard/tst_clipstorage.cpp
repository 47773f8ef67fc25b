#include "core/data/json.h"
#include "support/filebytes.h"
#include "support/fileconditions.h"
#include "support/testenvironment.h"
#include "tools/clipboard/clipboardhistory.h"
#include "tools/clipboard/clipboardstorage.h"
#include "tools/clipboard/clipboardwriter.h"
#include "tools/clipboard/clipdata.h"
#include "tools/clipboard/clipsettings.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A stored record as the capture makes one.
ClipData* textRecord(const QByteArray& text)
{
    auto* r = new ClipData;
    r->text = text;
    r->hash = ClipData::hashBytes(text);
    return r;
}

QList<QByteArray> texts(const ClipboardHistory& history)
{
    QList<QByteArray> out;
    for (const ClipData* r : history.items)
        out << r->text;
    return out;
}

// Runs SQL on the file from outside, as another program would.
void runSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QByteArray message = error ? QByteArray(error) : QByteArray();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, message.constData());
}

// Overwrites the first page of the b-tree `name` (a table or an index) with
// bytes no page holds. The header page stays intact: the file opens and its
// schema reads, and only a statement that reaches that b-tree finds damage.
void damageBtree(const QString& path, const char* name)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    const qint64 root = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
    const qint64 pageSize = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    sqlite3_close(db);
    QVERIFY(root > 1 && pageSize > 0);
    QVERIFY2(!QFile::exists(path + "-wal"), "every change is in the file itself");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((root - 1) * pageSize));
    QCOMPARE(file.write(QByteArray(int(pageSize), '\xee')), pageSize);
}

// Counts the warnings that match a pattern, passing every message on.
class WarningCounter final
{
public:
    explicit WarningCounter(const QString& pattern)
    {
        s_pattern = QRegularExpression(pattern);
        s_count = 0;
        s_previous = qInstallMessageHandler(handle);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && s_pattern.match(text).hasMatch())
            ++s_count;
        s_previous(type, context, text);
    }
    static inline QRegularExpression s_pattern;
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

// While it lives, every database connection the process opens holds at
// most `pages` pages, as a nearly full disk would: a larger write fails with
// "database or disk is full".
class PageLimit final
{
public:
    explicit PageLimit(int pages)
    {
        s_pages = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
    }
    ~PageLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit)); }
    PageLimit(const PageLimit&) = delete;
    PageLimit& operator=(const PageLimit&) = delete;

private:
    static int limit(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        const QByteArray sql = "PRAGMA max_page_count = " + QByteArray::number(s_pages);
        return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    static inline int s_pages = 0;
};

} // namespace

class ClipStorageTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hashBytes_data();
    void hashBytes();
    void formatsCutBackIntoPayloads();
    void databaseFileIsPrivate_data();
    void databaseFileIsPrivate();
    void roundTrip();
    void rowIdsAre64Bit();
    void duplicateHashFailsAndLeavesNoId();
    void modifyMissingRowCallsOnceWithNull();
    void trimKeepsPinned_data();
    void trimKeepsPinned();
    void removeAllKeepsPinned();
    void deleteAllEmptiesEverything();
    void changesBeforeTheRowIsWrittenReachIt();
    void pendingChangesReachTheFileAtTheEnd();
    void largeRowCostsTheGuiThreadLittle();
    void writerEndsWithinItsBound();
    void journalGoesIntoTheFileAfterTheCommit();
    void failedWriteLeavesNoJournal_data();
    void failedWriteLeavesNoJournal();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void damagedPagesAreKeptAside_data();
    void damagedPagesAreKeptAside();
    void earlierDamagedFilesStay_data();
    void earlierDamagedFilesStay();
    void otherShapeKeepsCommonColumns();
    void settingsAreReadWithBounds_data();
    void settingsAreReadWithBounds();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dbPath() const { return m_dir->filePath(QStringLiteral("clip.bdb1")); }
    std::unique_ptr<ClipboardHistory> openHistory(int maxCount = 128)
    {
        ClipboardSettings settings;
        settings.types = defaultClipTypes();
        settings.maxCount = maxCount;
        auto history = std::make_unique<ClipboardHistory>(dbPath(), settings);
        history->open();
        return history;
    }
    // Inserts records whose updateT differ (the column is UNIQUE), and
    // waits until they are written.
    void insertTexts(ClipboardHistory& history, const QList<QByteArray>& list)
    {
        for (const QByteArray& text : list) {
            ClipData* r = textRecord(text);
            history.items.prepend(r);
            QVERIFY(history.insertClipData(r));
            QTest::qWait(2);
        }
        QVERIFY(history.flushWrites());
    }
};

void ClipStorageTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void ClipStorageTest::hashBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("hash");
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("abc") << QByteArray("abc") << qint64(96354);
    // High bytes count as negative values.
    QTest::newRow("0xff") << QByteArray("\xff", 1) << qint64(-1);
    QTest::newRow("a 0x80") << QByteArray("a\x80", 2) << qint64(97 * 31 - 128);
    // Wraps around in 64 bits rather than overflowing into undefined land.
    qint64 h = 0;
    const QByteArray long40(40, 'z');
    for (int i = 0; i < 40; ++i)
        h = qint64(quint64(h) * 31u + quint64('z'));
    QTest::newRow("wraps") << long40 << h;
    // Every length around the blocks the hash takes at once, and a long
    // run, against the definition step by step.
    QRandomGenerator random(30);
    for (const int length : {1, 7, 8, 9, 15, 16, 17, 23, 1048579}) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        quint64 stepwise = 0;
        for (const char c : bytes)
            stepwise = stepwise * 31u + quint64(qint64(static_cast<signed char>(c)));
        QTest::addRow("%d random bytes", length) << bytes << qint64(stepwise);
    }
}

void ClipStorageTest::hashBytes()
{
    QFETCH(QByteArray, bytes);
    QTEST(ClipData::hashBytes(bytes), "hash");
}

void ClipStorageTest::formatsCutBackIntoPayloads()
{
    const QList<ClipFormat> formats{{"text/html", QByteArray(120, 'h')},
                                    {"text/rtf", QByteArray(300, 'r')}};
    const QByteArray json = formatsJson(formats);
    QCOMPARE(json, QByteArray(R"([{"key":"text/html","size":120},{"key":"text/rtf","size":300}])"));
    const QByteArray data = formats.at(0).payload + formats.at(1).payload;
    const QList<ClipFormat> back = splitFormats(json, data);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).key, QStringLiteral("text/html"));
    QCOMPARE(back.at(1).payload, formats.at(1).payload);
    // Short data: the entries up to the first that does not fit.
    QCOMPARE(splitFormats(json, data.left(400)).size(), 1);
    // Sizes that point outside, or are no numbers, give nothing past them.
    QCOMPARE(splitFormats(R"([{"key":"a","size":-5},{"key":"b","size":1}])", "xy").size(), 0);
    QCOMPARE(splitFormats("not json", data).size(), 0);
}

void ClipStorageTest::databaseFileIsPrivate_data()
{
    QTest::addColumn<int>("existingMode"); // 0: no file yet
    QTest::newRow("missing file") << 0;
    // Made by an older version, or copied in by the user.
    QTest::newRow("existing, readable by all") << 0644;
}

void ClipStorageTest::databaseFileIsPrivate()
{
    QFETCH(int, existingMode);
    if (existingMode != 0) {
        runSql(dbPath(), "CREATE TABLE other (x INTEGER)");
        QCOMPARE(::chmod(QFile::encodeName(dbPath()).constData(), mode_t(existingMode)), 0);
    }
    auto history = openHistory();
    QVERIFY(history->items.isEmpty());
    QVERIFY(QFile::exists(dbPath()));
    struct stat st
    {};
    QCOMPARE(::stat(QFile::encodeName(dbPath()).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // WAL mode: a change leaves its journal beside the file, as private.
    insertTexts(*history, {"one"});
    QCOMPARE(::stat(QFile::encodeName(dbPath() + "-wal").constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void ClipStorageTest::roundTrip()
{
    {
        auto history = openHistory();
        insertTexts(*history, {"one", "two", "three"});
        ClipData* two = history->items.at(1);
        history->togglePin(two);
        // Touch "one": it becomes the newest.
        const qint64 oneId = history->items.at(2)->id;
        QTest::qWait(2);
        QVERIFY(history->modifyClipData(oneId, [&](ClipData* row) {
            if (!row)
                return false;
            row->updateT = QDateTime::currentMSecsSinceEpoch();
            history->updateClipData(*row);
            return true;
        }));
        history->removeRecord(history->items.at(0)); // "three"
    }
    auto history = openHistory();
    QCOMPARE(texts(*history), (QList<QByteArray>{"one", "two"}));
    QVERIFY(!history->items.at(0)->pinned);
    QVERIFY(history->items.at(1)->pinned);
    QCOMPARE(history->items.at(0)->hash, ClipData::hashBytes("one"));

    // A full record: every column comes back.
    auto* full = textRecord("full");
    full->thumbnail = "thumb";
    full->image = "image";
    full->hasImage = true;
    full->formats = formatsJson({{"text/html", "<b>x</b>"}});
    full->data = "<b>x</b>";
    full->hasExtra = true;
    history->items.prepend(full);
    QVERIFY(history->insertClipData(full));
    // Shown from memory until the row is written, from the row after.
    QCOMPARE(history->thumbnail(*full), QByteArray("thumb"));
    QVERIFY(history->flushWrites());
    QVERIFY(full->id >= 0);
    QVERIFY(full->thumbnail.isEmpty());
    QCOMPARE(history->thumbnail(*full), QByteArray("thumb"));
    const std::unique_ptr<ClipData> row = history->storage().loadRow(full->id);
    QVERIFY(row);
    QCOMPARE(row->image, QByteArray("image"));
    QCOMPARE(row->formats, formatsJson({{"text/html", "<b>x</b>"}}));
    QCOMPARE(row->data, QByteArray("<b>x</b>"));
    QVERIFY(row->hasImage && row->hasExtra && !row->pinned);
    QCOMPARE(row->createT, full->createT);
    ClipData missing;
    missing.id = full->id + 1000;
    QCOMPARE(history->thumbnail(missing), QByteArray());
}

void ClipStorageTest::rowIdsAre64Bit()
{
    {
        auto history = openHistory();
    }
    // The next row id passes 2^32.
    runSql(dbPath(), "INSERT INTO clipboard (id, hash, createT, updateT, pinned) "
                     "VALUES (4294967300, 1, 1, 1, 0)");
    auto history = openHistory();
    QCOMPARE(history->items.size(), 1);
    QCOMPARE(history->items.at(0)->id, Q_INT64_C(4294967300));
    insertTexts(*history, {"after"});
    QCOMPARE(history->items.at(0)->id, Q_INT64_C(4294967301));
    QVERIFY(history->modifyClipData(Q_INT64_C(4294967301),
                                    [](ClipData* row) { return row && row->text == "after"; }));
}

void ClipStorageTest::duplicateHashFailsAndLeavesNoId()
{
    auto history = openHistory();
    insertTexts(*history, {"same"});
    QTest::qWait(2);
    std::unique_ptr<ClipData> again(textRecord("same"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("insert failed .*UNIQUE"));
    history->insertClipData(again.get());
    QVERIFY(history->flushWrites());
    QCOMPARE(again->id, qint64(-1));
}

void ClipStorageTest::modifyMissingRowCallsOnceWithNull()
{
    auto history = openHistory();
    int calls = 0;
    bool gotNull = false;
    QVERIFY(!history->modifyClipData(42, [&](ClipData* row) {
        ++calls;
        gotNull = row == nullptr;
        return false;
    }));
    QCOMPARE(calls, 1);
    QVERIFY(gotNull);
}

void ClipStorageTest::trimKeepsPinned_data()
{
    QTest::addColumn<int>("pinnedOldest");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<bool>("newestKept");
    // 11 records, maxCount 10: the oldest goes.
    QTest::newRow("none pinned") << 0 << 10 << true;
    // The 10 oldest pinned: the new record is the only one that can go.
    QTest::newRow("ten pinned") << 10 << 10 << false;
    QTest::newRow("all pinned") << 11 << 11 << true;
}

void ClipStorageTest::trimKeepsPinned()
{
    QFETCH(int, pinnedOldest);
    auto history = openHistory(10);
    QList<QByteArray> list;
    for (int i = 0; i < 11; ++i)
        list << QByteArray::number(i);
    insertTexts(*history, list);
    for (int i = 0; i < pinnedOldest; ++i)
        history->togglePin(history->items.at(10 - i));
    history->trim();
    QTEST(int(history->items.size()), "expectedCount");
    QTEST(texts(*history).contains("10"), "newestKept");
    // The table holds the same records.
    QVERIFY(history->flushWrites());
    auto reloaded = openHistory(10);
    QCOMPARE(texts(*reloaded), texts(*history));
}

void ClipStorageTest::removeAllKeepsPinned()
{
    auto history = openHistory();
    insertTexts(*history, {"a", "b", "c"});
    history->togglePin(history->items.at(1));
    // A record still encoding its image goes too: its row is deleted.
    history->items.at(0)->imagePending = true;
    QVERIFY(history->clearClipData());
    QCOMPARE(texts(*history), QList<QByteArray>{"b"});
    QVERIFY(history->flushWrites());
    auto reloaded = openHistory();
    QCOMPARE(texts(*reloaded), QList<QByteArray>{"b"});
}

void ClipStorageTest::deleteAllEmptiesEverything()
{
    auto history = openHistory();
    insertTexts(*history, {"a", "b"});
    history->togglePin(history->items.at(0));
    QSignalSpy changed(history.get(), &ClipboardHistory::itemsChanged);
    QVERIFY(history->deleteAllClipData());
    QVERIFY(history->items.isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(history->flushWrites());
    QVERIFY(openHistory()->items.isEmpty());
}

// The window changes records whose rows are still on their way to the file:
// each change reaches the row, in the order made.
void ClipStorageTest::changesBeforeTheRowIsWrittenReachIt()
{
    auto history = openHistory();
    QList<ClipData*> made;
    for (const char* text : {"a", "b", "c"}) {
        ClipData* r = textRecord(text);
        history->items.prepend(r);
        QVERIFY(history->insertClipData(r));
        made << r;
        // updateT is UNIQUE; no event is handled meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    history->togglePin(made.at(0));
    history->removeRecord(made.at(1));
    QCOMPARE(made.at(0)->id, qint64(-1));
    QVERIFY(history->flushWrites());
    QVERIFY(made.at(0)->id >= 0 && made.at(2)->id > made.at(0)->id);

    auto reloaded = openHistory();
    QCOMPARE(texts(*reloaded), (QList<QByteArray>{"c", "a"}));
    QVERIFY(reloaded->items.at(1)->pinned);
    QCOMPARE(reloaded->items.at(1)->id, made.at(0)->id);
}

void ClipStorageTest::pendingChangesReachTheFileAtTheEnd()
{
    QList<QByteArray> list;
    {
        auto history = openHistory();
        for (int i = 0; i < 20; ++i) {
            list.prepend(QByteArray::number(i) + QByteArray(100000, 'p'));
            ClipData* r = textRecord(list.first());
            history->items.prepend(r);
            history->insertClipData(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    QCOMPARE(texts(*openHistory()), list);
}

// Storing a row of 100 MB costs the GUI thread as little as a small one:
// the write runs on the writer's thread. Its CPU time, which load does not
// stretch, is measured.
void ClipStorageTest::largeRowCostsTheGuiThreadLittle()
{
    const auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    };
    auto history = openHistory();
    const QByteArray big(100 * 1024 * 1024, 'x');
    ClipData* r = textRecord(big);
    history->items.prepend(r);
    const double before = threadCpuMs();
    QVERIFY(history->insertClipData(r));
    const double cost = threadCpuMs() - before;
    QVERIFY2(cost <= 16, qPrintable(QString::number(cost) + " ms"));
    QVERIFY(history->flushWrites(300000));
    QVERIFY(r->id >= 0);
    QCOMPARE(history->storage().loadRow(r->id)->text.size(), big.size());
}

void ClipStorageTest::writerEndsWithinItsBound()
{
    ClipboardWriter writer(dbPath(), nullptr);
    std::atomic<int> queuedRan{0};
    writer.post("slow", [](ClipboardStorage&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    for (int i = 0; i < 3; ++i)
        writer.post("queued", [&queuedRan](ClipboardStorage&) { ++queuedRan; });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("4 changes not stored"));
    writer.finish(50);
    QCOMPARE(queuedRan.load(), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("late not stored"));
    writer.post("late", [&queuedRan](ClipboardStorage&) { ++queuedRan; });
    QCOMPARE(queuedRan.load(), 0);
}

// A commit does not wait for the journal to be copied into the file (with
// its syncs to disk): the writer hands the change back first and copies the
// journal in once nothing is queued, so that the journal stays bounded.
void ClipStorageTest::journalGoesIntoTheFileAfterTheCommit()
{
    // More than the 1,000 pages at which SQLite would copy within the commit.
    const QByteArray big(6 * 1024 * 1024, 'j');
    const auto fileSize = [this] { return QFileInfo(dbPath()).size(); };
    {
        ClipboardStorage storage(dbPath());
        storage.deferCheckpoints();
        QVERIFY(storage.syncSchema());
        const qint64 empty = fileSize();
        ClipData r;
        r.text = big;
        r.hash = ClipData::hashBytes(big);
        r.createT = r.updateT = 1;
        QVERIFY(storage.insertRow(r) > 0);
        QCOMPARE(fileSize(), empty);
        // With more changes queued it waits for a larger journal.
        QVERIFY(!storage.checkpointIfDue(false));
        QVERIFY(storage.checkpointIfDue(true));
        QVERIFY(fileSize() > big.size());
        QVERIFY(!storage.checkpointIfDue(true));
    }
    QFile::remove(dbPath());
    QVERIFY(ClipboardStorage(dbPath()).syncSchema());
    ClipboardWriter writer(dbPath(), nullptr);
    writer.post("insert", [&big](ClipboardStorage& storage) {
        ClipData r;
        r.text = big;
        r.hash = 2;
        r.createT = r.updateT = 2;
        storage.insertRow(r);
    });
    QVERIFY(writer.flush(60000));
    QVERIFY(fileSize() > big.size());
}

// A copy too large for the room left: the insert fails, and the journal it
// filled is cut back at once, so that the disk does not stay full for every
// other program. A small copy after it is stored.
void ClipStorageTest::failedWriteLeavesNoJournal_data()
{
    QTest::addColumn<bool>("fullFileSystem");
    // The database is bounded in pages; the disk itself has room.
    QTest::newRow("page bound") << false;
    // The folder's file system fills up: the journal takes its last bytes,
    // and copying the journal into the file needs more.
    QTest::newRow("full file system") << true;
}

void ClipStorageTest::failedWriteLeavesNoJournal()
{
    QFETCH(bool, fullFileSystem);
    constexpr qint64 diskBytes = 16 * 1024 * 1024;
    std::unique_ptr<testsupport::TmpfsMount> disk;
    std::unique_ptr<PageLimit> limit;
    if (fullFileSystem) {
        disk = std::make_unique<testsupport::TmpfsMount>(
            m_dir->path(), "size=" + QByteArray::number(diskBytes) + ",mode=0700");
        if (!disk->ok())
            QSKIP(qPrintable(QStringLiteral("mounting a small tmpfs was refused (%1): a "
                                            "full-disk test needs the right to mount")
                                 .arg(disk->error())));
    } else {
        limit = std::make_unique<PageLimit>(2560); // 10 MB in pages of 4 KB
    }
    const auto freeBytes = [this] {
        struct statvfs fs
        {};
        return statvfs(QFile::encodeName(m_dir->path()).constData(), &fs) == 0
                   ? qint64(fs.f_bavail) * qint64(fs.f_frsize)
                   : qint64(-1);
    };
    const QString journal = dbPath() + QStringLiteral("-wal");
    {
        auto history = openHistory();
        insertTexts(*history, {"first", "second"});

        ClipData* big = textRecord(QByteArray(diskBytes + 4 * 1024 * 1024, 'b'));
        history->items.prepend(big);
        QVERIFY(history->insertClipData(big));
        QVERIFY(history->flushWrites(120000));
        // A record without a row goes; the rows before it stay.
        QTRY_COMPARE_WITH_TIMEOUT(texts(*history), (QList<QByteArray>{"second", "first"}), 10000);
        const qint64 left = QFileInfo(journal).size();
        QVERIFY2(left < 64 * 1024, qPrintable(QString::number(left)));
        if (fullFileSystem) {
            const qint64 free = freeBytes();
            QVERIFY2(free > diskBytes * 3 / 4, qPrintable(QString::number(free)));
        }

        insertTexts(*history, {"later"});
        QCOMPARE(texts(*history), (QList<QByteArray>{"later", "second", "first"}));
        QVERIFY(history->items.at(0)->id >= 0);
    }
    // Every row is in the file.
    QCOMPARE(texts(*openHistory()), (QList<QByteArray>{"later", "second", "first"}));
}

void ClipStorageTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text file") << QByteArray("these are no database pages\n").repeated(200);
    QByteArray header("SQLite format 3\0", 16);
    QTest::newRow("damaged header") << header + QByteArray(4080, '\xee');
}

void ClipStorageTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(testsupport::writeBytes(dbPath(), bytes));
    auto history = openHistory();
    QVERIFY(history->items.isEmpty());
    QCOMPARE(history->brokenPath(), dbPath() + ".broken");
    QCOMPARE(testsupport::readBytes(dbPath() + ".broken"), bytes);
    // The new file works.
    insertTexts(*history, {"fresh"});
    QCOMPARE(texts(*openHistory()), QList<QByteArray>{"fresh"});
}

void ClipStorageTest::damagedPagesAreKeptAside_data()
{
    QTest::addColumn<QByteArray>("btree");
    QTest::addColumn<bool>("foundByLoad");
    // The rows themselves: the history load meets the damage.
    QTest::newRow("table") << QByteArray("clipboard") << true;
    // The index of the hash column: the load never reads it, the next
    // insert does.
    QTest::newRow("hash index") << QByteArray("sqlite_autoindex_clipboard_1") << false;
}

void ClipStorageTest::damagedPagesAreKeptAside()
{
    QFETCH(QByteArray, btree);
    QFETCH(bool, foundByLoad);
    {
        auto history = openHistory();
        insertTexts(*history, {"a", "b", "c", "d", "e"});
        history->togglePin(history->items.at(2));
    }
    damageBtree(dbPath(), btree.constData());
    const QByteArray damaged = testsupport::readBytes(dbPath());

    const WarningCounter keptAside("kept aside");
    auto history = openHistory();
    QSignalSpy changed(history.get(), &ClipboardHistory::itemsChanged);
    QCOMPARE(history->brokenPath().isEmpty(), !foundByLoad);
    QCOMPARE(history->items.size(), foundByLoad ? 0 : 5);

    // The capture that meets the damage is stored in the fresh file, and so
    // are the ones after it.
    insertTexts(*history, {"fresh"});
    QCOMPARE(history->brokenPath(), dbPath() + ".broken");
    QCOMPARE(testsupport::readBytes(dbPath() + ".broken"), damaged);
    insertTexts(*history, {"later"});
    // The records of the damaged file leave the list: their ids are the
    // fresh file's now.
    if (!foundByLoad)
        QTRY_VERIFY(!changed.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(texts(*history), (QList<QByteArray>{"later", "fresh"}));
    QVERIFY(history->modifyClipData(history->items.at(1)->id,
                                    [](ClipData* row) { return row && row->text == "fresh"; }));
    QCOMPARE(keptAside.count(), 1);
    QCOMPARE(texts(*openHistory()), (QList<QByteArray>{"later", "fresh"}));
}

void ClipStorageTest::earlierDamagedFilesStay_data()
{
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one earlier") << QStringList{".broken"} << ".broken1";
    QTest::newRow("two earlier") << QStringList{".broken", ".broken1"} << ".broken2";
    QTest::newRow("a gap") << QStringList{".broken", ".broken2"} << ".broken1";
}

void ClipStorageTest::earlierDamagedFilesStay()
{
    QFETCH(QStringList, earlier);
    QFETCH(QString, expected);
    for (const QString& suffix : earlier)
        QVERIFY(testsupport::writeBytes(dbPath() + suffix, suffix.toUtf8()));
    const QByteArray damaged = QByteArray("no database\n").repeated(400);
    QVERIFY(testsupport::writeBytes(dbPath(), damaged));
    auto history = openHistory();
    QCOMPARE(history->brokenPath(), dbPath() + expected);
    QCOMPARE(testsupport::readBytes(dbPath() + expected), damaged);
    for (const QString& suffix : earlier)
        QCOMPARE(testsupport::readBytes(dbPath() + suffix), suffix.toUtf8());
    insertTexts(*history, {"fresh"});
    QCOMPARE(texts(*openHistory()), QList<QByteArray>{"fresh"});
}

void ClipStorageTest::otherShapeKeepsCommonColumns()
{
    // An older shape: no image or further-format columns, one of its own.
    runSql(dbPath(), "CREATE TABLE clipboard (id INTEGER PRIMARY KEY, hash INTEGER, "
                     "createT INTEGER, updateT INTEGER, pinned INTEGER, text TEXT, legacy TEXT); "
                     "INSERT INTO clipboard VALUES (7, 11, 5, 5, 1, 'old', 'x');"
                     "INSERT INTO clipboard VALUES (8, 12, 6, 6, 0, NULL, 'y');");
    auto history = openHistory();
    // The row with a NULL where the declared table wants a value is dropped.
    QCOMPARE(texts(*history), QList<QByteArray>{"old"});
    QCOMPARE(history->items.at(0)->id, qint64(7));
    QVERIFY(history->items.at(0)->pinned);
    QVERIFY(!history->items.at(0)->hasImage);
    insertTexts(*history, {"new"});
    QCOMPARE(texts(*openHistory()), (QList<QByteArray>{"new", "old"}));
}

void ClipStorageTest::settingsAreReadWithBounds_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("maxDataSize");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("empty") << QByteArray("{}") << true << 128 << 10 << defaultClipTypes();
    QTest::newRow("low") << QByteArray(R"({"maxCount":5,"maxDataSize":0,"on":0})") << false << 10
                         << 1 << defaultClipTypes();
    QTest::newRow("high") << QByteArray(R"({"maxCount":10000,"maxDataSize":100,"on":2})") << false
                          << 4999 << 99 << defaultClipTypes();
    QTest::newRow("huge count") << QByteArray(R"({"maxCount":10000000000})") << true << 4999 << 10
                                << defaultClipTypes();
    QTest::newRow("duplicates") << QByteArray(R"({"types":["image","image","text/plain"]})") << true
                                << 128 << 10 << QStringList{"image", "text/plain"};
    QTest::newRow("no object") << QByteArray("[1]") << true << 128 << 10 << defaultClipTypes();
}

void ClipStorageTest::settingsAreReadWithBounds()
{
    QFETCH(QByteArray, config);
    JSON json;
    json.setText(QString::fromUtf8(config));
    const ClipboardSettings s = readClipboardSettings(json);
    QTEST(s.enabled, "enabled");
    QTEST(s.maxCount, "maxCount");
    QTEST(s.maxDataSize, "maxDataSize");
    QTEST(s.types, "types");
}

BRIMLET_TEST_GUILESS_MAIN(ClipStorageTest)
#include "tst_clipstorage.moc"
