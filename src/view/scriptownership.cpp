#include "view/scriptownership.h"

QList<QObject*> ownedByProgram(QList<QObject*> objects)
{
    for (QObject* object : objects)
        keepFromScripts(object);
    return objects;
}
