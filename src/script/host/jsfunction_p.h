#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QJSEngine;

// Sits between a Qt signal of a view and a global script function: each
// call runs the function with the view as its one argument. It is a child
// of the view and goes with it. A call does nothing once the engine is gone
// or stopped (the window closed, or the watchdog stopped the script).
class JSFunction final : public QObject
{
    Q_OBJECT

public:
    JSFunction(QObject* target, QJSEngine* engine, QJSValue function);
    ~JSFunction() override;

    std::unique_ptr<QJSValue> function;
    QPointer<QJSEngine> engine;
    QObject* target;

public Q_SLOTS:
    void callThis();
};

// Binds the global function `name` of `engine`, as it is now, to every
// emission of `signal`. A name that is no function gives a binding whose
// calls do nothing (logged once here).
template <class Sender, class Signal>
JSFunction* bindScriptFunction(Sender* sender, Signal signal, QJSEngine* engine,
                               const QString& name);

// The global property `name` of `engine`, warning when it is no function.
QJSValue scriptFunctionNamed(QJSEngine* engine, const QString& name);

template <class Sender, class Signal>
JSFunction* bindScriptFunction(Sender* sender, Signal signal, QJSEngine* engine,
                               const QString& name)
{
    auto* function = new JSFunction(sender, engine, scriptFunctionNamed(engine, name));
    QObject::connect(sender, signal, function, &JSFunction::callThis);
    return function;
}
