#include "widget/inputs/basecomboview.h"

#include "widget/inputs/baselineinput.h"
#include "widget/style/commonstyle_p.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QStyledItemDelegate>

BaseComboView::BaseComboView(QWidget* parent, bool editable)
    : _BaseComboView(parent), m_builtEditable(editable)
{
    setObjectName(QStringLiteral("BaseComboView"));
    if (editable) {
        m_delegate = new QStyledItemDelegate(this);
        setItemDelegate(m_delegate);
        setLineEdit(createLineInput()); // makes the combo editable
    }
    useCommonStyle(this, view());
}

QWidget* BaseComboView::lineInput() const
{
    return lineEdit();
}

void BaseComboView::addItem(const QString& text)
{
    insertItem(count(), QIcon(), text, QVariant());
}

void BaseComboView::setEditable(bool on)
{
    QComboBox::setEditable(on);
    if (!on) {
        // Qt deletes the line edit later: never hand it back to the combo.
        // The delegate stays.
        m_lineInput = nullptr;
        return;
    }
    if (m_builtEditable && !m_lineInput)
        m_lineInput = createLineInput();
    // Qt deletes the delegate it replaces and refuses a null one.
    if (m_lineInput && lineEdit() != m_lineInput)
        setLineEdit(m_lineInput);
    if (m_delegate && itemDelegate() != m_delegate)
        setItemDelegate(m_delegate);
}

BaseLineInput* BaseComboView::createLineInput()
{
    auto* input = new BaseLineInput(this);
    input->setMargins(1);
    m_lineInput = input;
    return input;
}
