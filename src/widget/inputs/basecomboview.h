#pragma once

#include "view/bridges.h"

#include <QPointer>
#include <QString>

class BaseLineInput;
class QStyledItemDelegate;

// The combo box. An editable one edits through a BaseLineInput (the
// program's context menu and drops) and draws its list with a styled
// delegate.
class BaseComboView : public _BaseComboView
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit BaseComboView(QWidget* parent = nullptr, bool editable = true);

public Q_SLOTS:
    // The current line edit; null while the combo is not editable.
    QWidget* lineInput() const;
    void addItem(const QString& text);
    // Switching off makes Qt delete the line edit; switching a combo built
    // editable on again gives it a fresh BaseLineInput (1 pt margins).
    void setEditable(bool on);

private:
    BaseLineInput* createLineInput();

    bool m_builtEditable;
    QPointer<BaseLineInput> m_lineInput;
    QPointer<QStyledItemDelegate> m_delegate;
};
