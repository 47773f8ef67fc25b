#pragma once

#include "support/fixturehttpserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// The fixture tool catalogue: plain JSON committed under
// tests/support/catalogue, packed into the storage container when served,
// as the service sends it. Paths are relative to a host's base: "v1/init.edb",
// "v1/ext.edb", "v1/ext/en.edb", "v1/apps/en_0.edb", "v1/icon/2001.svg",
// "v1/app/2001.bpak".
class FixtureCatalogue final
{
public:
    // The committed document `name` ("ext", "apps_en_0", ...).
    static QJsonObject document(const QString& name);
    // Plain bytes in the storage container.
    static QByteArray packed(const QByteArray& plain);
    // A small PNG picture.
    static QByteArray pngIcon();
    // Every file of the catalogue, packed, by path.
    static QMap<QString, QByteArray> files();

    // Serves the catalogue from `hosts` bases of `server` ("/h1", "/h2", ...).
    explicit FixtureCatalogue(FixtureHttpServer& server, int hosts = 3);
    // A fresh catalogue as the program's service: the server's routes and
    // requests cleared, every file served, the host list and the base URL
    // pointing at it, no cached documents left in the data folder.
    static std::unique_ptr<FixtureCatalogue> startService(FixtureHttpServer& server);

    QStringList hosts() const;
    QString host(int index) const; // from 0
    // The path a host serves `path` at ("/h1/v1/ext.edb").
    QString route(int host, const QString& path) const;

    // (Re)installs every file on every host, and an answer to the start
    // report ("msg/1").
    void serve();
    // Replaces a document (plain JSON, packed here) or a file on every host.
    void setDocument(const QString& path, const QJsonObject& document);
    void setFile(const QString& path, const QByteArray& bytes);
    // Answers `path` on one host with `response` instead.
    void setResponse(int host, const QString& path, const FixtureResponse& response);
    // Gives apps page `page` the revision `revision`, in the page and in the
    // ext document that announces it; the ext document gets a new revision
    // too, announced by the init document.
    void bumpPage(int page, int revision);
    // Requests for `path` on every host.
    int requestCount(const QString& path) const;

private:
    FixtureHttpServer& m_server;
    int m_hosts;
    QMap<QString, QByteArray> m_files;
    QMap<QString, QJsonObject> m_documents;
};

} // namespace testsupport
