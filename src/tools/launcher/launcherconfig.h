#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <Qt>

class JSON;

// The launcher's stored settings and lists, read from its configuration
// document. The document may be hand-edited or from an older version, so
// every reader falls back or clamps instead of failing.

// What dragging an item out of the panel does.
enum LauncherDragAction
{
    DragNothing = 0,
    DragCopy = 1,
    DragMove = 2,
    DragFloat = 3,
};

struct LauncherSettings
{
    bool fileName = false;
    bool showFloat = true;
    int dragAction = DragFloat;
    int mouseAction = 0; // 0 a click opens an item, 1 a double click
    bool fixed = false;
    int opacity = 95;
    bool dark = false;
    int size = 1;
};

constexpr int launcherMinOpacity = 30;
constexpr int launcherMaxItems = 512;

LauncherSettings readLauncherSettings(const JSON& config);

// "fileList": the item paths, in order; empty entries, entries that are no
// text and repeats of an earlier path are left out.
QStringList readLauncherFileList(const JSON& config);

struct FloatRecord
{
    QString path;
    int x = 0;
    int y = 0;
    bool fixed = false;
};

// "floatList": entries without a path, and repeats of a path, are left out.
QVector<FloatRecord> readLauncherFloatList(const JSON& config);
// The "floatList" array as JSON text, keys in the order path, x, y, fixed.
QByteArray floatListJson(const QVector<FloatRecord>& records);

// The tile of a size index (0 "Big" .. 3 "Very Small") at a DPI factor.
struct LauncherItemSize
{
    int width = 0;
    int height = 0;
    double fontPx = 0;
};
LauncherItemSize launcherItemSize(int index, double factor, bool showNames);

// Moves the entry at `from` to the gap `to` (0..count): to == count puts it
// last. False, and nothing changes, for positions outside the list.
template <typename T> bool moveListItem(QList<T>& list, int from, int to)
{
    if (from < 0 || from >= list.size() || to < 0 || to > list.size())
        return false;
    list.insert(to, list.at(from));
    list.removeAt(from < to ? from : from + 1);
    return true;
}

// What a drag out of the panel becomes for the stored drag action and the
// keys held when the drag began.
enum class DragOutKind
{
    Nothing,
    File,
    Float,
};
DragOutKind dragOutKind(int dragAction, Qt::KeyboardModifiers modifiers);
