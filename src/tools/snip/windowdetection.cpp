#include "tools/snip/windowdetection.h"

#include "core/runtime/appthread.h"
#include "platform/windowtree.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QtDebug>

#include <memory>

namespace {

using Handle = platform::WindowTree::Handle;

struct Node
{
    platform::WindowTree::State state;
    QVector<int> children; // indexes into the node table
};

// Orders the nodes read so far: every window after its descendants, the
// rules of which rectangles are worth offering applied.
class Lister
{
public:
    Lister(const QVector<Node>& nodes, const WindowEnumerationLimits& limits)
        : m_nodes(nodes), m_limits(limits)
    {}

    QList<WindowRect> list(const QVector<int>& topLevel)
    {
        for (const int index : topLevel) {
            if (m_list.size() >= m_limits.topLevelCap)
                break;
            add(index, 0);
        }
        return m_list;
    }

private:
    void add(int index, int depth)
    {
        const Node& node = m_nodes.at(index);
        if (!node.state.visible)
            return;
        const QRect rect = depth == 0 ? node.state.frame : node.state.rect;
        if (depth == 0)
            m_topLevelFrame = rect;
        for (const int child : node.children) {
            if (m_list.size() >= m_limits.childCap)
                break;
            add(child, depth + 1);
        }
        if (rect.width() <= 0 || rect.height() <= 0)
            return;
        // At most 4 x 4 px: never worth a selection, and never our own
        // hidden 1 x 1 px window.
        if (rect.width() <= 4 && rect.height() <= 4)
            return;
        // A client area that fills its frame but for a 1 px border adds
        // nothing to the frame itself.
        if (depth == 1 && !m_list.isEmpty() && rect.adjusted(-1, -1, 1, 1) == m_topLevelFrame)
            return;
        m_list.append({depth, rect});
    }

    const QVector<Node>& m_nodes;
    const WindowEnumerationLimits& m_limits;
    QList<WindowRect> m_list;
    QRect m_topLevelFrame;
};

} // namespace

QList<WindowRect> enumerateWindows(platform::WindowTree& tree,
                                   const std::function<qint64()>& elapsedMs,
                                   const WindowEnumerationLimits& limits,
                                   const std::function<void(const QList<WindowRect>&)>& publish,
                                   const std::atomic_bool* abort)
{
    const auto stopped = [&] { return (abort && abort->load()) || elapsedMs() > limits.budgetMs; };
    QVector<Node> nodes;
    QVector<int> topLevel;
    const QVector<Handle> tops = tree.topLevelWindows();
    const QVector<platform::WindowTree::State> topStates = tree.describe(tops);
    for (int i = 0; i < tops.size() && i < topStates.size(); ++i) {
        topLevel << nodes.size();
        nodes.append({topStates.at(i), {}});
    }
    const auto listed = [&] { return Lister(nodes, limits).list(topLevel); };

    // Level by level, so that each level costs a few round trips whatever
    // its size; the order of the list is made from the tree afterwards.
    QVector<int> level;
    QVector<Handle> handles;
    for (int i = 0; i < topLevel.size(); ++i) {
        if (nodes.at(topLevel.at(i)).state.visible) {
            level << topLevel.at(i);
            handles << tops.at(i);
        }
    }
    while (!level.isEmpty() && !stopped() && nodes.size() < limits.readCap) {
        if (publish)
            publish(listed());
        const QVector<QVector<Handle>> children = tree.children(handles);
        QVector<Handle> childHandles;
        QVector<int> parents;
        for (int i = 0; i < level.size() && i < children.size(); ++i) {
            for (const Handle child : children.at(i)) {
                if (nodes.size() + childHandles.size() >= limits.readCap)
                    break;
                childHandles << child;
                parents << level.at(i);
            }
        }
        if (childHandles.isEmpty() || stopped())
            break;
        const QVector<platform::WindowTree::State> states = tree.describe(childHandles);
        level.clear();
        handles.clear();
        for (int i = 0; i < childHandles.size() && i < states.size(); ++i) {
            const int index = nodes.size();
            nodes.append({states.at(i), {}});
            nodes[parents.at(i)].children << index;
            if (states.at(i).visible) {
                level << index;
                handles << childHandles.at(i);
            }
        }
    }
    const QList<WindowRect> result = listed();
    if (publish)
        publish(result);
    return result;
}

QList<WindowRect> listWindowsWithin(qint64 budgetMs)
{
    // Shared with the worker, which may outlive this call when the display
    // hangs; the wait is a semaphore, so no lock changes threads.
    struct Handover
    {
        QMutex mutex;
        QList<WindowRect> published;
        QSemaphore done;
        std::atomic_bool abort{false};
    };
    auto handover = std::make_shared<Handover>();
    QElapsedTimer timer;
    timer.start();
    AppThread::runAsync([handover, timer, budgetMs] {
        if (std::unique_ptr<platform::WindowTree> tree = platform::openWindowTree()) {
            WindowEnumerationLimits limits;
            limits.budgetMs = budgetMs;
            enumerateWindows(
                *tree, [&timer] { return timer.elapsed(); }, limits,
                [&handover](const QList<WindowRect>& list) {
                    QMutexLocker lock(&handover->mutex);
                    handover->published = list;
                },
                &handover->abort);
        }
        handover->done.release();
    });
    // The worker stops reading children at the budget; the grace covers the
    // round trip it is in at that moment.
    constexpr qint64 graceMs = 50;
    const int wait = int(qMax<qint64>(0, budgetMs + graceMs - timer.elapsed()));
    if (!handover->done.tryAcquire(1, wait)) {
        handover->abort = true;
        qWarning("window list: the display did not answer in %lld ms; using what it gave",
                 static_cast<long long>(budgetMs));
    }
    QMutexLocker lock(&handover->mutex);
    return handover->published;
}

std::optional<QRect> pickWindow(const QList<WindowRect>& windows, const QPoint& cursor,
                                bool withChildren)
{
    for (const WindowRect& window : windows) {
        if (window.depth > 0 && !withChildren)
            continue;
        if (window.rect.contains(cursor))
            return window.rect;
    }
    return std::nullopt;
}
