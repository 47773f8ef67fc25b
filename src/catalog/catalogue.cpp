#include "catalog/catalogue.h"

#include <QHash>
#include <QMutexLocker>
#include <QtDebug>

namespace {

// One catalogue generation: the records and the position of each id's last
// record.
struct Generation
{
    std::shared_ptr<AppRecords> records = std::make_shared<AppRecords>();
    QHash<int, int> byId;
};

QMutex listMutex;
Generation current;
Generation previous;
// GUI thread only.
AppRecords pending;

} // namespace

QMutex& appListMutex()
{
    return listMutex;
}

void addAppInfo(const AppInfo& info)
{
    if (info.id < 0) {
        qWarning("app id < 0");
        return;
    }
    pending.append(info);
}

int pendingAppCount()
{
    return pending.size();
}

AppSnapshot pendingApps()
{
    return std::make_shared<const AppRecords>(pending);
}

void discardPendingApps()
{
    pending.clear();
}

void commitAppList()
{
    Generation next;
    next.records = std::make_shared<AppRecords>(std::move(pending));
    pending = AppRecords();
    next.byId.reserve(next.records->size());
    for (int i = 0; i < next.records->size(); ++i)
        next.byId.insert(next.records->at(i).id, i);

    QMutexLocker lock(&listMutex);
    previous = std::move(current);
    current = std::move(next);
}

AppSnapshot currentApps()
{
    QMutexLocker lock(&listMutex);
    return current.records;
}

int appCount()
{
    QMutexLocker lock(&listMutex);
    return current.records->size();
}

AppInfo* catalogueAppInfo(int id)
{
    QMutexLocker lock(&listMutex);
    const auto found = current.byId.constFind(id);
    if (found == current.byId.constEnd())
        return nullptr;
    // at(), not operator[]: a non-const access would detach a list that a
    // snapshot's copy shares, moving every record a caller may hold.
    return const_cast<AppInfo*>(&current.records->at(found.value()));
}

QString appNameById(int id)
{
    QMutexLocker lock(&listMutex);
    const auto found = current.byId.constFind(id);
    return found == current.byId.constEnd() ? QString() : current.records->at(found.value()).name;
}

void resetCatalogue()
{
    pending.clear();
    QMutexLocker lock(&listMutex);
    previous = Generation();
    current = Generation();
}
