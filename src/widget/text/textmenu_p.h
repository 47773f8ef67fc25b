#pragma once

#include "core/data/translations.h"
#include "widget/containers/appmenu.h"

#include <QAction>

// The Copy / Select All menu of the rich and plain text views, shown at the
// cursor when their text is selectable. Answers whether it was shown.
template <class TextEdit> bool showTextContextMenu(TextEdit* view)
{
    if (!(view->textInteractionFlags() & Qt::TextSelectableByMouse))
        return false;

    auto* menu = new AppMenu(view);
    menu->addSeparator();
    QAction* copy = menu->addAction(::tr("Copy"), QKeySequence(QKeySequence::Copy));
    QObject::connect(copy, &QAction::triggered, view, [view] { view->copy(); });
    menu->addSeparator();
    QAction* selectAll = menu->addAction(::tr("Select All"), QKeySequence(QKeySequence::SelectAll));
    QObject::connect(selectAll, &QAction::triggered, view, [view] { view->selectAll(); });
    copy->setEnabled(!view->textCursor().selectedText().isEmpty());
    selectAll->setEnabled(!view->toPlainText().isEmpty());
    menu->show(true, false);
    return true;
}
