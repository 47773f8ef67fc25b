#include "view/clickstate.h"

qint64 lastReleaseTimestamp = 0;
int lastReleaseButton = 0;
bool isDoubleClick = false;
int clickDistance2 = 0;

bool isWithinDoubleClickInterval(qint64 timestamp, qint64 lastTimestamp, int interval)
{
    const quint32 elapsed = quint32(timestamp) - quint32(lastTimestamp);
    return interval > 0 && elapsed < quint32(interval);
}
