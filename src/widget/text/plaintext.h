#pragma once

#include "view/bridges.h"

#include <QString>

// A read-only plain-text view that grows to the height of its content; its
// text is selectable from the start, with a Copy / Select All menu.
class PlainText final : public _BasePlainInput
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setPlainText)

public:
    Q_INVOKABLE explicit PlainText(QWidget* parent = nullptr);

public Q_SLOTS:
    QString text() const { return toPlainText(); }
    // 0 no wrap, 1 at the view's width.
    void setLineWrapMode(int mode) { QPlainTextEdit::setLineWrapMode(LineWrapMode(mode)); }
    // A QTextOption::WrapMode.
    void setWordWrapMode(int policy)
    {
        QPlainTextEdit::setWordWrapMode(QTextOption::WrapMode(policy));
    }
    void setSelected(bool on);
    void setAdjustContentHeight(bool on) { adjustHeightEnabled = on; }
    // Fixes the height to the content's; nothing while switched off.
    void adjustContentHeight();

private:
    bool adjustHeightEnabled = true;
};
