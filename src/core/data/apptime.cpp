#include "core/data/apptime.h"

#include "core/data/globals.h"

#include <QDateTime>

qint64 currentMSecsSinceEpoch(qint64 since)
{
    return QDateTime::currentMSecsSinceEpoch() - since;
}

qint64 appElapsedTime()
{
    return appElapsedTimer->isValid() ? appElapsedTimer->elapsed() : 0;
}
