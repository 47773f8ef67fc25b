#pragma once

#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

// Answers the program's dialogs as a user would, so that a test that starts
// a blocking one never hangs: every 10 ms each new visible AppDialog is
// recorded and, when `answerIf` says so, answered with `answer`.
class DialogAnswerer final : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString message;
        QPointer<AppDialog> dialog;
    };

    explicit DialogAnswerer(int answer = AppDialog::Confirm,
                            std::function<bool(const AppDialog*)> answerIf = nullptr)
        : m_answer(answer), m_answerIf(std::move(answerIf))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::look);
        m_timer.start(10);
    }

    QList<Seen> seen;

    // The titles seen, in order.
    QStringList titles() const
    {
        QStringList out;
        for (const Seen& s : seen)
            out << s.title;
        return out;
    }

private:
    void look()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* widget : windows) {
            auto* dialog = qobject_cast<AppDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog->finished || m_known.contains(dialog))
                continue;
            m_known.insert(dialog);
            seen << Seen{dialog->title, dialog->message, dialog};
            if (m_answerIf && !m_answerIf(dialog))
                continue;
            if (m_answer == AppDialog::Confirm)
                dialog->confirm();
            else
                dialog->cancel();
        }
    }

    int m_answer;
    std::function<bool(const AppDialog*)> m_answerIf;
    QTimer m_timer;
    QSet<const AppDialog*> m_known;
};
