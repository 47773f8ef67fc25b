// Documents of the catalogue service (init, ext and apps pages), as they are
// read once the container is decoded.

#include "fuzzsupport.h"

#include "catalog/catalogpage.h"
#include "core/data/json.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JSON document;
    if (!parseCatalogueDocument(fuzz::bytes(data, size), document))
        return 0;
    FUZZ_CHECK(document.isObject(), document.toString());
    documentRevision(document);
    catalogueLanguage(document, QStringLiteral("zh_CN"), QStringLiteral("zh"));

    QList<int> ids;
    QString error;
    if (readAppsIds(document, ids, &error))
        FUZZ_CHECK(ids.size() <= maxCataloguePages, QString::number(ids.size()));
    else
        FUZZ_CHECK(!error.isEmpty(), document.toString());
    appsIdHash(ids);

    // A page adds its records whole or not at all, within the limits.
    QVector<AppInfo> apps(1);
    error.clear();
    if (!parseAppsPage(document, apps, &error)) {
        FUZZ_CHECK(apps.size() == 1 && !error.isEmpty(), error);
        return 0;
    }
    FUZZ_CHECK(apps.size() - 1 <= maxPageEntries, QString::number(apps.size()));
    for (int i = 1; i < apps.size(); ++i) {
        const AppInfo& app = apps.at(i);
        FUZZ_CHECK(app.name.size() <= maxCatalogueText && app.desc.size() <= maxCatalogueText,
                   app.name);
        FUZZ_CHECK(!app.icon.isEmpty(), app.name);
    }
    return 0;
}
