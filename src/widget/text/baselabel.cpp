#include "widget/text/baselabel.h"

#include "core/data/translations.h"
#include "widget/containers/appmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QTextDocumentFragment>

namespace {

// Characters of the label's text as shown: markup does not count.
int shownLength(const QLabel* label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText().length() : text.length();
}

} // namespace

BaseLabel::BaseLabel(QWidget* parent) : _BaseLabel(parent)
{
    setObjectName(QStringLiteral("BaseLabel"));
    setAlignment(Qt::AlignVCenter);
    setRightClickHandler([this] { return showContextMenu(); }, true, true, false);
}

BaseLabel::BaseLabel(QWidget* parent, const QString& text) : BaseLabel(parent)
{
    setText(text);
}

void BaseLabel::setSelected(bool on)
{
    m_selected = on;
    setTextInteractionFlags(on ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                     Qt::LinksAccessibleByKeyboard
                               : Qt::NoTextInteraction);
}

bool BaseLabel::showContextMenu()
{
    if (!m_selected || text().isEmpty())
        return false;

    auto* menu = new AppMenu(this);
    QAction* copy = menu->addAction(::tr("Copy"), QKeySequence(QKeySequence::Copy));
    connect(copy, &QAction::triggered, this, [this] {
        QApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard);
        setSelection(0, 0);
    });
    menu->addSeparator();
    QAction* selectAll = menu->addAction(::tr("Select All"), QKeySequence(QKeySequence::SelectAll));
    connect(selectAll, &QAction::triggered, this, [this] { setSelection(0, shownLength(this)); });
    copy->setEnabled(!selectedText().isEmpty());
    menu->show(true, false);
    return true;
}
