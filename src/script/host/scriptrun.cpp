#include "script/host/scriptrun_p.h"

#include "script/host/scriptwatchdog_p.h"

#include <QJSEngine>
#include <QtDebug>

namespace {

QJSValue logged(QJSEngine* engine, const QJSValue& result)
{
    // An interrupted engine was stopped on purpose; the watchdog or the
    // closing window has said so already.
    if (result.isError() && !engine->isInterrupted())
        qWarning().noquote() << scriptErrorText(result);
    return result;
}

} // namespace

QJSValue evaluateScript(QJSEngine* engine, const QString& program, const QString& fileName)
{
    const ScriptCall call(engine);
    return logged(engine, engine->evaluate(program, fileName, 1));
}

QJSValue callScript(QJSEngine* engine, const QJSValue& function, const QJSValueList& args)
{
    const ScriptCall call(engine);
    return logged(engine, QJSValue(function).call(args));
}

QString scriptErrorText(const QJSValue& error)
{
    if (!error.isError())
        return QString();
    QString file = error.property(QStringLiteral("fileName")).toString();
    if (file.startsWith(QLatin1String("file:")))
        file.remove(0, 5);
    if (error.property(QStringLiteral("fileName")).isUndefined())
        file = QStringLiteral("script");
    const int line = error.property(QStringLiteral("lineNumber")).toInt();
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(error.toString());
}
