#pragma once

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QVector>

#include <optional>

// The snipping tool's rules of placement and text, as functions over plain
// values. Rectangles are in overlay coordinates (the desktop's top-left
// corner is 0, 0); `screens` are the screen geometries in those coordinates.

// Moves (never resizes) `selection` back onto the desktop of `desktop` size,
// then fully onto the one screen it touches; one over several screens is
// only kept on the desktop.
QRect clampSelection(QRect selection, const QSize& desktop, const QVector<QRect>& screens);

// What a press at `cursor` would grab of `selection`: the cursor shape and,
// for a resize, the fixed corner (none for a move).
struct EdgeGrip
{
    Qt::CursorShape shape = Qt::SizeAllCursor;
    std::optional<QPoint> anchor;
};
EdgeGrip edgeGrip(const QRect& selection, const QPoint& cursor);

// The selection while the cursor drags: a new one (or a corner) spans the
// cursor and the anchor; an edge follows the cursor on its axis.
QRect draggedSelection(const QRect& selection, Qt::CursorShape shape, const QPoint& cursor,
                       const QPoint& anchor, bool adjusting);

// The screen (of `screens`) that contains `point`, else the first one.
QRect screenAround(const QVector<QRect>& screens, const QPoint& point);

// Top-left corners of the size label, the toolbar and the magnifier panel.
QPoint sizeLabelPosition(const QSize& label, const QRect& selection, const QRect& screen);
QPoint toolbarPosition(const QSize& toolbar, const QRect& selection, const QRect& screen);
QPoint magnifierPosition(const QSize& panel, const QPoint& cursor, const QRect& screen);

// The band a drag repaints: where the old and new selection differ, and
// where the old dashed border was drawn.
QRegion selectionRepaintRegion(const QRect& before, const QRect& after);

// Key nudges speed up while a key is held: 1 px for the first three
// presses, 1 px more every third one after, at most 100 px; a pause of more
// than 100 ms starts over.
struct Nudge
{
    int count = 0;
    qint64 lastTime = 0;
    int step(qint64 now); // the step of a press at `now`
};

// "#rrggbb" or "(r, g, b)", cased and with or without "#".
QString colorText(const QColor& color, bool hex, bool upperHex, bool hideSharp);

// The default file name: the text between the first and the last "$" is a
// date format of `now`; with fewer than two "$" the pattern as it is.
QString saveNameFor(const QString& pattern, const QDateTime& now);

// The piece of `desktop` (device pixel ratio `ratio`, covering `desktopSize`
// units) that the magnifier enlarges around `cursor`: `label` ÷ 8 units,
// the cursor's pixel at its centre, black where it passes the desktop's edge.
QPixmap magnifierPiece(const QPixmap& desktop, float ratio, const QSize& desktopSize,
                       const QPoint& cursor, const QSize& label);
