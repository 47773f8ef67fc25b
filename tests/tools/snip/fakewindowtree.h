#pragma once

#include "platform/windowtree.h"

#include <QHash>
#include <QStringList>

#include <functional>

// A window tree from a table, recording what was asked of it. Windows not in
// the table read as vanished.
class FakeWindowTree : public platform::WindowTree
{
public:
    struct Window
    {
        bool visible = true;
        QRect rect;
        QRect frame; // the rect when null
        QVector<Handle> children;
    };

    QVector<Handle> top;
    QHash<Handle, Window> windows;
    QStringList calls;
    // Runs at every request, before the answer (a clock that moves, a hang).
    std::function<void()> onRequest;

    Handle add(const QRect& rect, Handle parent = 0, bool visible = true)
    {
        const Handle id = Handle(windows.size() + 100);
        windows.insert(id, {visible, rect, QRect(), {}});
        if (parent)
            windows[parent].children << id;
        else
            top << id;
        return id;
    }

    QVector<Handle> topLevelWindows() override
    {
        request(QStringLiteral("top"));
        return top;
    }

    QVector<State> describe(const QVector<Handle>& list) override
    {
        request(QStringLiteral("describe %1").arg(list.size()));
        QVector<State> states;
        for (const Handle id : list) {
            const auto it = windows.constFind(id);
            if (it == windows.constEnd()) {
                states << State{};
                continue;
            }
            states << State{it->visible, it->rect, it->frame.isNull() ? it->rect : it->frame};
        }
        return states;
    }

    QVector<QVector<Handle>> children(const QVector<Handle>& list) override
    {
        request(QStringLiteral("children %1").arg(list.size()));
        QVector<QVector<Handle>> lists;
        for (const Handle id : list)
            lists << windows.value(id).children;
        return lists;
    }

private:
    void request(const QString& call)
    {
        calls << call;
        if (onRequest)
            onRequest();
    }
};
