#include "script/scriptseams.h"

#include <QtDebug>

namespace {

UpdateDownloadFn& updateDownload()
{
    static UpdateDownloadFn fn;
    return fn;
}

} // namespace

void setUpdateDownload(UpdateDownloadFn fn)
{
    updateDownload() = std::move(fn);
}

bool startUpdateDownload(QWidget* parent)
{
    if (!updateDownload()) {
        qWarning("no update download registered");
        return false;
    }
    return updateDownload()(parent);
}
