#pragma once

#include <QString>
#include <QVector>

class QJSEngine;
class QJSValue;
struct QMetaObject;

// The classes a script may construct with `new`, by their global name, in
// the order they are installed. Several names stand for one class.
struct ScriptConstructor
{
    const char* name;
    const QMetaObject* metaObject;
};
const QVector<ScriptConstructor>& scriptConstructors();
// A script's `new` that no invokable constructor can take throws a
// TypeError.
void installScriptConstructors(QJSEngine* engine);
// The fewest arguments a script's `new` must pass for one of the class's
// invokable constructors to take it; INT_MAX when none can be called.
int fewestConstructorArguments(const QMetaObject& meta);

// Once per process, before the first engine: the argument and result types
// of the script-visible methods, C++ ownership of objects the views hand to
// scripts, and QMargins as text for scripts. Later calls do nothing.
void registerScriptTypes();

// The facts about the program and the system that the script reads from the
// ViewHelper object (isWindows ... verName), set on its script wrapper.
void setScriptFacts(QJSValue& helper, const QString& configText);
