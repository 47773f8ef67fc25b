#pragma once

#include <QRect>
#include <QVector>

#include <functional>
#include <memory>

// The windows on the display, read by the snipping tool's window detection on
// a worker thread. Requests go out in batches: one round trip answers a whole
// list of windows, which keeps a desktop of hundreds of windows quick.
namespace platform {

class WindowTree
{
public:
    using Handle = quint64;

    struct State
    {
        bool visible = false; // exists, mapped and viewable
        QRect rect;           // root coordinates, without the frame
        QRect frame;          // with the window manager's frame extents, else rect
    };

    virtual ~WindowTree();

    // Top-level windows, topmost first: the window manager's stacking list
    // when one runs, else the root window's children.
    virtual QVector<Handle> topLevelWindows() = 0;
    // The state of each window, in the order asked. A window that vanished
    // reads as not visible.
    virtual QVector<State> describe(const QVector<Handle>& windows) = 0;
    // The child windows of each window, topmost first; none for one that
    // vanished.
    virtual QVector<QVector<Handle>> children(const QVector<Handle>& windows) = 0;
};

// A tree read over a connection of its own to the display, for the thread
// that calls it; null when there is no X display.
std::unique_ptr<WindowTree> openWindowTree();

// Replaces what openWindowTree() opens (tests install a stand-in); a null
// factory restores the X11 one.
using WindowTreeFactory = std::function<std::unique_ptr<WindowTree>()>;
void setWindowTreeFactory(WindowTreeFactory factory);

} // namespace platform
