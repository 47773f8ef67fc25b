#include "widget/inputs/baselineinput.h"

#include "core/data/fileutil.h"
#include "core/data/translations.h"
#include "widget/containers/appmenu.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

BaseLineInput::BaseLineInput(QWidget* parent) : _BaseLineInput(parent)
{
    setAcceptDrops(true);
    setObjectName(QStringLiteral("BaseLineInput"));
    setRightClickHandler([this] {
        showContextMenu();
        return true;
    });
}

void BaseLineInput::setValidator(const QString& reg)
{
    QLineEdit::setValidator(new QRegularExpressionValidator(QRegularExpression(reg), this));
}

void BaseLineInput::setHint(const QString& text)
{
    setPlaceholderText(text);
}

void BaseLineInput::dragEnterEvent(QDragEnterEvent* e)
{
    // A read-only input leaves file drags to Qt, which refuses them.
    if (!isReadOnly() && !e->mimeData()->urls().isEmpty()) {
        e->acceptProposedAction();
        e->setDropAction(Qt::CopyAction);
        return;
    }
    _BaseLineInput::dragEnterEvent(e);
}

void BaseLineInput::dropEvent(QDropEvent* e)
{
    const QMimeData* mime = e->mimeData();
    const QList<QUrl> urls = mime->urls();
    if (isReadOnly() || (urls.isEmpty() && !mime->hasText())) {
        _BaseLineInput::dropEvent(e);
        return;
    }
    if (!urls.isEmpty()) {
        bool inserted = false;
        for (const QUrl& url : urls) {
            if (!url.isLocalFile())
                break;
            const QString path = pathFromUrl(url);
            inserted = true;
            if (m_acceptFileName) {
                setText(path);
                break;
            }
            insert(path);
        }
        // The source must not take a drop that left the text as it was for
        // a success.
        if (inserted)
            e->accept();
        else
            e->ignore();
    } else {
        // Reported as not taken, so that a source that moves text keeps its own.
        e->ignore();
        insert(mime->text());
    }
    endDropFeedback();
}

void BaseLineInput::applyScale()
{
    // Setting another font and then the old one again makes Qt lay the text
    // out anew for the new DPI.
    const QFont current = font();
    QFont other(current);
    other.setPixelSize(1);
    setFont(other);
    setFont(current);
}

void BaseLineInput::showContextMenu()
{
    auto* menu = new AppMenu(this);
    QAction* cut = menu->addAction(::tr("Cut"), QKeySequence(QKeySequence::Cut));
    connect(cut, &QAction::triggered, this, &QLineEdit::cut);
    QAction* copy = menu->addAction(::tr("Copy"), QKeySequence(QKeySequence::Copy));
    connect(copy, &QAction::triggered, this, &QLineEdit::copy);
    QAction* paste = menu->addAction(::tr("Paste"), QKeySequence(QKeySequence::Paste));
    connect(paste, &QAction::triggered, this, &QLineEdit::paste);
    QAction* del = menu->addAction(::tr("Delete"));
    connect(del, &QAction::triggered, this, [this] { QLineEdit::del(); });
    if (!isReadOnly()) {
        QAction* undo = menu->addAction(::tr("Undo"), QKeySequence(QKeySequence::Undo));
        connect(undo, &QAction::triggered, this, &QLineEdit::undo);
        QAction* redo = menu->addAction(::tr("Redo"), QKeySequence(QKeySequence::Redo));
        connect(redo, &QAction::triggered, this, &QLineEdit::redo);
    }
    menu->addSeparator();
    QAction* selectAll = menu->addAction(::tr("Select All"), QKeySequence(QKeySequence::SelectAll));
    connect(selectAll, &QAction::triggered, this, &QLineEdit::selectAll);

    if (selectedText().isEmpty()) {
        copy->setEnabled(false);
        cut->setEnabled(false);
        del->setEnabled(false);
    }
    if (isReadOnly()) {
        menu->removeAction(cut);
        menu->removeAction(paste);
        menu->removeAction(del);
    }
    if (text().isEmpty())
        selectAll->setEnabled(false);
    menu->show(true, false);
}

void BaseLineInput::endDropFeedback()
{
    // The drop did not pass through QLineEdit's own handler: end the drop
    // caret its drag-move handling showed.
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);
}
