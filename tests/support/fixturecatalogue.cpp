#include "support/fixturecatalogue.h"

#include "core/data/codec.h"
#include "core/data/paths.h"
#include "core/runtime/hosts.h"
#include "support/toolpackages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace testsupport {

namespace {

// The committed documents and where the service has them.
const QList<QPair<QString, QString>>& documentPaths()
{
    static const QList<QPair<QString, QString>> paths = {
        {QStringLiteral("init"), QStringLiteral("v1/init.edb")},
        {QStringLiteral("ext"), QStringLiteral("v1/ext.edb")},
        {QStringLiteral("statement_en"), QStringLiteral("v1/ext/en.edb")},
        {QStringLiteral("statement_zh"), QStringLiteral("v1/ext/zh.edb")},
        {QStringLiteral("apps_en_0"), QStringLiteral("v1/apps/en_0.edb")},
        {QStringLiteral("apps_en_1"), QStringLiteral("v1/apps/en_1.edb")},
        {QStringLiteral("apps_zh_0"), QStringLiteral("v1/apps/zh_0.edb")},
        {QStringLiteral("apps_zh_1"), QStringLiteral("v1/apps/zh_1.edb")},
    };
    return paths;
}

QByteArray readCommitted(const QString& file)
{
    QFile in(QStringLiteral(BRIMLET_FIXTURE_CATALOGUE) + QLatin1Char('/') + file);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("fixture catalogue file %s is missing", qPrintable(file));
    return in.readAll();
}

// The package of tool 2001, "Text Tool": a small working window, so that a
// tool started from the demo service shows what a downloaded tool is.
QList<PackageEntry> textToolEntries()
{
    const QByteArray script = R"(var loaded = true;
function count() {
    var text = source.text;
    var lines = text.length ? text.split("\n").length : 0;
    status.text = text.length + " characters, " + lines + " lines";
}
function onUpper() { source.text = source.text.toUpperCase(); count(); }
function onLower() { source.text = source.text.toLowerCase(); count(); }
function onSort() { source.text = source.text.split("\n").sort().join("\n"); count(); }
function main() {
    jsWindow.inflaterLayout(":bpak/ui.json", mainView);
    count();
}
)";
    const QByteArray layout = R"json({"type":"VLayout","margin":[16,12,16,12],"spacing":10,
 "ui":[
  {"type":"Text","text":"Count, sort and change the case of text","style":"#id{font-weight:bold;}"},
  {"type":"Input","id":"source","text":"banana\nApple\ncherry","minHeight":120,"weight":1},
  {"type":"HLayout","spacing":8,"ui":[
    {"type":"Button","text":"UPPER CASE","click":"onUpper"},
    {"type":"Button","text":"lower case","click":"onLower"},
    {"type":"Button","text":"Sort lines","click":"onSort"},
    {"type":"Stretch"}]},
  {"type":"Text","id":"status","text":""}]})json";
    return {{"main.js", script}, {"ui.json", layout}};
}

QByteArray compact(const QJsonObject& document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace

QJsonObject FixtureCatalogue::document(const QString& name)
{
    return QJsonDocument::fromJson(readCommitted(name + QStringLiteral(".json"))).object();
}

QByteArray FixtureCatalogue::packed(const QByteArray& plain)
{
    QByteArray bytes = plain;
    encodeEdb(bytes, true);
    return bytes;
}

QByteArray FixtureCatalogue::pngIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0xe7, 0x8c, 0x3c));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QMap<QString, QByteArray> FixtureCatalogue::files()
{
    QMap<QString, QByteArray> all;
    for (const auto& path : documentPaths())
        all.insert(path.second, packed(compact(document(path.first))));
    const QByteArray svg = readCommitted(QStringLiteral("2001.svg"));
    all.insert(QStringLiteral("v1/icon/2001.svg"), packed(svg));
    // The other tools' icons: the same picture in other colours.
    const QList<QPair<int, QByteArray>> colours = {{2003, "#43ae3c"},
                                                   {2004, "#e7503c"},
                                                   {2005, "#8c5ce7"},
                                                   {2007, "#3cb4ae"},
                                                   {2008, "#e7b43c"}};
    for (const auto& colour : colours) {
        all.insert(QStringLiteral("v1/icon/%1.svg").arg(colour.first),
                   packed(QByteArray(svg).replace("#3c8ce7", colour.second)));
    }
    all.insert(QStringLiteral("v1/icon/2002.png"), packed(pngIcon()));
    all.insert(QStringLiteral("v1/app/2001.bpak"), toolPackageFile(2001, textToolEntries()));
    return all;
}

FixtureCatalogue::FixtureCatalogue(FixtureHttpServer& server, int hosts)
    : m_server(server), m_hosts(hosts), m_files(files())
{
    for (const auto& path : documentPaths())
        m_documents.insert(path.second, document(path.first));
}

std::unique_ptr<FixtureCatalogue> FixtureCatalogue::startService(FixtureHttpServer& server)
{
    server.clearRoutes();
    server.clearRequests();
    auto catalogue = std::make_unique<FixtureCatalogue>(server);
    catalogue->serve();
    hostList = catalogue->hosts();
    baseUrl = hostList.first() + QStringLiteral("/v1");
    QDir(dataDirPath() + QStringLiteral("/edb")).removeRecursively();
    return catalogue;
}

QStringList FixtureCatalogue::hosts() const
{
    QStringList all;
    for (int i = 0; i < m_hosts; ++i)
        all.append(host(i));
    return all;
}

QString FixtureCatalogue::host(int index) const
{
    return m_server.url(QStringLiteral("/h%1").arg(index + 1));
}

QString FixtureCatalogue::route(int host, const QString& path) const
{
    return QStringLiteral("/h%1/%2").arg(host + 1).arg(path);
}

void FixtureCatalogue::serve()
{
    for (auto file = m_files.constBegin(); file != m_files.constEnd(); ++file) {
        for (int host = 0; host < m_hosts; ++host)
            m_server.setRoute(route(host, file.key()),
                              FixtureResponse::ok(file.value(), "application/octet-stream"));
    }
    // The start report is answered: refused, the program would send it again
    // every few seconds for half a minute, into the counts of later checks.
    for (int host = 0; host < m_hosts; ++host)
        m_server.setRoute(route(host, QStringLiteral("msg/1")),
                          FixtureResponse::ok(packed("{}"), "application/octet-stream"));
}

void FixtureCatalogue::setDocument(const QString& path, const QJsonObject& document)
{
    m_documents.insert(path, document);
    setFile(path, packed(compact(document)));
}

void FixtureCatalogue::setFile(const QString& path, const QByteArray& bytes)
{
    m_files.insert(path, bytes);
    for (int host = 0; host < m_hosts; ++host)
        m_server.setRoute(route(host, path),
                          FixtureResponse::ok(bytes, "application/octet-stream"));
}

void FixtureCatalogue::setResponse(int host, const QString& path, const FixtureResponse& response)
{
    m_server.setRoute(route(host, path), response);
}

void FixtureCatalogue::bumpPage(int page, int revision)
{
    const QString pagePath = QStringLiteral("v1/apps/en_%1.edb").arg(page);
    QJsonObject apps = m_documents.value(pagePath);
    apps.insert(QStringLiteral("id"), revision);
    setDocument(pagePath, apps);

    const QString extPath = QStringLiteral("v1/ext.edb");
    QJsonObject ext = m_documents.value(extPath);
    QJsonArray ids = ext.value(QStringLiteral("appsId")).toArray();
    ids.replace(page, revision);
    ext.insert(QStringLiteral("appsId"), ids);
    const int extRevision = ext.value(QStringLiteral("id")).toInt() + 1;
    ext.insert(QStringLiteral("id"), extRevision);
    setDocument(extPath, ext);

    const QString initPath = QStringLiteral("v1/init.edb");
    QJsonObject init = m_documents.value(initPath);
    init.insert(QStringLiteral("ext"), extRevision);
    setDocument(initPath, init);
}

int FixtureCatalogue::requestCount(const QString& path) const
{
    int count = 0;
    for (int host = 0; host < m_hosts; ++host)
        count += m_server.requestCount(route(host, path));
    return count;
}

} // namespace testsupport
