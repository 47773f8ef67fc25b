#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/testenvironment.h"

#include "catalog/catalogloader.h"
#include "catalog/catalogpage.h"
#include "catalog/catalogue.h"
#include "catalog/edbfetch.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/json.h"
#include "core/data/paths.h"
#include "core/runtime/hosts.h"
#include "net/nethelper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <limits>
#include <memory>

using testsupport::FixtureCatalogue;
using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;

namespace {

QList<int> idsOf(const AppSnapshot& apps)
{
    QList<int> ids;
    for (const AppInfo& info : *apps)
        ids.append(info.id);
    return ids;
}

JSON jsonOf(const QJsonObject& object)
{
    return JSON(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

const QList<int> fixtureEnglishIds = {2001, 2002, 2003, 2004, 2005, 2007, 2008};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    FixtureHttpServer m_server;
    std::unique_ptr<FixtureCatalogue> m_catalogue;

    int m_statements = 0;

    // Counts the statements of the loader's update checks, the last step of
    // each answering host's chain, and ends the check as the main window does.
    void countStatements(CatalogLoader& loader)
    {
        m_statements = 0;
        loader.statementHandler = [this, &loader](int, JSON&, bool download, const JSON&) {
            if (!download)
                return;
            ++m_statements;
            loader.setCheckingUpdate(false);
        };
    }

    // Waits until each of `hosts` answering hosts has run its chain to the
    // statement and the apps chain has ended: every request the check makes
    // has then been answered.
    void awaitChains(CatalogLoader& loader, int hosts)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_statements, hosts, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!loader.appsLoading(), 10000);
        QVERIFY(!loader.checkingUpdate());
    }

    // Runs a loader's first update check, which brings a new catalogue, to
    // its end on every host that answers, and its start report.
    void runCheck(CatalogLoader& loader, int answeringHosts = 3)
    {
        countStatements(loader);
        QSignalSpy committed(&loader, &CatalogLoader::committed);
        QVERIFY(loader.checkUpdate());
        QTRY_VERIFY_WITH_TIMEOUT(committed.size() >= 1, 10000);
        awaitChains(loader, answeringHosts);
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->requestCount(QStringLiteral("msg/1")) == 1, 10000);
    }

private slots:
    void init()
    {
        m_catalogue = FixtureCatalogue::startService(m_server);
        hostAddress.clear();
        resetCatalogue();
        localeName = QStringLiteral("en_US");
        languageCode = QStringLiteral("en");
    }

    void appsIdHashWraps_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<qint32>("hash");
        QTest::newRow("empty") << QList<int>() << qint32(0);
        QTest::newRow("3, 5") << QList<int>{3, 5} << qint32(98);
        const qint32 max = std::numeric_limits<qint32>::max();
        // (2^31 - 1) * 31 + 1 = 31 * 2^31 - 30, which is 2^31 - 30 modulo 2^32.
        QTest::newRow("wraps") << QList<int>{max, 1} << qint32(2147483618);
        // 70000000 * 31 = 2170000000 passes 2^31 - 1: read as signed.
        QTest::newRow("wraps negative") << QList<int>{70000000, 0} << qint32(-2124967296);
        QTest::newRow("negative") << QList<int>{-1, -1} << qint32(-32);
    }
    void appsIdHashWraps()
    {
        QFETCH(QList<int>, ids);
        QFETCH(qint32, hash);
        QCOMPARE(appsIdHash(ids), hash);
    }

    void languageChoice_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("en and zh") << QStringList{"en", "zh"} << "zh";
        QTest::newRow("full name first") << QStringList{"zh_CN", "zh"} << "zh_CN";
        QTest::newRow("only fr") << QStringList{"fr"} << "en";
        QTest::newRow("case matters") << QStringList{"ZH"} << "en";
        QTest::newRow("none") << QStringList() << "en";
    }
    void languageChoice()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, chosen);
        JSON ext;
        ext.put("lang", languages);
        QCOMPARE(catalogueLanguage(ext, QStringLiteral("zh_CN"), QStringLiteral("zh")), chosen);
    }

    void pageParsing()
    {
        QVector<AppInfo> apps;
        QVERIFY(parseAppsPage(jsonOf(FixtureCatalogue::document("apps_en_0")), apps));
        // The entry for another platform is left out.
        QCOMPARE(apps.size(), 5);
        const AppInfo& text = apps.at(0);
        QCOMPARE(text.id, 2001);
        QCOMPARE(text.ver, QStringLiteral("2.1"));
        QCOMPARE(text.time, 105);
        QCOMPARE(text.icon, QStringLiteral("2001.svg"));
        // Initials first, then the tags.
        QCOMPARE(text.keys, (QStringList{"TT", "text", "case"}));
        QCOMPARE(apps.at(1).ver, QStringLiteral("1.0"));
        // "@" without a built-in icon, and no icon at all.
        QCOMPARE(apps.at(2).icon, QStringLiteral("2003.svg"));
        QCOMPARE(apps.at(3).icon, QStringLiteral("2004.svg"));
        QCOMPARE(apps.at(3).keys, (QStringList{"timer"})); // one word: no initials key
        const AppInfo& hanzi = apps.at(4);
        QCOMPARE(hanzi.pinyin, QStringLiteral("ERWEIMA"));
        QCOMPARE(hanzi.keys.first(), QStringLiteral("EWM"));
    }

    void iconReferences_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("reference");
        QTest::newRow("empty") << ""
                               << "2001.svg";
        QTest::newRow("@ without resource") << "@"
                                            << "2001.svg";
        QTest::newRow("given") << "tool.png#12"
                               << "tool.png#12";
    }
    void iconReferences()
    {
        QFETCH(QString, icon);
        QFETCH(QString, reference);
        QCOMPARE(appIconReference(icon, 2001), reference);
        // A built-in picture wins for "@".
        QVERIFY(
            appIconReference(QStringLiteral("@"), 1001).startsWith(QStringLiteral(":res/svg/")) ==
            QFile::exists(QStringLiteral(":res/svg/1001.svg")));
    }

    void commitKeepsOneGenerationAlive()
    {
        AppInfo first;
        first.id = 2001;
        first.name = QStringLiteral("First");
        addAppInfo(first);
        AppInfo negative;
        negative.id = -4;
        QTest::ignoreMessage(QtWarningMsg, "app id < 0");
        addAppInfo(negative);
        QCOMPARE(pendingAppCount(), 1);
        commitAppList();
        AppInfo* old = catalogueAppInfo(2001);
        QVERIFY(old);

        AppInfo again = first;
        again.name = QStringLiteral("Second");
        addAppInfo(again);
        AppInfo duplicate = first;
        duplicate.name = QStringLiteral("Third");
        addAppInfo(duplicate);
        commitAppList();
        // The record of the previous catalogue is still readable.
        QCOMPARE(old->name, QStringLiteral("First"));
        // Both records are listed; the id answers the later one.
        QCOMPARE(appCount(), 2);
        QCOMPARE(appNameById(2001), QStringLiteral("Third"));
        QVERIFY(!catalogueAppInfo(2002));
        QCOMPARE(appNameById(2002), QString());
    }

    void updateCheckLoadsAndCaches()
    {
        CatalogLoader loader;
        QSignalSpy committed(&loader, &CatalogLoader::committed);
        runCheck(loader);
        QCOMPARE(idsOf(currentApps()), fixtureEnglishIds);
        QCOMPARE(committed.size(), 1);
        QVERIFY(QFile::exists(edbCachePath(QStringLiteral("en_1.edb"))));
        QVERIFY(baseUrl.endsWith(QStringLiteral("/v1")));
        QVERIFY(hostList.contains(hostAddress));

        // Nothing changed: only the init race goes out.
        m_server.clearRequests();
        m_statements = 0;
        QVERIFY(loader.checkUpdate());
        awaitChains(loader, 3);
        QCOMPARE(m_server.requestCount(), 3);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/init.edb")), 3);
        QCOMPARE(committed.size(), 1);

        // A new revision of page 1: that page alone is fetched again.
        m_catalogue->bumpPage(1, 40);
        m_server.clearRequests();
        m_statements = 0;
        QVERIFY(loader.checkUpdate());
        awaitChains(loader, 3);
        QCOMPARE(committed.size(), 2);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/apps/en_0.edb")), 0);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/apps/en_1.edb")), 1);

        // A fresh run fills the catalogue from the cache alone.
        resetCatalogue();
        m_server.clearRequests();
        CatalogLoader cached;
        cached.onExtEdb(false, 0);
        QCOMPARE(idsOf(currentApps()), fixtureEnglishIds);
        QCOMPARE(m_server.requestCount(), 0);
    }

    // The ext document sets the update's limits as the chain reads it, also
    // from the cache alone; a document without them leaves them as they are.
    void extDocumentSetsUpdateLimits()
    {
        minUpdateSize = 16384;
        updaterSleep = 1000;
        QVERIFY(writeEdbFile(QByteArray("{\"minSize\":100,\"sleep\":999999}"),
                             edbCachePath(QStringLiteral("ext.edb")), true));
        CatalogLoader cached;
        cached.onExtEdb(false, 0);
        QCOMPARE(minUpdateSize, qint64(100));
        QCOMPARE(updaterSleep, maxUpdaterSleepMs);

        QVERIFY(writeEdbFile(QByteArray("{\"home\":\"https://home.example\"}"),
                             edbCachePath(QStringLiteral("ext.edb")), true));
        cached.onExtEdb(false, 0);
        QCOMPARE(minUpdateSize, qint64(100));
        QCOMPARE(updaterSleep, maxUpdaterSleepMs);
        minUpdateSize = 16384;
        updaterSleep = 1000;
    }

    void cachePassStopsAtAMissingPage()
    {
        CatalogLoader loader;
        runCheck(loader);
        QFile::remove(edbCachePath(QStringLiteral("en_1.edb")));
        resetCatalogue();
        CatalogLoader cached;
        cached.onExtEdb(false, 0);
        QCOMPARE(appCount(), 0);
        QCOMPARE(pendingAppCount(), 0);
        QVERIFY(!cached.appsLoading());
    }

    void chosenLanguageLoadsItsPages()
    {
        localeName = QStringLiteral("zh_CN");
        languageCode = QStringLiteral("zh");
        CatalogLoader loader;
        runCheck(loader);
        QCOMPARE(idsOf(currentApps()), (QList<int>{2001, 2003, 2007}));
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/apps/en_0.edb")), 0);
        QVERIFY(m_catalogue->requestCount(QStringLiteral("v1/ext/zh.edb")) >= 1);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/ext/en.edb")), 0);
    }

    void raceOutcomes()
    {
        // Two hosts answer: each runs the handler; the slow third still counts.
        m_catalogue->setResponse(0, QStringLiteral("v1/init.edb"),
                                 FixtureResponse::withStatus(500, "down"));
        m_catalogue->setResponse(
            2, QStringLiteral("v1/init.edb"),
            FixtureResponse::ok(FixtureCatalogue::files().value(QStringLiteral("v1/init.edb")))
                .delayed(600));
        CatalogLoader loader;
        runCheck(loader, 2);
        QCOMPARE(idsOf(currentApps()), fixtureEnglishIds);
        QCOMPARE(m_catalogue->requestCount(QStringLiteral("v1/init.edb")), 3);
        // The last to answer leaves its base in place.
        QCOMPARE(hostAddress, m_catalogue->host(2));
    }

    void allHostsFailingRetries()
    {
        for (int host = 0; host < 3; ++host)
            m_catalogue->setResponse(host, QStringLiteral("v1/init.edb"),
                                     FixtureResponse::withStatus(503, "busy"));
        CatalogLoader loader;
        QVERIFY(loader.checkUpdate());
        QTRY_COMPARE_WITH_TIMEOUT(m_catalogue->requestCount(QStringLiteral("v1/init.edb")), 6,
                                  6000);
        QVERIFY(loader.checkingUpdate());
        QTest::ignoreMessage(QtWarningMsg, "is checking update");
        QVERIFY(!loader.checkUpdate());
        QCOMPARE(appCount(), 0);
    }

    void fetchEdbRetriesAndChecksRevision()
    {
        const QString path = QStringLiteral("v1/ext/en.edb");
        const QByteArray good = FixtureCatalogue::files().value(path);
        m_server.setRouteSequence(m_catalogue->route(0, path),
                                  {FixtureResponse::withStatus(500),
                                   FixtureResponse::withStatus(302).withHeader("Location", "/x"),
                                   FixtureResponse::ok(good)});
        QObject context;
        int calls = 0;
        int code = 1;
        fetchEdb(
            &context, QStringLiteral("ext"), QStringLiteral("en.edb"), 9, true, false,
            [&](int c, JSON&) {
                ++calls;
                code = c;
            },
            3);
        // The error and the redirect are failed attempts; the third answers.
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 8000);
        QCOMPARE(code, 0);
        QCOMPARE(m_server.requestCount(m_catalogue->route(0, path)), 3);
        // Revision 5 is not the announced 9: used, not cached.
        QVERIFY(!QFile::exists(edbCachePath(QStringLiteral("en.edb"))));

        // With attempts 0 one failure ends it.
        m_server.setRoute(m_catalogue->route(0, path), FixtureResponse::withStatus(404));
        calls = 0;
        fetchEdb(&context, QStringLiteral("ext"), QStringLiteral("en.edb"), 5, true, false,
                 [&](int c, JSON& document) {
                     ++calls;
                     code = c;
                     QVERIFY(!document.contains("id"));
                 });
        QTRY_COMPARE(calls, 1);
        QCOMPARE(code, -1);

        // Two attempts against a route that always fails: two requests, then
        // the failure; the failure ends the chain, so the count is final.
        m_server.clearRequests();
        calls = 0;
        code = 1;
        fetchEdb(
            &context, QStringLiteral("ext"), QStringLiteral("en.edb"), 5, true, false,
            [&](int c, JSON&) {
                ++calls;
                code = c;
            },
            2);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(code, -1);
        QCOMPARE(m_server.requestCount(m_catalogue->route(0, path)), 2);
    }

    // Each damaged form of an apps page leaves the catalogue as it was.
    void damagedPages_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QJsonObject page = FixtureCatalogue::document("apps_en_1");
        const auto packedJson = [](const QJsonObject& object) {
            return FixtureCatalogue::packed(QJsonDocument(object).toJson());
        };
        const auto withApps = [&page](const QJsonArray& apps) {
            QJsonObject damaged = page;
            damaged.insert("group", QJsonArray{QJsonObject{{"apps", apps}}});
            return damaged;
        };
        QByteArray badChecksum = packedJson(page);
        badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 0x5a);
        QJsonArray huge;
        for (int i = 0; i < maxPageEntries + 1; ++i)
            huge.append(QJsonObject{{"id", 3000 + i}, {"name", "x"}});

        QTest::newRow("not a container") << QByteArray("{\"id\":12}");
        QTest::newRow("bad checksum") << badChecksum;
        QTest::newRow("container of non-JSON") << FixtureCatalogue::packed("<html>oops</html>");
        QTest::newRow("empty container") << FixtureCatalogue::packed(QByteArray());
        QTest::newRow("array root")
            << FixtureCatalogue::packed(QJsonDocument(QJsonArray{1, 2}).toJson());
        QTest::newRow("no group") << packedJson(QJsonObject{{"id", 12}});
        QTest::newRow("group without apps")
            << packedJson(QJsonObject{{"id", 12}, {"group", QJsonArray{QJsonObject{}}}});
        QTest::newRow("entry no object") << packedJson(withApps(QJsonArray{"x"}));
        QTest::newRow("huge array") << packedJson(withApps(huge));
        QTest::newRow("absurd id")
            << packedJson(withApps(QJsonArray{QJsonObject{{"id", 1e12}, {"name", "x"}}}));
        QTest::newRow("id as text")
            << packedJson(withApps(QJsonArray{QJsonObject{{"id", "99999999999"}}}));
        QTest::newRow("no id") << packedJson(withApps(QJsonArray{QJsonObject{{"name", "x"}}}));
        QTest::newRow("name of 1 MB") << packedJson(withApps(
            QJsonArray{QJsonObject{{"id", 2100}, {"name", QString(1 << 20, QLatin1Char('n'))}}}));
    }
    void damagedPages()
    {
        QFETCH(QByteArray, body);
        CatalogLoader loader;
        runCheck(loader);
        const QList<int> before = idsOf(currentApps());

        m_catalogue->bumpPage(1, 50);
        m_catalogue->setFile(QStringLiteral("v1/apps/en_1.edb"), body);
        m_server.clearRequests();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "is no catalogue document|refused|app id < 0|"
                                               "an empty catalogue")));
        QVERIFY(loader.checkUpdate());
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->requestCount(QStringLiteral("v1/apps/en_1.edb")) >= 1,
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!loader.checkingUpdate(), 5000);
        // The reply was handled once the chain ended (a refused page) or its
        // fetch asked again (a damaged download is retried).
        QTRY_VERIFY_WITH_TIMEOUT(!loader.appsLoading() || m_catalogue->requestCount(QStringLiteral(
                                                              "v1/apps/en_1.edb")) >= 2,
                                 10000);
        QCOMPARE(idsOf(currentApps()), before);
        QVERIFY(QFile::exists(edbCachePath(QStringLiteral("en_1.edb"))));
    }

    // A chain of well-formed pages that list no tool at all never empties a
    // catalogue that has tools.
    void emptyChainKeepsTheCatalogue()
    {
        CatalogLoader loader;
        runCheck(loader);
        const QList<int> before = idsOf(currentApps());
        QVERIFY(!before.isEmpty());

        for (int page : {0, 1}) {
            const QString path = QStringLiteral("v1/apps/en_%1.edb").arg(page);
            QJsonObject empty = FixtureCatalogue::document(QStringLiteral("apps_en_%1").arg(page));
            empty.insert("group", QJsonArray{QJsonObject{{"apps", QJsonArray{}}}});
            m_catalogue->bumpPage(page, 60 + page);
            empty.insert("id", 60 + page);
            m_catalogue->setDocument(path, empty);
        }
        m_server.clearRequests();
        QTest::ignoreMessage(QtWarningMsg, "an empty catalogue replaces no catalogue");
        QVERIFY(loader.checkUpdate());
        QTRY_VERIFY_WITH_TIMEOUT(m_catalogue->requestCount(QStringLiteral("v1/apps/en_1.edb")) >= 1,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!loader.appsLoading() && !loader.checkingUpdate(), 10000);
        QCOMPARE(idsOf(currentApps()), before);
    }

    // Random damage to a real page never crashes the parser (the sanitizers
    // watch the reads) and gives either a refusal or records.
    void randomPages()
    {
        const QByteArray page = QJsonDocument(FixtureCatalogue::document("apps_en_0")).toJson();
        QRandomGenerator random(20261214);
        for (int round = 0; round < 3000; ++round) {
            QByteArray text = page;
            const int edits = 1 + int(random.bounded(6));
            for (int i = 0; i < edits; ++i) {
                const int at = int(random.bounded(text.size()));
                switch (random.bounded(3)) {
                case 0:
                    text[at] = char(random.bounded(256));
                    break;
                case 1:
                    text.remove(at, 1 + int(random.bounded(8)));
                    break;
                default:
                    text.insert(at, "[{\"id\":");
                }
            }
            JSON document;
            QVector<AppInfo> apps;
            if (parseCatalogueDocument(text, document) && parseAppsPage(document, apps))
                QVERIFY(apps.size() <= 6);
            else
                QVERIFY(apps.isEmpty());
        }
    }
};

BRIMLET_TEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
