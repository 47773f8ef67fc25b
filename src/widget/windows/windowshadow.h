#pragma once

#include <QVector>

class QPainter;
class QSize;

// The soft shadow painted around float windows and toolbar windows.

// The alphas of `rings` shadow rings from the innermost outward, each below
// the one inside it and none below `floor`.
QVector<int> shadowAlphas(int rings, int floor = 1);

// Strokes `rings` shadow rings inside a widget of `size`, the outermost at its
// edge, ring i (from 1, innermost) with corner radius i + `extraRadius`.
void paintShadowRings(QPainter& painter, const QSize& size, int rings, int extraRadius, int floor);
