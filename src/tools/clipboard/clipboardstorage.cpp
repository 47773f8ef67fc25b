#include "tools/clipboard/clipboardstorage.h"

#include "tools/clipboard/clipdata.h"

#include <QFile>
#include <QStringList>
#include <QtDebug>

#include <sqlite3.h>

#include <type_traits>
#include <utility>

namespace {

// The declared table. Its text is compared with the stored one to find a
// table of another shape.
const char createTableSql[] = "CREATE TABLE \"clipboard\" ("
                              "\"id\" INTEGER PRIMARY KEY NOT NULL, "
                              "\"hash\" INTEGER UNIQUE NOT NULL, "
                              "\"createT\" INTEGER NOT NULL, "
                              "\"updateT\" INTEGER UNIQUE NOT NULL, "
                              "\"pinned\" INTEGER NOT NULL, "
                              "\"text\" TEXT DEFAULT (0) NOT NULL, "
                              "\"hasImage\" INTEGER DEFAULT (0) NOT NULL, "
                              "\"image\" BLOB DEFAULT (0) NOT NULL, "
                              "\"thumbnail\" BLOB DEFAULT (0) NOT NULL, "
                              "\"hasExtra\" INTEGER DEFAULT (0) NOT NULL, "
                              "\"formats\" TEXT DEFAULT (0) NOT NULL, "
                              "\"data\" BLOB DEFAULT (0) NOT NULL)";

const char* const columnNames[] = {"id",       "hash",  "createT",   "updateT",  "pinned",  "text",
                                   "hasImage", "image", "thumbnail", "hasExtra", "formats", "data"};

// Binds every column but id from `record`, parameters 1 to 11 in declared
// order. The payloads are read where they are: `record` outlives the
// statement.
void bindColumns(SqliteStatement& s, const ClipData& record)
{
    s.bind(1, record.hash)
        .bind(2, record.createT)
        .bind(3, record.updateT)
        .bind(4, record.pinned ? 1 : 0)
        .bindTextInPlace(5, record.text)
        .bind(6, record.hasImage ? 1 : 0)
        .bindBlobInPlace(7, record.image)
        .bindBlobInPlace(8, record.thumbnail)
        .bind(9, record.hasExtra ? 1 : 0)
        .bindTextInPlace(10, record.formats)
        .bindBlobInPlace(11, record.data);
}

} // namespace

ClipboardStorage::ClipboardStorage(QString path) : m_path(std::move(path)) {}

template <typename Operation>
auto ClipboardStorage::guarded(Operation operation) -> decltype(operation())
{
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            m_freshUnproven = false;
            return;
        } else {
            auto result = operation();
            m_freshUnproven = false;
            return result;
        }
    } catch (const StorageError& error) {
        if (!error.damaged() || !startAfresh(error))
            throw;
    }
    return operation();
}

bool ClipboardStorage::syncSchema()
{
    try {
        guarded([this] { openAndSync(); });
        return true;
    } catch (const StorageError& error) {
        m_db.close();
        qDebug("clipboard database: %s", error.what());
    }
    return false;
}

void ClipboardStorage::openAndSync()
{
    m_db.open(m_path);
    if (!m_startsAfresh)
        sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (m_deferCheckpoints) {
        // Replaces the checkpoint SQLite runs inside a commit.
        m_journalPages = 0;
        sqlite3_wal_hook(
            m_db.handle(),
            [](void* self, sqlite3*, const char*, int pages) {
                static_cast<ClipboardStorage*>(self)->m_journalPages = pages;
                return SQLITE_OK;
            },
            this);
    }
    if (m_interrupt) {
        sqlite3_progress_handler(
            m_db.handle(), 1000,
            [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool>*>(m_interrupt));
    }
    createOrMigrate();
}

bool ClipboardStorage::checkpointIfDue(bool idle)
{
    constexpr int duePages = 1000;
    if (!m_db.isOpen() || m_journalPages < (idle ? duePages : 4 * duePages))
        return false;
    m_journalPages = 0;
    // Passive: what a reader still uses stays in the journal for the next.
    const int rc = sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             nullptr, nullptr);
    if (rc != SQLITE_OK)
        qDebug("clipboard database: checkpoint failed: %s", sqlite3_errmsg(m_db.handle()));
    return true;
}

void ClipboardStorage::leaveFileToWriter()
{
    m_startsAfresh = false;
    if (m_db.isOpen())
        sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

bool ClipboardStorage::startAfresh(const StorageError& damage)
{
    if (m_givenUp || !m_startsAfresh)
        return false;
    if (m_freshUnproven) {
        m_givenUp = true;
        qWarning("clipboard database: the fresh file is damaged too; no more files are kept aside");
        return false;
    }
    m_db.close();
    if (!moveAside(damage)) {
        m_givenUp = true;
        return false;
    }
    try {
        openAndSync();
    } catch (const StorageError& error) {
        m_db.close();
        qWarning("clipboard database: cannot start a fresh file: %s", error.what());
        return false;
    }
    m_freshUnproven = true;
    if (m_startedAfresh)
        m_startedAfresh();
    return true;
}

bool ClipboardStorage::moveAside(const StorageError& damage)
{
    // Never over an earlier damaged file: that one may hold what the user
    // wants back.
    QString target = m_path + QStringLiteral(".broken");
    for (int n = 1; QFile::exists(target); ++n)
        target = m_path + QStringLiteral(".broken") + QString::number(n);
    if (!QFile::rename(m_path, target)) {
        qWarning("clipboard database damaged (%s): cannot keep it aside as %s", damage.what(),
                 qPrintable(target));
        return false;
    }
    // Its journal belongs to it, not to the new file.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString journal = m_path + QLatin1String(suffix);
        if (QFile::exists(journal))
            QFile::rename(journal, target + QLatin1String(suffix));
    }
    m_brokenPath = target;
    qWarning("clipboard database damaged (%s): kept aside as %s, a fresh one started",
             damage.what(), qPrintable(target));
    return true;
}

void ClipboardStorage::createOrMigrate()
{
    QByteArray stored;
    {
        SqliteStatement s(m_db.handle(),
                          "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        s.bindText(1, "clipboard");
        if (s.step())
            stored = s.bytes(0);
    }
    if (stored == createTableSql)
        return;
    SqliteTransaction transaction(m_db);
    if (stored.isEmpty()) {
        m_db.exec(createTableSql);
        transaction.commit();
        return;
    }
    // Another shape: copy the columns both have into the declared table. The
    // names put into SQL are ours, never the file's.
    QStringList oldColumns;
    {
        SqliteStatement s(m_db.handle(), "SELECT name FROM pragma_table_info(?)");
        s.bindText(1, "clipboard");
        while (s.step())
            oldColumns << QString::fromUtf8(s.bytes(0));
    }
    QStringList common;
    for (const char* name : columnNames) {
        if (oldColumns.contains(QLatin1String(name)))
            common << QStringLiteral("\"%1\"").arg(QLatin1String(name));
    }
    m_db.exec("DROP TABLE IF EXISTS \"clipboard_sync\"");
    QByteArray create(createTableSql);
    create.replace("\"clipboard\"", "\"clipboard_sync\"");
    m_db.exec(create.constData());
    if (!common.isEmpty()) {
        const QByteArray list = common.join(QLatin1Char(',')).toUtf8();
        const QByteArray copy = "INSERT OR IGNORE INTO \"clipboard_sync\" (" + list + ") SELECT " +
                                list + " FROM \"clipboard\"";
        m_db.exec(copy.constData());
    }
    m_db.exec("DROP TABLE \"clipboard\"");
    m_db.exec("ALTER TABLE \"clipboard_sync\" RENAME TO \"clipboard\"");
    transaction.commit();
}

void ClipboardStorage::loadHistory(const std::function<void(const ClipData&)>& row)
{
    guarded([&] {
        SqliteStatement s(m_db.handle(), "SELECT id, hash, text, hasImage, hasExtra, pinned "
                                         "FROM \"clipboard\" ORDER BY updateT ASC");
        while (s.step()) {
            ClipData record;
            record.id = s.int64(0);
            record.hash = s.int64(1);
            record.text = s.bytes(2);
            record.hasImage = s.int64(3) != 0;
            record.hasExtra = s.int64(4) != 0;
            record.pinned = s.int64(5) != 0;
            row(record);
        }
    });
}

std::unique_ptr<ClipData> ClipboardStorage::loadRow(qint64 id)
{
    return guarded([&]() -> std::unique_ptr<ClipData> {
        SqliteStatement s(m_db.handle(),
                          "SELECT id, hash, createT, updateT, pinned, text, hasImage, image, "
                          "thumbnail, hasExtra, formats, data FROM \"clipboard\" WHERE id = ?");
        s.bind(1, id);
        if (!s.step())
            return nullptr;
        auto record = std::make_unique<ClipData>();
        record->id = s.int64(0);
        record->hash = s.int64(1);
        record->createT = s.int64(2);
        record->updateT = s.int64(3);
        record->pinned = s.int64(4) != 0;
        record->text = s.bytes(5);
        record->hasImage = s.int64(6) != 0;
        record->image = s.bytes(7);
        record->thumbnail = s.bytes(8);
        record->hasExtra = s.int64(9) != 0;
        record->formats = s.bytes(10);
        record->data = s.bytes(11);
        return record;
    });
}

std::vector<qint64> ClipboardStorage::rowIds()
{
    return guarded([&] {
        std::vector<qint64> ids;
        SqliteStatement s(m_db.handle(), "SELECT id FROM \"clipboard\"");
        while (s.step())
            ids.push_back(s.int64(0));
        return ids;
    });
}

void ClipboardStorage::change(const char* sql, const std::function<void(SqliteStatement&)>& bind)
{
    try {
        guarded([&] {
            SqliteTransaction transaction(m_db);
            SqliteStatement s(m_db.handle(), sql);
            if (bind)
                bind(s);
            s.run();
            transaction.commit();
        });
    } catch (const StorageError&) {
        emptyJournal();
        throw;
    }
}

void ClipboardStorage::emptyJournal()
{
    // The pages a failed write put into the journal are rolled back, but the
    // journal file keeps its size: after a copy too large for the disk, the
    // disk would stay full. They go first: the copy of the journal into the
    // file below grows the file, which on a full disk they leave no room
    // for. Then the journal can be cut to nothing.
    if (!m_db.isOpen())
        return;
    m_db.cutJournalToLastCommit();
    if (sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr) == SQLITE_OK)
        m_journalPages = 0;
}

void ClipboardStorage::updateRow(const ClipData& record)
{
    change("UPDATE \"clipboard\" SET hash = ?1, createT = ?2, updateT = ?3, pinned = ?4, "
           "text = ?5, hasImage = ?6, image = ?7, thumbnail = ?8, hasExtra = ?9, "
           "formats = ?10, data = ?11 WHERE id = ?12",
           [&record](SqliteStatement& s) {
               bindColumns(s, record);
               s.bind(12, record.id);
           });
}

qint64 ClipboardStorage::insertRow(const ClipData& record)
{
    change("INSERT INTO \"clipboard\" (hash, createT, updateT, pinned, text, hasImage, "
           "image, thumbnail, hasExtra, formats, data) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
           [&record](SqliteStatement& s) { bindColumns(s, record); });
    // The connection's own last insert; the commit does not change it, and
    // a fresh file started on the way is the connection's now.
    return m_db.lastInsertRowId();
}

void ClipboardStorage::removeRow(qint64 id)
{
    change("DELETE FROM \"clipboard\" WHERE id = ?", [id](SqliteStatement& s) { s.bind(1, id); });
}

void ClipboardStorage::removeUnpinned()
{
    change("DELETE FROM \"clipboard\" WHERE pinned = 0", nullptr);
}

void ClipboardStorage::removeAll()
{
    change("DELETE FROM \"clipboard\"", nullptr);
}

QByteArray ClipboardStorage::thumbnail(qint64 id)
{
    return guarded([&] {
        SqliteStatement s(m_db.handle(), "SELECT thumbnail FROM \"clipboard\" WHERE id = ?");
        s.bind(1, id);
        return s.step() ? s.bytes(0) : QByteArray();
    });
}
