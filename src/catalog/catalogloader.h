#pragma once

#include "core/data/json.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Loads the tool catalogue as a chain of documents: the init document, raced
// over the service hosts; the ext document it announces; the version
// statement and the apps pages the ext document announces. Each is taken
// from the cache when its cached copy carries the announced revision.
//
// The cache pass (onExtEdb(false, 0)) fills the catalogue without the
// network; an update check walks the chain again and downloads what changed.
// Everything runs on the GUI thread.
class CatalogLoader final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogLoader(QObject* parent = nullptr);
    ~CatalogLoader() override;

    // Receives each version statement: its code (0, or -1 for the cached one
    // when nothing was downloaded), the document, whether it came from an
    // update check, and the ext document. Unset, the check simply ends.
    using StatementHandler =
        std::function<void(int code, JSON& statement, bool download, const JSON& ext)>;
    StatementHandler statementHandler;

    // An update check runs: from its start until its version statement.
    bool checkingUpdate() const { return m_checkingUpdate; }
    void setCheckingUpdate(bool on) { m_checkingUpdate = on; }
    // The update check under way, or the last one: a number no other check
    // of the process has. Every host that answers a check brings its own
    // statement, and the retries of a check stay in it.
    int updateCheck() const { return m_updateCheck; }
    // The hash of the last committed "appsId" list; -1 before the first.
    qint32 committedAppsIdHash() const { return m_appsIdHash; }
    bool appsLoading();

    // Starts an update check now unless one runs (then it only logs "is
    // checking update"); true when started.
    bool checkUpdate();
    // Starts the init race after delayMs.
    void scheduleUpdateCheck(int delayMs);
    // Handles the cached ext document: starts the page chain when the
    // "appsId" list changed, and the statement.
    void onExtEdb(bool download, int attempts);
    void loadAppsPage(const QList<int>& appsIds, const QString& language, int page, bool download);

signals:
    // The first page of a chain arrived (the grid's loading text can go).
    void firstPageArrived();
    // A page of a catalogue larger than the current one arrived: the
    // pending records may be shown while the rest loads.
    void pendingGrown();
    // A complete catalogue became current.
    void committed();

private:
    struct Race;
    void onInitEdb(const std::shared_ptr<Race>& race, int code, const QString& base,
                   QByteArray& data);
    void onAppsPage(int code, JSON& page, const QList<int>& appsIds, const QString& language, int n,
                    bool download);
    void endChain();

    bool m_checkingUpdate = false;
    int m_updateCheck;
    bool m_startReportSent = false;
    qint32 m_appsIdHash = -1;
    QMutex m_loadingMutex;
    bool m_appsLoading = false;
};
