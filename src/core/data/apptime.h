#pragma once

#include <QtGlobal>

// Milliseconds since the epoch, minus `since`.
qint64 currentMSecsSinceEpoch(qint64 since = 0);
// Milliseconds since start-up started appElapsedTimer.
qint64 appElapsedTime();
