#include "catalog/edbfetch.h"

#include "catalog/catalogpage.h"
#include "core/data/codec.h"
#include "core/data/fileio.h"
#include "core/data/json.h"
#include "net/nethelper.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtDebug>

#include <memory>

namespace {

constexpr int retryDelayMs = 1800;

struct FetchState
{
    QPointer<QObject> context;
    QString path;
    QString name;
    int expectedId = 0;
    bool untilSuccess = false;
    int attemptsLeft = 0;
    EdbCallback callback;
};

void attempt(const std::shared_ptr<FetchState>& state);

void onReply(const std::shared_ptr<FetchState>& state, int code, QByteArray& body)
{
    if (!state->context)
        return;
    JSON document;
    if (code == 0) {
        if (!readServiceDocument(body, document)) {
            qWarning().noquote() << state->name << "is no catalogue document";
            code = -1;
        }
    }
    if (code == 0) {
        const int revision = documentRevision(document);
        if (revision != state->expectedId) {
            qWarning().noquote() << state->name << "not match id server:" << state->expectedId
                                 << revision;
        } else {
            const QString cache = edbCachePath(state->name);
            QDir().mkpath(QFileInfo(cache).path());
            writeFile(body, cache);
        }
        state->callback(0, document);
        return;
    }
    if (state->untilSuccess || state->attemptsLeft > 0) {
        if (!state->untilSuccess)
            --state->attemptsLeft;
        QTimer::singleShot(retryDelayMs, state->context, [state] { attempt(state); });
        return;
    }
    JSON empty;
    state->callback(-1, empty);
}

void attempt(const std::shared_ptr<FetchState>& state)
{
    // One request per attempt: the retries are this fetch's own.
    NetHelper::getBytes(state->path, GetOptions().attempts(0).retryDelay(retryDelayMs),
                        [state](int code, QByteArray& body) { onReply(state, code, body); });
}

} // namespace

JSON readCachedEdb(const QString& name)
{
    JSON document;
    parseCatalogueDocument(readEdbFile(edbCachePath(name), true, quint32(maxDocumentBytes)),
                           document);
    return document;
}

void fetchEdb(QObject* context, const QString& dir, const QString& name, int expectedId,
              bool download, bool untilSuccess, const EdbCallback& callback, int attempts)
{
    JSON cached = readCachedEdb(name);
    if (!download && untilSuccess)
        qWarning().noquote() << name + QStringLiteral("untilSuccess ignored");
    if (documentRevision(cached) == expectedId) {
        callback(0, cached);
        return;
    }
    if (!download) {
        callback(-1, cached);
        return;
    }
    auto state = std::make_shared<FetchState>();
    state->context = context;
    state->path = dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
    state->name = name;
    state->expectedId = expectedId;
    state->untilSuccess = untilSuccess;
    state->attemptsLeft = attempts - 1;
    state->callback = callback;
    attempt(state);
}
