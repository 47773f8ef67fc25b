#pragma once

#include <QtGlobal>

// What the click machinery knows of the last processed release, shared by
// all views. GUI thread only. Click callbacks read isDoubleClick and
// clickDistance2 while they run.
extern qint64 lastReleaseTimestamp; // QInputEvent::timestamp(), widened without sign
extern int lastReleaseButton;
extern bool isDoubleClick;
extern int clickDistance2; // squared px between press and release

// A release this far (squared px, about 31.6 px) from its press or farther
// ended a drag, not a click; a press that moves beyond it starts a drag.
constexpr int maxClickDistance2 = 1000;

// Whether a release stamped `timestamp` comes less than `interval` ms after
// one stamped `lastTimestamp`. Event timestamps are 32-bit millisecond
// counters that wrap, so the distance is taken modulo 2^32: a timestamp that
// went backwards (a synthesised event stamped 0, say) is far away, while one
// that wrapped past zero is near.
bool isWithinDoubleClickInterval(qint64 timestamp, qint64 lastTimestamp, int interval);
