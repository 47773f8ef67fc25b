#pragma once

#include "widget/inputs/basebutton.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QList>
#include <QtTest>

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

} // namespace testsupport
