#include "widget/inputs/baseinput.h"

#include "core/data/fileutil.h"
#include "core/data/translations.h"
#include "widget/containers/appmenu.h"
#include "widget/style/commonstyle_p.h"

#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>

#include <type_traits>

namespace {

template <class Input> void showInputMenu(Input* input)
{
    auto* menu = new AppMenu(input);
    QAction* cut = menu->addAction(::tr("Cut"), QKeySequence(QKeySequence::Cut));
    QObject::connect(cut, &QAction::triggered, input, [input] { input->cut(); });
    QAction* copy = menu->addAction(::tr("Copy"), QKeySequence(QKeySequence::Copy));
    QObject::connect(copy, &QAction::triggered, input, [input] { input->copy(); });
    QAction* paste = menu->addAction(::tr("Paste"), QKeySequence(QKeySequence::Paste));
    QObject::connect(paste, &QAction::triggered, input, [input] { input->paste(); });
    QAction* del = menu->addAction(::tr("Delete"));
    QObject::connect(del, &QAction::triggered, input, [input] {
        QTextCursor cursor = input->textCursor();
        cursor.deleteChar(); // removes the selection
    });
    QAction* undo = menu->addAction(::tr("Undo"), QKeySequence(QKeySequence::Undo));
    QObject::connect(undo, &QAction::triggered, input, [input] { input->undo(); });
    QAction* redo = menu->addAction(::tr("Redo"), QKeySequence(QKeySequence::Redo));
    QObject::connect(redo, &QAction::triggered, input, [input] { input->redo(); });
    menu->addSeparator();
    QAction* selectAll = menu->addAction(::tr("Select All"), QKeySequence(QKeySequence::SelectAll));
    QObject::connect(selectAll, &QAction::triggered, input, [input] { input->selectAll(); });

    if (input->textCursor().selectedText().isEmpty()) {
        copy->setEnabled(false);
        cut->setEnabled(false);
        del->setEnabled(false);
    }
    if (!input->canPaste())
        paste->setEnabled(false);
    if (input->toPlainText().isEmpty())
        selectAll->setEnabled(false);
    if (input->isReadOnly()) {
        for (QAction* action : {cut, paste, del, undo, redo})
            menu->removeAction(action);
    }
    menu->show(true, false);
}

template <class Input> void setUpInput(Input* input)
{
    useCommonStyle(input, input->verticalScrollBar());
    input->setRightClickHandler([input] {
        showInputMenu(input);
        return true;
    });
}

// Inserts the paths of the leading local files, one per line, at the text
// cursor; false when the first URL is no local file.
template <class Input> bool insertDroppedPaths(Input* input, const QList<QUrl>& urls)
{
    bool first = true;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            break;
        if (!first)
            input->insertPlainText(QStringLiteral("\n"));
        input->insertPlainText(pathFromUrl(url));
        first = false;
    }
    return !first;
}

// The drop rules of the multi-line inputs: file paths one per line, else
// HTML (rich-text inputs only), else text, all at the text cursor. False
// when the drop is left to the bridge and the Qt class.
template <class Input> bool dropIntoInput(Input* input, QDropEvent* e)
{
    constexpr bool rich = std::is_base_of<QTextEdit, Input>::value;
    const QMimeData* mime = e->mimeData();
    const QList<QUrl> urls = mime->urls();
    const bool html = rich && mime->hasHtml();
    if (input->isReadOnly() || (urls.isEmpty() && !html && !mime->hasText()))
        return false;
    if (!urls.isEmpty()) {
        e->setAccepted(insertDroppedPaths(input, urls));
        return true;
    }
    // Reported as not taken, so that a source that moves text keeps its own.
    e->ignore();
    if constexpr (rich) {
        if (html) {
            input->insertHtml(mime->html());
            return true;
        }
    }
    input->insertPlainText(mime->text());
    return true;
}

} // namespace

BaseInput::BaseInput(QWidget* parent)
    : _BaseInput(parent), highlighter(new InputHighlighter(document()))
{
    setObjectName(QStringLiteral("BaseInput"));
    setUpInput(this);
}

void BaseInput::setTextProperty(const QString& text)
{
    setText(text); // rich or plain, as Qt judges the text
}

void BaseInput::dropEvent(QDropEvent* e)
{
    if (!dropIntoInput(this, e)) {
        _BaseInput::dropEvent(e);
        return;
    }
    // The drop did not pass through QTextEdit's own handler: end the drop
    // caret and the auto-scrolling its drag-move handling started.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
}

BasePlainInput::BasePlainInput(QWidget* parent)
    : _BasePlainInput(parent), highlighter(new InputHighlighter(document()))
{
    setObjectName(QStringLiteral("BasePlainInput"));
    setUpInput(this);
}

void BasePlainInput::setTextProperty(const QString& text)
{
    setPlainText(text);
}

void BasePlainInput::dropEvent(QDropEvent* e)
{
    if (!dropIntoInput(this, e)) {
        _BasePlainInput::dropEvent(e);
        return;
    }
    QDragLeaveEvent leave; // see BaseInput::dropEvent
    QPlainTextEdit::dragLeaveEvent(&leave);
}
