#include "tools/clipboard/sqlitedb.h"

#include <QFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

bool StorageError::damaged() const
{
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void throwSqliteError(sqlite3* db, int code)
{
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw StorageError(QByteArray(message ? message : "sqlite error"), code);
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc);
    return *this;
}

SqliteStatement& SqliteStatement::bindText(int index, const QByteArray& utf8)
{
    return bindText(index, utf8, SQLITE_TRANSIENT);
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& bytes)
{
    return bindBlob(index, bytes, SQLITE_TRANSIENT);
}

SqliteStatement& SqliteStatement::bindTextInPlace(int index, const QByteArray& utf8)
{
    return bindText(index, utf8, SQLITE_STATIC);
}

SqliteStatement& SqliteStatement::bindBlobInPlace(int index, const QByteArray& bytes)
{
    return bindBlob(index, bytes, SQLITE_STATIC);
}

SqliteStatement& SqliteStatement::bindText(int index, const QByteArray& utf8,
                                           void (*lifetime)(void*))
{
    // Empty text is still text, not NULL: the columns are NOT NULL.
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.constData() ? utf8.constData() : "",
                                       sqlite3_uint64(utf8.size()), lifetime, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc);
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& bytes,
                                           void (*lifetime)(void*))
{
    const int rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                   : sqlite3_bind_blob64(m_stmt, index, bytes.constData(),
                                                         sqlite3_uint64(bytes.size()), lifetime);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwSqliteError(m_db, rc);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArray SqliteStatement::bytes(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data && size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

void SqliteDatabase::open(const QString& path)
{
    close();
    const QByteArray file = QFile::encodeName(path);
    // Clipboard contents can be secrets: the file is its owner's alone, made
    // so before SQLite writes a byte (its journal files take the same mode).
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw StorageError("cannot create " + file, SQLITE_CANTOPEN);
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);

    const int rc = sqlite3_open_v2(file.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const StorageError error(sqlite3_errmsg(m_db), rc);
        close();
        throw error;
    }
    sqlite3_busy_timeout(m_db, 1000);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    } catch (...) {
        close();
        throw;
    }
}

void SqliteDatabase::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void SqliteDatabase::exec(const char* sql)
{
    SqliteStatement(m_db, sql).run();
}

bool SqliteDatabase::cutJournalToLastCommit()
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2)
        return false;
    try {
        // Holds the write lock: no commit moves the journal's end meanwhile.
        SqliteTransaction hold(*this);
        sqlite3_file* journal = nullptr;
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) !=
                SQLITE_OK ||
            !journal || !journal->pMethods)
            return false;
        // The header of the journal's shared index (the file format's "WAL-index
        // header"), written twice in a row in native byte order; the end of
        // the last commit is read from it.
        volatile void* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region)
            return false;
        unsigned char header[96];
        std::memcpy(header, const_cast<const void*>(region), sizeof header);
        quint32 version = 0;
        quint16 pageField = 0;
        quint32 frames = 0;
        std::memcpy(&version, header, 4);
        std::memcpy(&pageField, header + 14, 2);
        std::memcpy(&frames, header + 16, 4);
        const qint64 pageSize = (pageField & 0xfe00) + (qint64(pageField & 1) << 16);
        if (version != 3007000 || header[12] != 1 || pageSize < 512 ||
            std::memcmp(header, header + 48, 48) != 0)
            return false;
        // A journal header of 32 bytes, then frames of a page and 24 bytes.
        const qint64 end = frames == 0 ? 0 : 32 + qint64(frames) * (24 + pageSize);
        sqlite3_int64 size = 0;
        if (journal->pMethods->xFileSize(journal, &size) != SQLITE_OK)
            return false;
        return size <= end || journal->pMethods->xTruncate(journal, end) == SQLITE_OK;
    } catch (const StorageError&) {
        return false;
    }
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (...) {
            // The failed statement may have ended the transaction already.
        }
    }
}

void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}
