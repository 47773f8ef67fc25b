#pragma once

#include <QJSValue>
#include <QString>

class QJSEngine;

// Every entry into a tool's script goes through these two: the call is
// marked for the runaway-script watchdog, and an error it ends with (a
// syntax error, an uncaught exception) is logged with its file and line,
// never passed on. The result is returned as the engine gave it.
QJSValue evaluateScript(QJSEngine* engine, const QString& program, const QString& fileName);
QJSValue callScript(QJSEngine* engine, const QJSValue& function, const QJSValueList& args = {});

// "file:line: message" for an error value, "" for any other value.
QString scriptErrorText(const QJSValue& error);
