#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

// A deleteLater() posted while a nested event loop runs is carried out in
// that loop. A tool window closed while its script waits in one (a wait, a
// question to the user) would take the engine, and the script call still
// running in it, along. While a hold on an object lives, its deferred
// deletion is held back; when the outermost hold ends, the object is deleted
// from the event loop. (Qt drops a second deleteLater() of the same object,
// so it cannot simply be posted again.) GUI thread only.
class DeletionHold final : public QObject
{
public:
    explicit DeletionHold(QObject* target);
    ~DeletionHold() override;
    DeletionHold(const DeletionHold&) = delete;
    DeletionHold& operator=(const DeletionHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_key = nullptr;
    QPointer<QObject> m_target;
    bool m_outermost = false;
    bool m_held = false;
};

// Holds back the deletion of every tool window while it lives: for modal
// dialogs shown by functions that do not know whose script waits for them.
// A tool's timer may close its window meanwhile.
class ToolWindowsHold final
{
public:
    ToolWindowsHold();
    ~ToolWindowsHold();
    ToolWindowsHold(const ToolWindowsHold&) = delete;
    ToolWindowsHold& operator=(const ToolWindowsHold&) = delete;

private:
    std::vector<std::unique_ptr<DeletionHold>> m_holds;
};
