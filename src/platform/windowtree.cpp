#include "platform/windowtree.h"

#include "platform/windowtree_x11_p.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

QMutex factoryMutex;
WindowTreeFactory& factory()
{
    static WindowTreeFactory installed;
    return installed;
}

} // namespace

WindowTree::~WindowTree() = default;

std::unique_ptr<WindowTree> openWindowTree()
{
    WindowTreeFactory make;
    {
        // Opened on worker threads while a test may swap the stand-in.
        QMutexLocker lock(&factoryMutex);
        make = factory();
    }
    if (make)
        return make();
    return x11::openWindowTree();
}

void setWindowTreeFactory(WindowTreeFactory make)
{
    QMutexLocker lock(&factoryMutex);
    factory() = std::move(make);
}

} // namespace platform
