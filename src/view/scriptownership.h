#pragma once

#include <QList>

class QObject;

// A script engine takes a parentless object that a slot returns to it as its
// own and deletes it when it collects garbage: a script asking a view for its
// window() would delete the window. The view slots that return objects pass
// them through here; the script host installs the hook that marks them as
// owned by the program (CppOwnership). Without a hook nothing happens.
using ScriptOwnershipHook = void (*)(QObject* object);
void setScriptOwnershipHook(ScriptOwnershipHook hook);

void keepFromScripts(QObject* object);

template <class T> T* ownedByProgram(T* object)
{
    keepFromScripts(object);
    return object;
}

QList<QObject*> ownedByProgram(QList<QObject*> objects);
