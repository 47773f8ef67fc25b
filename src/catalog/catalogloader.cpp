#include "catalog/catalogloader.h"

#include "catalog/catalogpage.h"
#include "catalog/catalogue.h"
#include "catalog/edbfetch.h"
#include "catalog/servicereport.h"
#include "core/data/globals.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "net/nethelper.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

// One init race: how many hosts answered, and whether one answered with a
// usable document, so that a race of damaged answers is tried again.
struct CatalogLoader::Race
{
    int delayMs = 0;
    int hosts = 0;
    int answers = 0;
    bool usable = false;
};

namespace {
int updateChecksStarted = 0;
} // namespace

// The first check is the one the main window starts with the loader.
CatalogLoader::CatalogLoader(QObject* parent)
    : QObject(parent), m_updateCheck(++updateChecksStarted)
{}

CatalogLoader::~CatalogLoader() = default;

bool CatalogLoader::appsLoading()
{
    QMutexLocker lock(&m_loadingMutex);
    return m_appsLoading;
}

bool CatalogLoader::checkUpdate()
{
    if (m_checkingUpdate) {
        qWarning("is checking update");
        return false;
    }
    m_updateCheck = ++updateChecksStarted;
    scheduleUpdateCheck(0);
    return true;
}

void CatalogLoader::scheduleUpdateCheck(int delayMs)
{
    m_checkingUpdate = true;
    QPointer<CatalogLoader> self(this);
    QTimer::singleShot(delayMs, this, [self, delayMs] {
        auto race = std::make_shared<Race>();
        race->delayMs = delayMs;
        race->hosts = hostList.size();
        NetHelper::race(hostList, apiVersion() + QStringLiteral("/init.edb"),
                        [self, race](int code, const QString& base, QByteArray& data) {
                            if (self)
                                self->onInitEdb(race, code, base, data);
                        });
    });
}

void CatalogLoader::onInitEdb(const std::shared_ptr<Race>& race, int code, const QString& base,
                              QByteArray& data)
{
    const int retryDelay = race->delayMs == 0 ? 1800 : race->delayMs;
    if (code != 0) {
        scheduleUpdateCheck(retryDelay);
        return;
    }
    ++race->answers;
    JSON init;
    if (!readServiceDocument(data, init)) {
        qWarning().noquote() << "init document of" << base << "is no catalogue document";
        if (race->answers == race->hosts && !race->usable)
            scheduleUpdateCheck(retryDelay);
        return;
    }
    race->usable = true;

    const QString cdn = init.getString(QStringLiteral("cdn"));
    const QString previousBase = baseUrl;
    baseUrl = (cdn.isEmpty() ? base : cdn) + QLatin1Char('/') + apiVersion();
    const QString host = init.getString(QStringLiteral("host"));
    hostAddress = !host.isEmpty() ? host : !cdn.isEmpty() ? cdn : base;
    if (baseUrl != previousBase) {
        globalConfig.put("baseUrl", baseUrl);
        saveGlobalConfig();
    }

    QPointer<CatalogLoader> self(this);
    fetchEdb(this, QString(), QStringLiteral("ext.edb"), init.getInt("ext"), true, true,
             [self](int, JSON&) {
                 if (self)
                     self->onExtEdb(true, 0);
             });

    if (!m_startReportSent) {
        m_startReportSent = true;
        JSON fields;
        fields.put("args", QCoreApplication::arguments().join(QLatin1Char(' ')));
        sendReport(
            1, fields,
            [self](int code, JSON&) {
                if (self && code != 0)
                    self->m_startReportSent = false;
            },
            false, 10, 3000);
    }
}

void CatalogLoader::onExtEdb(bool download, int attempts)
{
    if (download)
        m_checkingUpdate = true;
    const JSON ext = readCachedEdb(QStringLiteral("ext.edb"));

    QList<int> appsIds;
    QString error;
    if (!readAppsIds(ext, appsIds, &error)) {
        qWarning().noquote() << "ext document refused:" << error;
        appsIds.clear();
    }
    const QString language = catalogueLanguage(ext, localeName, languageCode);
    if (ext.contains("home"))
        homePageUrl = ext.getString(QStringLiteral("home"));
    readUpdateLimits(ext);

    const qint32 hash = appsIdHash(appsIds);
    if ((m_appsIdHash == -1 || hash != m_appsIdHash) && !appsIds.isEmpty()) {
        bool start = false;
        {
            QMutexLocker lock(&m_loadingMutex);
            start = !m_appsLoading;
            m_appsLoading = true;
        }
        if (start) {
            // A chain that broke off earlier left its records behind.
            discardPendingApps();
            loadAppsPage(appsIds, language, 0, download);
        }
    }

    QPointer<CatalogLoader> self(this);
    const JSON extCopy(ext);
    fetchEdb(
        this, QStringLiteral("ext"), language + QStringLiteral(".edb"), ext.getInt("ext"), download,
        download && attempts == 0,
        [self, download, extCopy](int code, JSON& statement) {
            if (!self)
                return;
            if (self->statementHandler)
                self->statementHandler(code, statement, download, extCopy);
            else if (download)
                self->m_checkingUpdate = false;
        },
        attempts);
}

void CatalogLoader::loadAppsPage(const QList<int>& appsIds, const QString& language, int page,
                                 bool download)
{
    QPointer<CatalogLoader> self(this);
    fetchEdb(this, QStringLiteral("apps"), QStringLiteral("%1_%2.edb").arg(language).arg(page),
             appsIds.value(page), download, download,
             [self, appsIds, language, page, download](int code, JSON& document) {
                 if (self)
                     self->onAppsPage(code, document, appsIds, language, page, download);
             });
}

void CatalogLoader::endChain()
{
    discardPendingApps();
    QMutexLocker lock(&m_loadingMutex);
    m_appsLoading = false;
}

void CatalogLoader::onAppsPage(int code, JSON& page, const QList<int>& appsIds,
                               const QString& language, int n, bool download)
{
    if (code != 0) {
        endChain();
        return;
    }
    emit firstPageArrived();

    QVector<AppInfo> records;
    QString error;
    if (!parseAppsPage(page, records, &error)) {
        // The catalogue stays as it is until a complete chain arrives.
        qWarning().noquote() << "apps page" << n << "refused:" << error;
        endChain();
        return;
    }
    for (const AppInfo& record : qAsConst(records))
        addAppInfo(record);

    if (n != appsIds.size() - 1) {
        if (pendingAppCount() > appCount())
            emit pendingGrown();
        loadAppsPage(appsIds, language, n + 1, download);
        return;
    }

    if (pendingAppCount() == 0 && appCount() > 0) {
        qWarning("an empty catalogue replaces no catalogue");
        endChain();
        return;
    }
    m_appsIdHash = appsIdHash(appsIds);
    commitAppList();
    qInfo("catalogue of %d tools", appCount());
    {
        QMutexLocker lock(&m_loadingMutex);
        m_appsLoading = false;
    }
    emit committed();
    emit appNotifier()->appInfoReady();
}
