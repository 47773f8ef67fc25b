#include "script/host/scriptpermission_p.h"

#include "core/data/translations.h"
#include "widget/windows/appdialog.h"
#include "widget/windows/appwindow.h"

#include <QJSEngine>
#include <QtDebug>

AppWindow* toolWindowOf(QObject* object)
{
    if (!object)
        return nullptr;
    QObject* start = object;
    if (QJSEngine* engine = qjsEngine(object))
        start = engine;
    for (QObject* o = start; o; o = o->parent()) {
        if (auto* window = qobject_cast<AppWindow*>(o))
            return window;
    }
    return nullptr;
}

bool askForTool(QObject* object, const char* messageKey, const QString& detail)
{
    AppWindow* window = toolWindowOf(object);
    if (!window) {
        qWarning("refused %s: no tool window to ask over", messageKey);
        return false;
    }
    QString message =
        trWithArg(QString::fromLatin1(messageKey),
                  QStringLiteral("<b>%1</b>").arg(window->appInfo.name.toHtmlEscaped()));
    if (!detail.isEmpty())
        message += QStringLiteral("<br><br>") + detail.toHtmlEscaped();
    AppDialog* dialog = AppDialog::create(window, ::tr("Operation Confirm"), message);
    dialog->addConfirm(::tr("Allow"))->addCancel();
    return dialog->make(true) == AppDialog::Confirm;
}
