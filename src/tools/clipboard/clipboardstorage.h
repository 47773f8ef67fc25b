#pragma once

#include "tools/clipboard/sqlitedb.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct ClipData;

// The table "clipboard" of the history's database file. Building the object
// does not touch the file; syncSchema() opens it. Every method but
// syncSchema() throws StorageError on failure; every change is one
// transaction. GUI thread only.
class ClipboardStorage final
{
public:
    explicit ClipboardStorage(QString path);

    const QString& path() const { return m_path; }

    // Opens the file and makes the table the declared one: created when
    // missing, another shape rebuilt keeping the values of the columns both
    // have. A damaged or foreign file is kept aside as "<path>.broken" and a
    // new one started. False when no usable table could be had (the history
    // then starts empty and changes fail).
    bool syncSchema();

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
    // Where a damaged file was put aside, when one was.
    QString brokenPath() const { return m_brokenPath; }

private:
    void createOrMigrate();
    // One statement in a transaction of its own.
    void change(const char* sql, const std::function<void(SqliteStatement&)>& bind);
    bool moveAside();

    QString m_path;
    QString m_brokenPath;
    SqliteDatabase m_db;
};
