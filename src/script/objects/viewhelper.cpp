// ViewHelper: construction, layout and view glue, texts.
#include "script/objects/viewhelper.h"

#include "core/data/translations.h"
#include "script/host/jsfunction_p.h"
#include "view/abswidget.h"
#include "view/autosize.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/text/baselabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QJSEngine>
#include <QLayout>
#include <QWidget>

namespace {

// Qt adds lengths up without overflow checks and keeps a widget's margins in
// 16 bits: a script's "1e9pt" must not reach it.
constexpr int maxLayoutLength = 0x7FFF;

// A size text in px on the primary screen; values below 1 as they stand.
int layoutLength(const QString& text, int lowest)
{
    return qBound(lowest, sizeInPixels(AutoSize(text)), maxLayoutLength);
}

void applyMargins(QObject* target, const QMargins& margins)
{
    if (auto* layout = qobject_cast<QLayout*>(target))
        layout->setContentsMargins(margins);
    else if (auto* widget = qobject_cast<QWidget*>(target))
        widget->setContentsMargins(margins);
}

AbsWidget* absWidget(QObject* target)
{
    return dynamic_cast<AbsWidget*>(target);
}

} // namespace

ViewHelper::ViewHelper(QJSEngine* engine, QObject* parent) : QObject(parent), engine(engine)
{
    setObjectName(QStringLiteral("ViewHelper"));
}

ViewHelper::ViewHelper(QJSEngine* engine) : ViewHelper(engine, nullptr) {}

ViewHelper::ViewHelper() : ViewHelper(nullptr, nullptr) {}

void ViewHelper::addWidget(QBoxLayout* layout, QWidget* widget, int stretch)
{
    if (layout && widget)
        layout->addWidget(widget, stretch);
}

void ViewHelper::addLayout(QBoxLayout* layout, QLayout* child, int stretch)
{
    if (!layout || !child)
        return;
    // A layout put inside itself or inside one of its own children would make
    // Qt's layout pass recurse for ever.
    for (const QObject* outer = layout; outer; outer = outer->parent()) {
        if (outer == child)
            return;
    }
    layout->addLayout(child, stretch);
}

void ViewHelper::addStretch(QBoxLayout* layout, int stretch)
{
    if (layout)
        layout->addStretch(stretch);
}

void ViewHelper::setsSpacing(QLayout* layout, int spacing)
{
    if (layout)
        layout->setSpacing(qBound(-1, spacing, maxLayoutLength));
}

void ViewHelper::setSpacing(QLayout* layout, const QString& spacing)
{
    if (layout)
        layout->setSpacing(layoutLength(spacing, -1));
}

void ViewHelper::setMargins(QObject* target, const QString& margin)
{
    const int m = layoutLength(margin, 0);
    applyMargins(target, QMargins(m, m, m, m));
}

void ViewHelper::setMargins(QObject* target, const QString& left, const QString& top,
                            const QString& right, const QString& bottom)
{
    applyMargins(target, QMargins(layoutLength(left, 0), layoutLength(top, 0),
                                  layoutLength(right, 0), layoutLength(bottom, 0)));
}

void ViewHelper::setWidth(QObject* target, const QString& value)
{
    if (AbsWidget* view = absWidget(target))
        view->setWidth(AutoSize(value));
}

void ViewHelper::setHeight(QObject* target, const QString& value)
{
    if (AbsWidget* view = absWidget(target))
        view->setHeight(AutoSize(value));
}

void ViewHelper::setSize(QObject* target, const QString& width, const QString& height)
{
    if (AbsWidget* view = absWidget(target)) {
        view->setWidth(AutoSize(width));
        view->setHeight(AutoSize(height));
    }
}

void ViewHelper::setText(QWidget* widget, const QString& text)
{
    if (auto* line = qobject_cast<BaseLineInput*>(widget))
        line->setText(text);
    else if (auto* input = qobject_cast<BaseInput*>(widget))
        input->setText(text);
    else if (auto* label = qobject_cast<BaseLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<BaseButton*>(widget))
        button->setText(text);
}

void ViewHelper::setHint(QWidget* widget, const QString& text)
{
    if (auto* line = qobject_cast<BaseLineInput*>(widget))
        line->setPlaceholderText(text);
    else if (auto* input = qobject_cast<BaseInput*>(widget))
        input->setPlaceholderText(text);
}

void ViewHelper::setAcceptRichText(QWidget* widget, bool on)
{
    if (auto* input = qobject_cast<BaseInput*>(widget))
        input->setAcceptRichText(on);
}

void ViewHelper::setStyleSheet(QWidget* widget, const QString& style)
{
    if (!widget)
        return;
    QString sheet = style;
    if (sheet.contains(QLatin1String("#id")))
        sheet.replace(QLatin1String("#id"), QLatin1Char('#') + widget->objectName());
    widget->setStyleSheet(sheet);
}

void ViewHelper::setOnClick(QWidget* widget, const QString& text)
{
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button && engine)
        bindScriptFunction(button, &QAbstractButton::clicked, engine, text);
}

void ViewHelper::setOnChange(QWidget* widget, const QString& text)
{
    if (!engine)
        return;
    if (auto* line = qobject_cast<BaseLineInput*>(widget))
        bindScriptFunction(line, &QLineEdit::textChanged, engine, text);
    else if (auto* input = qobject_cast<BaseInput*>(widget))
        bindScriptFunction(input, &QTextEdit::textChanged, engine, text);
}

QString ViewHelper::getAppRes(const QString& key)
{
    return ::tr(key);
}

QString ViewHelper::getRes(const QString& text)
{
    return ::tr(text);
}
