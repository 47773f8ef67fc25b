#pragma once

#include "core/runtime/seams.h"

#include <QList>

class QObject;

// The view slots that return objects to scripts pass them through here, so
// that a script engine never deletes a window it was handed (the script host
// fills the ScriptOwnershipHook seam of core/runtime/seams.h).

template <class T> T* ownedByProgram(T* object)
{
    keepFromScripts(object);
    return object;
}

QList<QObject*> ownedByProgram(QList<QObject*> objects);
