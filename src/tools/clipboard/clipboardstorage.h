#pragma once

#include "tools/clipboard/sqlitedb.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct ClipData;

// The table "clipboard" of the history's database file. Building the object
// does not touch the file; syncSchema() opens it. Every method but
// syncSchema() throws StorageError on failure; every change is one
// transaction. A statement that finds the file damaged or no database (at
// open or at any later time) keeps the file aside, starts a fresh one and
// runs once more on it. One thread at a time: the history reads through one,
// its writer changes through another.
class ClipboardStorage final
{
public:
    explicit ClipboardStorage(QString path);

    const QString& path() const { return m_path; }

    // While `flag` is set, a running statement stops with an error. Set
    // before syncSchema(); the flag outlives the object.
    void setInterruptFlag(const std::atomic<bool>* flag) { m_interrupt = flag; }
    // From now on another connection owns the file: damage is only reported
    // (that one keeps the file aside and starts afresh), and closing this
    // one never checkpoints or deletes the journal by its name, which may
    // by then be the fresh file's.
    void leaveFileToWriter();
    void close() { m_db.close(); }
    // This connection checkpoints the journal into the file only when
    // checkpointIfDue() says so, never inside a commit: a change is done
    // when its commit is. Set before syncSchema().
    void deferCheckpoints() { m_deferCheckpoints = true; }
    // Copies the journal into the file when it has grown past the bound
    // (SQLite's own: 1,000 pages), or past four times that when `idle` is
    // false. True when a checkpoint ran.
    bool checkpointIfDue(bool idle);

    // Opens the file and makes the table the declared one: created when
    // missing, another shape rebuilt keeping the values of the columns both
    // have. False when no usable table could be had (the history then starts
    // empty and changes fail).
    bool syncSchema();
    // Runs after a damaged file was kept aside and a fresh one started: the
    // rows read before are gone, and their ids will be handed out again.
    void setStartedAfreshHandler(std::function<void()> handler)
    {
        m_startedAfresh = std::move(handler);
    }

    // id, hash, text, hasImage, hasExtra, pinned of each row, oldest
    // updateT first, in a transient record.
    void loadHistory(const std::function<void(const ClipData&)>& row);
    // The complete row, or null.
    std::unique_ptr<ClipData> loadRow(qint64 id);
    // Writes every column but id of `record` into its row.
    void updateRow(const ClipData& record);
    // Inserts every column but id; the new 64-bit row id.
    qint64 insertRow(const ClipData& record);
    void removeRow(qint64 id);
    void removeUnpinned();
    void removeAll();
    // The thumbnail of a row; empty when there is none.
    QByteArray thumbnail(qint64 id);
    // The ids of every row.
    std::vector<qint64> rowIds();
    // Where a damaged file was put aside last: "<path>.broken", or
    // ".broken1", ".broken2"... when that is taken. Empty when none was.
    QString brokenPath() const { return m_brokenPath; }

private:
    void openAndSync();
    void createOrMigrate();
    // One statement in a transaction of its own; when it fails, the journal
    // is emptied (emptyJournal) before the error goes on.
    void change(const char* sql, const std::function<void(SqliteStatement&)>& bind);
    // Cuts away what a failed write left in the journal, then copies the
    // journal into the file and cuts it to nothing, when no reader still
    // needs it.
    void emptyJournal();
    // Runs `operation`; when it finds the file damaged, and a fresh file can
    // be started, runs it once more on that.
    template <typename Operation> auto guarded(Operation operation) -> decltype(operation());
    bool startAfresh(const StorageError& damage);
    bool moveAside(const StorageError& damage);

    QString m_path;
    QString m_brokenPath;
    SqliteDatabase m_db;
    std::function<void()> m_startedAfresh;
    // No more files are kept aside: it failed once, or the fresh file was
    // found damaged before anything succeeded on it (a file system that
    // damages every file must not fill the folder with copies).
    bool m_givenUp = false;
    bool m_startsAfresh = true;
    const std::atomic<bool>* m_interrupt = nullptr;
    bool m_freshUnproven = false;
    bool m_deferCheckpoints = false;
    int m_journalPages = 0; // in the journal after the last commit
};
