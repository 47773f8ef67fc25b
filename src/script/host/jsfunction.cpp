#include "script/host/jsfunction_p.h"

#include "script/host/scriptrun_p.h"

#include <QJSEngine>
#include <QtDebug>

JSFunction::JSFunction(QObject* target, QJSEngine* engine, QJSValue function)
    : QObject(target), function(std::make_unique<QJSValue>(std::move(function))), engine(engine),
      target(target)
{}

JSFunction::~JSFunction() = default;

void JSFunction::callThis()
{
    if (!engine || engine->isInterrupted() || !function->isCallable())
        return;
    callScript(engine, *function, {engine->newQObject(target)});
}

QJSValue scriptFunctionNamed(QJSEngine* engine, const QString& name)
{
    QJSValue value = engine->globalObject().property(name);
    if (!value.isCallable())
        qWarning().noquote() << "script handler" << name << "is not a function";
    return value;
}
