#include "script/host/deletionhold_p.h"

#include "widget/windows/appwindow.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QTimer>

namespace {

// How many holds each object has.
QHash<QObject*, int>& holdCounts()
{
    static QHash<QObject*, int> counts;
    return counts;
}

} // namespace

DeletionHold::DeletionHold(QObject* target) : m_key(target), m_target(target)
{
    if (!target)
        return;
    m_outermost = holdCounts()[target]++ == 0;
    if (m_outermost)
        target->installEventFilter(this);
}

DeletionHold::~DeletionHold()
{
    if (!m_key)
        return;
    auto count = holdCounts().find(m_key);
    if (--count.value() > 0)
        return;
    holdCounts().erase(count);
    if (!m_target)
        return;
    m_target->removeEventFilter(this);
    if (m_held) {
        QObject* target = m_target;
        QTimer::singleShot(0, target, [target] { delete target; });
    }
}

bool DeletionHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || event->type() != QEvent::DeferredDelete)
        return false;
    m_held = true;
    return true;
}

ToolWindowsHold::ToolWindowsHold()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<AppWindow*>(window))
            m_holds.push_back(std::make_unique<DeletionHold>(window));
    }
}

ToolWindowsHold::~ToolWindowsHold() = default;
