#include "view/scriptownership.h"

namespace {

ScriptOwnershipHook ownershipHook = nullptr;

} // namespace

void setScriptOwnershipHook(ScriptOwnershipHook hook)
{
    ownershipHook = hook;
}

void keepFromScripts(QObject* object)
{
    if (ownershipHook && object)
        ownershipHook(object);
}

QList<QObject*> ownedByProgram(QList<QObject*> objects)
{
    for (QObject* object : objects)
        keepFromScripts(object);
    return objects;
}
