#include "catalog/startupprompt.h"

#include "core/data/apptime.h"
#include "core/data/globals.h"
#include "core/data/paths.h"
#include "core/data/translations.h"
#include "core/runtime/globalconfig.h"
#include "core/runtime/runatstartup.h"
#include "widget/windows/appdialog.h"

#include <QPointer>

namespace {

constexpr qint64 promptIntervalMs = 7LL * 24 * 60 * 60 * 1000;
constexpr qint64 timeStampUnit = 1000000;

// Considered once per run, at the first showing of a window that asks.
bool promptPending = true;

} // namespace

bool isRunAtStartupPromptDue(qint64 declined, qint64 nowMs)
{
    const qint64 since = nowMs - declined * timeStampUnit;
    return since > promptIntervalMs;
}

void promptRunAtStartup(QWidget* parent)
{
    if (!promptPending || runAtStartup)
        return;
    promptPending = false;
    if (!isRunAtStartupPromptDue(globalConfig.getInt64("t_startup", 0), currentMSecsSinceEpoch()))
        return;
    showRunAtStartupPrompt(parent);
}

void showRunAtStartupPrompt(QWidget* parent)
{
    AppDialog* dialog = AppDialog::create(parent, tr("Run At Startup"), tr("tip_startup"));
    const QPointer<QWidget> owner(parent);
    dialog->addConfirm(tr("Enable"), [owner] {
        if (setRunAtStartup(true)) {
            runAtStartup = true;
            globalConfig.put("runAtStartup", true);
            saveGlobalConfig();
        } else {
            AppDialog::create(owner, QString(), tr("tip_permission_denied"))
                ->addConfirm()
                ->make(false);
        }
    });
    dialog->addCancel(tr("Not Now"));
    dialog->setCancelable(true);
    QObject::connect(dialog, &AppDialog::canceled, [] {
        globalConfig.put("t_startup", globalConfigTimeStamp());
        saveGlobalConfig();
    });
    dialog->make(false);
}
