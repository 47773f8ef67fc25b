#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A thin typed layer over the SQLite C API: every statement is prepared and
// takes its values through bindings, never as SQL text built from data.
// Failures throw StorageError carrying SQLite's result code.

class StorageError final : public std::runtime_error
{
public:
    StorageError(const QByteArray& what, int code)
        : std::runtime_error(what.toStdString()), code(code)
    {}
    int code;
    // The file is no database or a damaged one.
    bool damaged() const;
};

class SqliteStatement final
{
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds 1-based parameters in order from `index`.
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bindText(int index, const QByteArray& utf8);
    SqliteStatement& bindBlob(int index, const QByteArray& bytes);
    // As bindText and bindBlob, but SQLite reads the bytes where they are,
    // without a copy of its own: they must stay as they are until the
    // statement ends. For large payloads.
    SqliteStatement& bindTextInPlace(int index, const QByteArray& utf8);
    SqliteStatement& bindBlobInPlace(int index, const QByteArray& bytes);

    // Runs one step: true while a row is there to read.
    bool step();
    // Runs the statement to its end.
    void run();

    qint64 int64(int column) const;
    // TEXT and BLOB columns; a number stored there (the column's default) is
    // read as its text, as SQLite converts it.
    QByteArray bytes(int column) const;
    bool isNull(int column) const;

private:
    SqliteStatement& bindText(int index, const QByteArray& utf8, void (*lifetime)(void*));
    SqliteStatement& bindBlob(int index, const QByteArray& bytes, void (*lifetime)(void*));

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDatabase final
{
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating it, readable by its owner only) the file at `path`,
    // in WAL mode with synchronous=NORMAL.
    void open(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // A statement without parameters (schema and pragmas).
    void exec(const char* sql);
    // Cuts the write-ahead journal file back to its last commit. A
    // transaction rolled back leaves what it wrote past that point, for
    // SQLite to write over later; on a full disk that space is what a
    // checkpoint needs to grow the file. False when the journal could not be
    // looked at (no journal, another connection writing).
    bool cutJournalToLastCommit();
    qint64 lastInsertRowId() const;
    int changes() const;

private:
    sqlite3* m_db = nullptr;
};

// One transaction: committed by commit(), rolled back when left without.
class SqliteTransaction final
{
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    void commit();

private:
    SqliteDatabase& m_db;
    bool m_done = false;
};

[[noreturn]] void throwSqliteError(sqlite3* db, int code);
