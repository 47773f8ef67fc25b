#pragma once

#include "view/bridges.h"
#include "widget/text/textformat.h"

#include <QString>
#include <QTextCursor>
#include <QTextOption>

// The slots the rich and the plain multi-line input share, in their
// script-visible order. Undefined again at the end of this header.
#define BRIMLET_MULTILINE_INPUT(Class)                                                             \
public:                                                                                            \
    Q_INVOKABLE explicit Class(QWidget* parent = nullptr);                                         \
                                                                                                   \
    InputHighlighter* highlighter; /* owned by the document */                                     \
                                                                                                   \
public Q_SLOTS:                                                                                    \
    QString text() const                                                                           \
    {                                                                                              \
        return toPlainText();                                                                      \
    }                                                                                              \
    void setHint(const QString& text)                                                              \
    {                                                                                              \
        setPlaceholderText(text);                                                                  \
    }                                                                                              \
    void setCursorPosition(int p)                                                                  \
    {                                                                                              \
        QTextCursor cursor = textCursor();                                                         \
        cursor.setPosition(p);                                                                     \
        setTextCursor(cursor);                                                                     \
    }                                                                                              \
    int cursorPosition() const                                                                     \
    {                                                                                              \
        return textCursor().position();                                                            \
    }                                                                                              \
    void setLineWrapMode(int mode)                                                                 \
    {                                                                                              \
        QtBaseClass::setLineWrapMode(LineWrapMode(mode));                                          \
    }                                                                                              \
    void setWordWrapMode(int policy)                                                               \
    {                                                                                              \
        QtBaseClass::setWordWrapMode(QTextOption::WrapMode(policy));                               \
    }                                                                                              \
    void clearFormat()                                                                             \
    {                                                                                              \
        highlighter->clear();                                                                      \
    }                                                                                              \
    void addFormat(const QString& format)                                                          \
    {                                                                                              \
        highlighter->addFormat(parseTextFormat(format));                                           \
    }                                                                                              \
    void setFormat(int start, int length, const QString& format)                                   \
    {                                                                                              \
        highlighter->addRange(start, length, format);                                              \
    }                                                                                              \
    void setFormat(int start, int length, int target)                                              \
    {                                                                                              \
        highlighter->addRange(start, length, target);                                              \
    }                                                                                              \
    void rehighlight()                                                                             \
    {                                                                                              \
        highlighter->rehighlight();                                                                \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    void dropEvent(QDropEvent* e) override;                                                        \
                                                                                                   \
private:                                                                                           \
    void setTextProperty(const QString& text);                                                     \
                                                                                                   \
public:

// The multi-line rich-text input. Dropped files insert their paths one per
// line; dropped HTML is inserted as rich text.
class BaseInput : public _BaseInput
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setTextProperty)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition)
    BRIMLET_MULTILINE_INPUT(BaseInput)
};

// The multi-line plain-text input. Dropped files insert their paths one per
// line.
class BasePlainInput : public _BasePlainInput
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setTextProperty)
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition)
    BRIMLET_MULTILINE_INPUT(BasePlainInput)
};

#undef BRIMLET_MULTILINE_INPUT
