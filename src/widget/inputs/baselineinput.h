#pragma once

#include "view/bridges.h"

#include <QString>

// The one-line input: hint text, optional pattern validator, the program's
// own context menu, and drops of files (their paths inserted, or replacing
// the text) and of text.
class BaseLineInput : public _BaseLineInput
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit BaseLineInput(QWidget* parent = nullptr);

    // Qt's form, hidden by the slot of the same name.
    using QLineEdit::setValidator;

public Q_SLOTS:
    // Accepts only text the whole of which matches `reg`.
    void setValidator(const QString& reg);
    void setHint(const QString& text);
    // Whether a dropped file replaces the text instead of being inserted.
    bool acceptFileName() const { return m_acceptFileName; }
    void setAcceptFileName(bool on) { m_acceptFileName = on; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void applyScale() override;

private:
    void showContextMenu();
    void endDropFeedback();

    bool m_acceptFileName = false;
};
