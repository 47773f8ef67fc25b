#include "core/apptime.h"

#include "core/globals.h"

#include <QDateTime>

qint64 currentMSecsSinceEpoch(qint64 since)
{
    return QDateTime::currentMSecsSinceEpoch() - since;
}

qint64 appElapsedTime()
{
    return appElapsedTimer->isValid() ? appElapsedTimer->elapsed() : 0;
}
