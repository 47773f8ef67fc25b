#include "catalog/catalogloader.h"
#include "core/data/codec.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/hosts.h"
#include "core/runtime/seams.h"
#include "shell/mainapplication.h"
#include "shell/mainwindow.h"
#include "shell/update.h"
#include "support/fileconditions.h"
#include "support/fixturecatalogue.h"
#include "support/fixturehttpserver.h"
#include "support/scopedtheme.h"
#include "support/showndialogs.h"
#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using testsupport::FixtureHttpServer;
using testsupport::FixtureResponse;
Q_DECLARE_METATYPE(testsupport::FixtureResponse)

namespace {

// A statement with one platform entry holding builds of these codes, in
// this order; each offered with a zip URL.
QByteArray statementWith(const QList<int>& codes, const QByteArray& extra = {})
{
    QByteArray versions;
    for (int code : codes) {
        if (!versions.isEmpty())
            versions += ',';
        versions += "{\"ver\":" + QByteArray::number(code) + ",\"name\":\"v" +
                    QByteArray::number(code) + "\",\"url\":\"https://dl.example/b" +
                    QByteArray::number(code) + ".zip\"" + extra + "}";
    }
    return "{\"statement\":\"terms\",\"ver\":[{\"ver\":[" + versions + "]}]}";
}

QString updateDir()
{
    return dataDirPath() + "/update";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until `done` or the time is up.
template <typename Done> bool waitUntil(Done done, int timeoutMs = 8000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QStringList shownTitles()
{
    QStringList titles;
    for (const AppDialog* dialog : testsupport::shownDialogs())
        titles << dialog->title;
    return titles;
}

// The update offers on screen.
QList<AppDialog*> shownOffers()
{
    QList<AppDialog*> offers;
    for (AppDialog* dialog : testsupport::shownDialogs())
        if (dialog->title == QLatin1String("New Version Available"))
            offers << dialog;
    return offers;
}

// The texts of a dialog's buttons, sorted.
QStringList buttonTexts(const AppDialog* dialog)
{
    QStringList texts;
    for (BaseButton* button : dialog->findChildren<BaseButton*>())
        if (!button->text().isEmpty() && !button->isHidden())
            texts << button->text();
    texts.sort();
    return texts;
}

// Stands in for the desktop's URL handlers.
class UrlRecorder final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Counts the version statements that the window's update checks bring, one
// per answering host of the fixture service: when every host's has come and
// been handled, the check has nothing left to show.
std::shared_ptr<int> countStatements(MainWindow& window)
{
    auto count = std::make_shared<int>(0);
    CatalogLoader* loader = window.catalogue();
    loader->statementHandler = [count, handle = loader->statementHandler](
                                   int code, JSON& statement, bool download, const JSON& ext) {
        handle(code, statement, download, ext);
        if (download)
            ++*count;
    };
    return count;
}

// Points the program at the fixture service for the life of the object,
// with no cached catalogue and no stored main-window settings, and restores
// the hosts it had, also when a check fails half way.
class ServiceInUse final
{
public:
    explicit ServiceInUse(const QStringList& hosts) : m_hosts(hostList), m_base(baseUrl)
    {
        hostList = hosts;
        baseUrl = hostList.first() + "/v1";
        QDir(dataDirPath() + "/edb").removeRecursively();
        QFile::remove(appConfigPath(1));
    }
    ~ServiceInUse()
    {
        hostList = m_hosts;
        baseUrl = m_base;
    }
    ServiceInUse(const ServiceInUse&) = delete;
    ServiceInUse& operator=(const ServiceInUse&) = delete;

private:
    QStringList m_hosts;
    QString m_base;
};

} // namespace

class TestUpdate final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json")); }

    void cleanup()
    {
        setPendingUpdateHook(nullptr);
        for (AppDialog* dialog : testsupport::shownDialogs())
            dialog->finish(AppDialog::Cancel);
        QTest::qWait(20);
        QDir(updateDir()).removeRecursively();
    }

    // Which entry is taken and whether it is offered (this build is 6).
    void choosesVersion_data()
    {
        QTest::addColumn<QByteArray>("statement");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<int>("kind");
        QTest::newRow("own build at index 0")
            << statementWith({6, 5}) << true << true << 6 << false << 2;
        QTest::newRow("own build after a newer")
            << statementWith({7, 6}) << true << true << 6 << false << 2;
        QTest::newRow("newer at index 0")
            << statementWith({7, 5}) << true << true << 7 << true << 2;
        QTest::newRow("cache pass never offers")
            << statementWith({7, 5}) << false << true << 7 << false << 2;
        QTest::newRow("older only") << statementWith({5}) << true << true << 5 << false << 2;
        QTest::newRow("empty list") << statementWith({}) << true << false << 0 << false << 0;
        QTest::newRow("no platforms")
            << QByteArray(R"({"statement":"x"})") << true << false << 0 << false << 0;
        QTest::newRow("platforms not an array")
            << QByteArray(R"({"ver":{"ver":[]}})") << true << false << 0 << false << 0;
        QTest::newRow("versions not an array")
            << QByteArray(R"({"ver":[{"ver":"7"}]})") << true << false << 0 << false << 0;
        QTest::newRow("entry not an object")
            << QByteArray(R"({"ver":[{"ver":[7]}]})") << true << false << 0 << false << 0;
        QTest::newRow("last platform refused")
            << QByteArray(
                   R"({"ver":[{"ver":[{"ver":8,"url":"a.zip"}]},{"match1":"@mac","ver":[{"ver":9}]}]})")
            << true << true << 8 << true << 2;
        QTest::newRow("upper-case EXE opens a page")
            << QByteArray("{\"ver\":[{\"ver\":[{\"ver\":8,\"url\":\"https://x/b.EXE\"}]}]}") << true
            << true << 8 << true << 0;
        QTest::newRow("act wins over the URL")
            << QByteArray(
                   "{\"ver\":[{\"ver\":[{\"ver\":8,\"url\":\"https://x/b.zip\",\"act\":0}]}]}")
            << true << true << 8 << true << 0;
        QTest::newRow("act out of range") << QByteArray(R"({"ver":[{"ver":[{"ver":8,"act":99}]}]})")
                                          << true << true << 8 << true << 0;
        QTest::newRow("wrong types")
            << QByteArray(R"({"ver":[{"ver":[{"ver":"x","name":3,"url":[]}]}]})") << true << true
            << 0 << false << 0;
        QTest::newRow("number as text")
            << QByteArray("{\"ver\":[{\"ver\":[{\"ver\":\"8\",\"url\":\"https://x/b.zip\"}]}]}")
            << true << true << 8 << true << 2;
        QTest::newRow("negative code") << statementWith({-5}) << true << true << -5 << false << 2;
        // Read in 32 bits, as every number of the statements.
        QTest::newRow("huge code") << QByteArray(R"({"ver":[{"ver":[{"ver":99999999999999}]}]})")
                                   << true << true << 276447231 << true << 0;
        QByteArray many;
        QList<int> codes;
        for (int i = 0; i < 5000; ++i)
            codes << 1000 + i;
        QTest::newRow("thousands of entries")
            << statementWith(codes) << true << true << 1000 << true << 2;
    }
    void choosesVersion()
    {
        QFETCH(QByteArray, statement);
        QFETCH(bool, download);
        const VersionChoice choice = chooseVersion(JSON(statement), 6, download);
        QTEST(choice.found, "found");
        if (!choice.found)
            return;
        QTEST(choice.code, "code");
        QTEST(choice.prompt, "prompt");
        QTEST(choice.kind, "kind");
    }

    void refusal_data()
    {
        QTest::addColumn<int>("refusedCode");
        QTest::addColumn<int>("daysAgo"); // -1: in the future
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("holds");
        QTest::newRow("same build, 2 of 3 days") << 7 << 2 << 3 << true;
        QTest::newRow("same build, 4 of 3 days") << 7 << 4 << 3 << false;
        QTest::newRow("another build") << 8 << 0 << 3 << false;
        QTest::newRow("next 0") << 7 << 0 << 0 << false;
        QTest::newRow("time in the future") << 7 << -1 << 3 << false;
    }
    void refusal()
    {
        QFETCH(int, refusedCode);
        QFETCH(int, daysAgo);
        QFETCH(int, next);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = 86400000;
        JSON config;
        config.put("lastRefuseVer", refusedCode);
        config.put("lastRefuseTime",
                   daysAgo < 0 ? now / 1000000 + 100 : (now - daysAgo * day) / 1000000);
        QTEST(refusalHolds(config, 7, next, now), "holds");
    }

    // The cache pass stores what the statement says without any dialog.
    void statementStoresValues()
    {
        const qint64 before = lastUpdateCheckTime;
        const JSON ext(
            QByteArray("{\"home\":\"https://home.example\",\"minSize\":100,\"sleep\":999999}"));
        onVersionStatement(nullptr, JSON(statementWith({7, 5}, ",\"desc\":\"better\"")), false,
                           ext);
        QCOMPARE(statementText, QString("terms"));
        QCOMPARE(versionCode, 7);
        QCOMPARE(versionName, QString("v7"));
        QCOMPARE(versionDesc, QString("better"));
        QCOMPARE(updateKind, int(UpdatePatch));
        QCOMPARE(homePageUrl, QString("https://home.example"));
        QCOMPARE(minUpdateSize, qint64(100));
        QCOMPARE(updaterSleep, 60000); // bounded
        QCOMPARE(lastUpdateCheckTime, before);
        QVERIFY(testsupport::shownDialogs().isEmpty());
    }

    // An update check over a main window meets a newer build: the offer,
    // and what each of its answers stores and starts.
    void offer_data()
    {
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("autoDownload");
        QTest::addColumn<QStringList>("buttons"); // empty: no dialog
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("downloads");
        const QStringList three{"Install Update", "Remind Me Later", "Skip For Now"};
        QTest::newRow("skip for now") << 3 << 0 << three << "Skip For Now" << true << false;
        QTest::newRow("remind me later") << 3 << 0 << three << "Remind Me Later" << false << false;
        QTest::newRow("install, next 0: two buttons")
            << 0 << 0 << QStringList{"Install Update", "Remind Me Later"} << "Install Update"
            << false << true;
        QTest::newRow("auto: no dialog") << 3 << 1 << QStringList() << QString() << false << true;
    }
    void offer()
    {
        QFETCH(int, next);
        QFETCH(int, autoDownload);
        QFETCH(QStringList, buttons);
        QFETCH(QString, answer);
        QFETCH(bool, refused);
        QFETCH(bool, downloads);

        FixtureHttpServer server;
        testsupport::FixtureCatalogue catalogue(server);
        catalogue.serve();
        server.setRoute("/b.zip", FixtureResponse::ok(QByteArray(40000, 'z'), "application/zip"));
        QJsonObject build{{"ver", 7},
                          {"name", "1.3"},
                          {"desc", "Faster start"},
                          {"url", server.url("/b.zip")},
                          {"next", next}};
        catalogue.setDocument(
            "v1/ext/en.edb",
            QJsonObject{{"id", 5},
                        {"statement", "terms"},
                        {"ver", QJsonArray{QJsonObject{{"ver", QJsonArray{build}}}}}});
        const ServiceInUse service(catalogue.hosts());
        const int hostCount = int(catalogue.hosts().size());
        minUpdateSize = 16384;
        int handOvers = 0;
        setPendingUpdateHook([&handOvers](bool) {
            ++handOvers;
            return true;
        });
        testsupport::DialogAnswerer finisher(AppDialog::Confirm, [](const AppDialog* d) {
            return d->title == QLatin1String("Download Finished");
        });

        auto window = std::make_unique<MainWindow>();
        const std::shared_ptr<int> statements = countStatements(*window);
        // Read when the statement arrives, after the check's round trips.
        window->config.put("auto", autoDownload);
        window->show();
        // Every service of the fixture answers the check with the statement:
        // one offer all the same, however late the others come.
        QVERIFY(waitUntil([&statements, hostCount] { return *statements == hostCount; }, 20000));
        QVERIFY(!window->checkingUpdate());
        QCOMPARE(versionCode, 7);
        AppDialog* offer = nullptr;
        int offers = 0;
        for (AppDialog* d : testsupport::shownDialogs()) {
            if (d->title == QLatin1String("New Version Available")) {
                offer = d;
                ++offers;
            }
        }
        QCOMPARE(offers, buttons.isEmpty() ? 0 : 1);
        if (!buttons.isEmpty()) {
            QVERIFY(offer);
            QCOMPARE(offer->message, QString("Faster start"));
            QCOMPARE(buttonTexts(offer), buttons);
            testsupport::clickDialogButton(offer, answer);
            QVERIFY(waitUntil([offer] { return !testsupport::shownDialogs().contains(offer); }));
        }

        // A download starts with the answer, or with the statement itself,
        // and ends handed over. Between its end and the hand-over nothing
        // runs while "Download Finished" is answered: only the hand-over
        // tells that it ran.
        if (downloads)
            QVERIFY(waitUntil([&handOvers] { return handOvers == 1; }, 60000));
        else
            QVERIFY(!updateDownloadRunning() && handOvers == 0);
        QCOMPARE(server.requestCount("/b.zip"), downloads ? 1 : 0);

        const JSON stored(readEdbFile(appConfigPath(1)));
        QCOMPARE(window->config.getInt("lastRefuseVer", -1), refused ? 7 : -1);
        QCOMPARE(stored.getInt("lastRefuseVer", -1), refused ? 7 : -1);
        if (refused) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000000;
            QVERIFY(qAbs(stored.getInt64("lastRefuseTime", 0) - now) <= 1);
            // The next check honours the refusal.
            *statements = 0;
            QVERIFY(window->checkUpdate());
            QVERIFY(
                waitUntil([&statements, hostCount] { return *statements == hostCount; }, 20000));
            QVERIFY2(testsupport::shownDialogs().isEmpty(), qPrintable(shownTitles().join(", ")));
        }
    }

    // The other services' statements of a check come after its offer was
    // answered (the fixture holds their init documents until then): the
    // offer does not come back and no second download starts. A later check
    // offers the build again.
    void lateStatements_data()
    {
        QTest::addColumn<int>("autoDownload");
        QTest::addColumn<QString>("answer"); // empty: no offer shown
        QTest::newRow("install") << 0 << "Install Update";
        QTest::newRow("auto") << 1 << QString();
        QTest::newRow("remind me later") << 0 << "Remind Me Later";
    }
    void lateStatements()
    {
        QFETCH(int, autoDownload);
        QFETCH(QString, answer);
        const bool downloads = autoDownload == 1 || answer == QLatin1String("Install Update");

        FixtureHttpServer server;
        testsupport::FixtureCatalogue catalogue(server);
        catalogue.serve();
        server.setRoute("/b.zip", FixtureResponse::ok(QByteArray(40000, 'z'), "application/zip"));
        QJsonObject build{{"ver", 7},
                          {"name", "1.3"},
                          {"desc", "Faster start"},
                          {"url", server.url("/b.zip")},
                          {"next", 3}};
        catalogue.setDocument(
            "v1/ext/en.edb",
            QJsonObject{{"id", 5},
                        {"statement", "terms"},
                        {"ver", QJsonArray{QJsonObject{{"ver", QJsonArray{build}}}}}});
        const int hostCount = int(catalogue.hosts().size());
        QVERIFY(hostCount >= 2);
        for (int host = 1; host < hostCount; ++host)
            server.hold(catalogue.route(host, "v1/init.edb"));
        const ServiceInUse service(catalogue.hosts());
        minUpdateSize = 16384;
        int handOvers = 0;
        setPendingUpdateHook([&handOvers](bool) {
            ++handOvers;
            return true;
        });
        testsupport::DialogAnswerer finisher(AppDialog::Confirm, [](const AppDialog* d) {
            return d->title == QLatin1String("Download Finished");
        });

        auto window = std::make_unique<MainWindow>();
        const std::shared_ptr<int> statements = countStatements(*window);
        window->config.put("auto", autoDownload);
        window->show();
        QVERIFY(waitUntil([&statements] { return *statements == 1; }, 20000));
        if (answer.isEmpty()) {
            QVERIFY(shownOffers().isEmpty());
        } else {
            QCOMPARE(shownOffers().size(), 1);
            AppDialog* offer = shownOffers().first();
            testsupport::clickDialogButton(offer, answer);
            QVERIFY(waitUntil([offer] { return !testsupport::shownDialogs().contains(offer); }));
        }
        if (downloads)
            QVERIFY(waitUntil([&handOvers] { return handOvers == 1; }, 60000));

        for (int host = 1; host < hostCount; ++host)
            server.release(catalogue.route(host, "v1/init.edb"));
        QVERIFY(waitUntil([&statements, hostCount] { return *statements == hostCount; }, 20000));
        QVERIFY2(shownOffers().isEmpty(), qPrintable(shownTitles().join(", ")));
        QVERIFY(!updateDownloadRunning());
        QCOMPARE(server.requestCount("/b.zip"), downloads ? 1 : 0);
        QCOMPARE(handOvers, downloads ? 1 : 0);

        // A later check offers the build again, also when its patch is
        // here (the hand-over above left it), or downloads it again
        // without asking; once, whatever its services bring.
        *statements = 0;
        QVERIFY(window->checkUpdate());
        QVERIFY(waitUntil([&statements, hostCount] { return *statements == hostCount; }, 20000));
        if (autoDownload == 1) {
            QVERIFY2(shownOffers().isEmpty(), qPrintable(shownTitles().join(", ")));
            QVERIFY(waitUntil([&handOvers] { return handOvers == 2; }, 60000));
            QVERIFY(waitUntil([] { return !updateDownloadRunning(); }));
            QCOMPARE(server.requestCount("/b.zip"), 2);
        } else {
            QVERIFY2(shownOffers().size() == 1, qPrintable(shownTitles().join(", ")));
            QVERIFY(!updateDownloadRunning());
            QCOMPARE(server.requestCount("/b.zip"), downloads ? 1 : 0);
            AppDialog* offer = shownOffers().first();
            testsupport::clickDialogButton(offer, QStringLiteral("Remind Me Later"));
            QVERIFY(waitUntil([offer] { return !testsupport::shownDialogs().contains(offer); }));
        }
        QCOMPARE(handOvers, autoDownload == 1 ? 2 : downloads ? 1 : 0);
    }

    // The catalogue that README serves by hand: its statement names this
    // build, so a check ends and offers nothing.
    void fixtureStatementEndsTheCheck()
    {
        FixtureHttpServer server;
        testsupport::FixtureCatalogue catalogue(server);
        catalogue.serve();
        const ServiceInUse service(catalogue.hosts());
        const int hostCount = int(catalogue.hosts().size());
        versionCode = 0;

        auto window = std::make_unique<MainWindow>();
        const std::shared_ptr<int> statements = countStatements(*window);
        window->show();
        QVERIFY(waitUntil([&statements, hostCount] { return *statements == hostCount; }, 20000));
        QVERIFY(!window->checkingUpdate());
        QCOMPARE(versionCode, buildCode);
        QVERIFY(!versionName.isEmpty());
        QVERIFY(statementText.contains("Brimlet"));
        QVERIFY2(!shownTitles().contains("New Version Available"),
                 qPrintable(shownTitles().join(", ")));
    }

    void allowedUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://dl.example/b.zip" << true;
        QTest::newRow("relative, under the service") << "update/b.zip" << true;
        QTest::newRow("the service's own host") << "http://127.0.0.1:1/b.zip" << true;
        QTest::newRow("plain http elsewhere") << "http://evil.example/b.zip" << false;
        QTest::newRow("another port") << "http://127.0.0.1:2/b.zip" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }
    void allowedUrls()
    {
        QFETCH(QString, url);
        const QString saved = baseUrl;
        baseUrl = "http://127.0.0.1:1/v1";
        const bool allowed = updateUrlAllowed(url);
        baseUrl = saved;
        QTEST(allowed, "allowed");
    }

    // Other kinds open the build's page in the browser, and only a web page.
    void pageKinds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("opened");
        QTest::newRow("page") << "https://brimlet.example/1.3" << int(UpdateOpenPage) << true;
        QTest::newRow("installer")
            << "https://brimlet.example/b.exe" << int(UpdateInstaller) << true;
        QTest::newRow("zipped installer")
            << "http://brimlet.example/b.zip" << int(UpdateZippedInstaller) << true;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << int(UpdateOpenPage) << false;
        QTest::newRow("other scheme") << "ssh://brimlet.example" << int(UpdateInstaller) << false;
    }
    void pageKinds()
    {
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        for (const char* scheme : {"https", "http", "file", "ssh"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        QCOMPARE(startUpdateDownload(nullptr, url, kind), opened);
        for (const char* scheme : {"https", "http", "file", "ssh"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(recorder.urls, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>{});
        QVERIFY(!updateDownloadRunning());
        QVERIFY(!QFileInfo::exists(updateDir()));
    }

    // The download ends in a hand-over only when the whole file arrived.
    void download_data()
    {
        QTest::addColumn<FixtureResponse>("response");
        QTest::addColumn<bool>("handedOver");
        const QByteArray body(40000, 'z');
        QTest::newRow("complete") << FixtureResponse::ok(body, "application/zip") << true;
        QTest::newRow("slow") << FixtureResponse::ok(body, "application/zip").delayed(300) << true;
        QTest::newRow("404") << FixtureResponse::withStatus(404, body) << false;
        QTest::newRow("below the least size")
            << FixtureResponse::ok(QByteArray(10000, 'z'), "application/zip") << false;
        QTest::newRow("truncated")
            << FixtureResponse::rawClosed("HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n" +
                                          QByteArray(20000, 'z'))
            << false;
        QTest::newRow("no length")
            << FixtureResponse::rawClosed("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body)
            << false;
    }
    void download()
    {
        QFETCH(FixtureResponse, response);
        QFETCH(bool, handedOver);
        FixtureHttpServer server;
        QVERIFY(server.isListening());
        server.setRoute("/b.zip", response);
        const QString savedBase = baseUrl;
        baseUrl = server.baseUrl() + "/v1";
        minUpdateSize = 16384;
        int handOvers = 0;
        setPendingUpdateHook([&handOvers](bool retry) {
            if (!retry)
                ++handOvers;
            return true;
        });
        // Only the hand-over is answered: the failure's buttons open a page
        // or download again.
        testsupport::DialogAnswerer answerer(AppDialog::Confirm, [](const AppDialog* d) {
            return d->title == QLatin1String("Download Finished");
        });

        QVERIFY(startUpdateDownload(nullptr, server.url("/b.zip"), UpdatePatch));
        QVERIFY(updateDownloadRunning());
        // The progress dialog is up at once. (The answerer looks every 10 ms,
        // and a quick download closes the dialog before it looks.)
        QCOMPARE(testsupport::shownDialogs().size(), 1);
        // A second start raises the running one.
        QVERIFY(!startUpdateDownload(nullptr, server.url("/b.zip"), UpdatePatch));
        QCOMPARE(testsupport::shownDialogs().size(), 1);
        QVERIFY(waitUntil([] { return !updateDownloadRunning(); }));
        const QString result = handedOver ? "Download Finished" : "Download Failed";
        QVERIFY(waitUntil([&answerer, &result] { return answerer.titles().contains(result); }));
        baseUrl = savedBase;

        QCOMPARE(server.requestCount("/b.zip"), 1);
        // The result comes with the end of the download: one, and no other.
        QCOMPARE(answerer.titles().filter("Download"), QStringList{result});
        const QString patch = updateDir() + "/patch.zip";
        QVERIFY(!QFileInfo::exists(patch + ".part"));
        if (handedOver) {
            QCOMPARE(handOvers, 1);
            QCOMPARE(readAll(patch), QByteArray(40000, 'z'));
            const JSON record(readEdbFile(updateDir() + "/config.edb", false));
            QCOMPARE(record.getInt("type", -1), 2);
            QCOMPARE(record.getInt64("size", -1), qint64(40000));
        } else {
            QCOMPARE(handOvers, 0);
            QVERIFY(!QFileInfo::exists(patch));
            QVERIFY(!QFileInfo::exists(updateDir() + "/config.edb"));
        }
    }

    // Cancelled and confirmed: no result dialog, and a patch already there
    // stays as it was.
    void cancelledDownload()
    {
        FixtureHttpServer server;
        server.setRoute("/b.zip", FixtureResponse::ok(QByteArray(40000, 'n')).dripping(5));
        const QString savedBase = baseUrl;
        baseUrl = server.baseUrl();
        QDir().mkpath(updateDir());
        QFile good(updateDir() + "/patch.zip");
        QVERIFY(good.open(QIODevice::WriteOnly));
        good.write("good patch");
        good.close();

        QVERIFY(startUpdateDownload(nullptr, server.url("/b.zip"), UpdatePatch));
        QVERIFY(server.waitForRequests(1));
        QTest::qWait(100);
        AppDialog* progress = testsupport::shownDialog();
        QVERIFY(progress);
        testsupport::clickDialogButton(progress, "Cancel");
        QVERIFY(waitUntil([progress] {
            const auto shown = testsupport::shownDialogs();
            return shown.size() == 2 || (shown.size() == 1 && shown.first() != progress);
        }));
        QPointer<AppDialog> ask;
        for (AppDialog* d : testsupport::shownDialogs())
            if (d != progress)
                ask = d;
        QVERIFY(ask);
        QCOMPARE(ask->title, QString("Tip"));
        const QPointer<AppDialog> progressShown(progress);
        testsupport::clickDialogButton(ask, "OK");
        QVERIFY(waitUntil([] { return !updateDownloadRunning(); }));
        // The closed dialogs go with the event loop turns after the cancel:
        // once both are deleted, what the cancel left for later has run, and
        // no result dialog came in their place.
        QVERIFY(waitUntil([&] { return !ask && !progressShown; }));
        baseUrl = savedBase;
        QVERIFY2(testsupport::shownDialogs().isEmpty(), qPrintable(shownTitles().join(", ")));
        QCOMPARE(readAll(updateDir() + "/patch.zip"), QByteArray("good patch"));
        QVERIFY(!QFileInfo::exists(updateDir() + "/patch.zip.part"));
    }

    // The offer and a running download in both themes, saved for a look by eye.
    void screenshots()
    {
        FixtureHttpServer server;
        server.setRoute(
            "/b.zip", FixtureResponse::rawHeld("HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n" +
                                               QByteArray(15000, 'z')));
        const QString savedBase = baseUrl;
        baseUrl = server.baseUrl();
        versionName = "1.3";
        versionDesc = "Starts faster.\nThe clipboard history keeps pictures.";
        for (bool dark : {false, true}) {
            testsupport::ScopedTheme theme(dark);
            const QString suffix = dark ? "dark" : "light";
            AppDialog* offer = showCheckedUpdateOffer(nullptr, 3, [] {});
            QVERIFY(offer);
            QTest::qWait(300);
            QVERIFY(
                offer->grab().save(QDir::tempPath() + "/brimlet-update-offer-" + suffix + ".png"));
            offer->finish(AppDialog::Cancel);

            QVERIFY(startUpdateDownload(nullptr, server.url("/b.zip"), UpdatePatch));
            QVERIFY(server.waitForRequests(1 + (dark ? 1 : 0)));
            QTest::qWait(500);
            AppDialog* progress = testsupport::shownDialog();
            QVERIFY(progress);
            QVERIFY(progress->grab().save(QDir::tempPath() + "/brimlet-update-progress-" + suffix +
                                          ".png"));
            testsupport::clickDialogButton(progress, "Cancel");
            QVERIFY(waitUntil([] { return testsupport::shownDialogs().size() == 2; }));
            for (AppDialog* d : testsupport::shownDialogs())
                if (d != progress)
                    testsupport::clickDialogButton(d, "OK");
            QVERIFY(waitUntil([] { return !updateDownloadRunning(); }));
        }
        baseUrl = savedBase;
    }

    // A damaged patch is never unpacked; the program goes on.
    void damagedPatchNotApplied()
    {
        QDir().mkpath(updateDir());
        QFile bad(updateDir() + "/patch.zip");
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        runFlag = true;
        QVERIFY(!applyUpdate(false));
        QVERIFY(runFlag);
        QVERIFY(!QFileInfo::exists(updateDir() + "/patch"));
    }

    // An installation the user cannot write is updated by its own updater
    // through pkexec, never by the copy in the user's update folder, even
    // when the patch brings one.
    void elevatedUpdateRunsTheInstalledUpdater()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString install = base.filePath("install");
        const QString bin = base.filePath("bin");
        const QString record = base.filePath("pkexec-ran");
        QVERIFY(QDir().mkpath(bin));
        // The write probe fails even for root: its name is taken by a folder.
        QVERIFY(QDir().mkpath(install + "/update.log"));
        QVERIFY(testsupport::writeScript(install + "/brimlet-updater", "#!/bin/sh\n"));
        QVERIFY(testsupport::writeScript(bin + "/pkexec", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" +
                                                              QFile::encodeName(record) + "\"\n"));
        const testsupport::ScopedPath path(bin);
        QDir().mkpath(updateDir());
        QVERIFY(testsupport::writeZip(
            updateDir() + "/patch.zip",
            {{"remote_updater", "#!/bin/sh\n", 0100755}, {"notes.txt", "new notes"}}));
        const QString savedProgram = updateProgramPath;
        updateProgramPath = install + "/brimlet";
        runFlag = true;
        const bool applied = applyUpdate(false);
        updateProgramPath = savedProgram;
        QVERIFY(applied);
        QCOMPARE(readAll(record), QFile::encodeName(install + "/brimlet-updater") + '\n');
        runFlag = true;
    }
};

BRIMLET_TEST_MAIN(TestUpdate)
#include "tst_update.moc"
