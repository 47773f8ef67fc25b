#pragma once

#include "widget/inputs/basebutton.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace testsupport {

// The dialogs on screen and not yet answered, among the top-level windows:
// answered ones linger until their deferred deletion.
inline QList<AppDialog*> shownDialogs()
{
    QList<AppDialog*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<AppDialog*>(widget);
        if (dialog && dialog->isVisible() && !dialog->finished)
            shown.append(dialog);
    }
    return shown;
}

inline AppDialog* shownDialog()
{
    const QList<AppDialog*> shown = shownDialogs();
    return shown.isEmpty() ? nullptr : shown.first();
}

// Clicks the dialog's button that shows `text`; a missing button fails the test.
inline void clickDialogButton(AppDialog* dialog, const QString& text)
{
    QVERIFY(dialog);
    for (BaseButton* button : dialog->findChildren<BaseButton*>()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable("no button " + text));
}

// Answers the program's dialogs as a user would, so that a test that opens a
// blocking one never hangs: every 10 ms each newly shown dialog is recorded
// and, when `answerIf` says so (all by default), confirmed or cancelled.
class DialogAnswerer final : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString message;
        QPointer<AppDialog> dialog;
    };

    explicit DialogAnswerer(AppDialog::Result answer = AppDialog::Confirm,
                            std::function<bool(const AppDialog*)> answerIf = nullptr)
        : m_answer(answer), m_answerIf(std::move(answerIf))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::look);
        m_timer.start(10);
    }

    QList<Seen> seen;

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
        for (AppDialog* dialog : shownDialogs()) {
            // Known while it lives: a new dialog made where a deleted one
            // stood is a dialog of its own.
            m_known.removeAll(nullptr);
            if (m_known.contains(dialog))
                continue;
            m_known.append(dialog);
            seen << Seen{dialog->title, dialog->message, dialog};
            if (m_answerIf && !m_answerIf(dialog))
                continue;
            if (m_answer == AppDialog::Confirm)
                dialog->confirm();
            else
                dialog->cancel();
        }
    }

    AppDialog::Result m_answer;
    std::function<bool(const AppDialog*)> m_answerIf;
    QTimer m_timer;
    QList<QPointer<AppDialog>> m_known;
};

// Clicks `text` in the next dialog that shows, noting its message in
// `message` when given: for a dialog that a blocking call shows (run that
// call under a LoopWatchdog).
inline void answerNextDialog(const QString& text, QString* message = nullptr)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, text, message] {
        AppDialog* dialog = shownDialog();
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        if (message)
            *message = dialog->message;
        clickDialogButton(dialog, text);
    });
    poll->start();
}

} // namespace testsupport
