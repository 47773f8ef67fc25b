#include "core/data/json.h"
#include "script/host/jsfunction_p.h"
#include "script/layout/layoutnode_p.h"
#include "script/objects/viewhelper.h"
#include "widget/containers/basewidget.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/containers/tabview.h"
#include "widget/display/divider.h"
#include "widget/display/imageview.h"
#include "widget/display/loadingtext.h"
#include "widget/display/loadingview.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/dateedit.h"
#include "widget/inputs/shortcutview.h"
#include "widget/inputs/slideview.h"
#include "widget/itemviews/tableview.h"
#include "widget/layouts/flowlayout.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/gridlayout.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/text/droplabel.h"
#include "widget/text/plaintext.h"
#include "widget/text/richtext.h"
#include "widget/windows/baseaction.h"

#include <QBoxLayout>
#include <QJSEngine>
#include <QPointer>
#include <QTextDocument>

namespace {

using Create = CreatedNode (*)(const LayoutNode& n);

CreatedNode made(QWidget* view)
{
    CreatedNode c;
    c.view = view;
    c.namedType = true;
    return c;
}

CreatedNode made(QLayout* layout)
{
    CreatedNode c;
    c.layout = layout;
    c.namedType = true;
    return c;
}

// A layout becomes its parent widget's layout only when that has none yet.
QWidget* layoutOwner(const LayoutNode& n)
{
    return n.parent && !n.parent->layout() ? n.parent : nullptr;
}

template <class Layout> CreatedNode makeLayout(const LayoutNode& n)
{
    return made(new Layout(layoutOwner(n)));
}

CreatedNode makeFlowLayout(const LayoutNode& n)
{
    return made(new FlowLayout(layoutOwner(n), -1, -1, -1));
}

// "click" and "change": only with an engine.
template <class Sender, class Signal>
void bindHandler(const LayoutNode& n, Sender* sender, Signal signal, const char* key)
{
    QString name;
    if (n.run.engine && n.text(key, name))
        bindScriptFunction(sender, signal, n.run.engine, name);
}

CreatedNode makeButton(const LayoutNode& n)
{
    auto* button = new BaseButton(n.parent);
    QString t;
    if (n.text("text", t))
        button->setText(t);
    if (n.text("icon", t))
        button->setIcon(t, 0);
    if (n.text("iconSize", t))
        button->setIconSize(t);
    if (n.has("checked")) {
        button->setCheckable(true);
        button->setChecked(n.on("checked"));
    }
    if (n.has("checkable"))
        button->setCheckable(n.on("checkable"));
    bindHandler(n, button, &QAbstractButton::clicked, "click");
    if (n.text("copy", t)) {
        const QPointer<QWidget> from = n.parent;
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [from, t] { copyNamedViewText(from, t); });
    }
    return made(button);
}

// "hint" and "text", which every input reads first.
template <class Input, class SetText>
Input* withHintAndText(const LayoutNode& n, Input* input, SetText setText)
{
    QString t;
    if (n.text("hint", t))
        input->setHint(t);
    if (n.text("text", t))
        setText(input, t);
    return input;
}

CreatedNode makePlainInput(const LayoutNode& n)
{
    auto* input = withHintAndText(n, new BasePlainInput(n.parent),
                                  [](BasePlainInput* i, const QString& t) { i->setPlainText(t); });
    bindHandler(n, input, &QPlainTextEdit::textChanged, "change");
    return made(input);
}

CreatedNode makeLineInput(const LayoutNode& n)
{
    auto* input = withHintAndText(n, new BaseLineInput(n.parent),
                                  [](BaseLineInput* i, const QString& t) { i->setText(t); });
    QString t;
    if (n.text("format", t))
        input->setValidator(t);
    if (n.has("maxLength"))
        input->setMaxLength(n.toInt("maxLength"));
    bindHandler(n, input, &QLineEdit::textChanged, "change");
    return made(input);
}

CreatedNode makeRichInput(const LayoutNode& n)
{
    auto* input = new BaseInput(n.parent);
    input->setAcceptRichText(true);
    withHintAndText(n, input, [](BaseInput* i, const QString& t) { i->setText(t); });
    bindHandler(n, input, &QTextEdit::textChanged, "change");
    return made(input);
}

CreatedNode makeLabel(const LayoutNode& n)
{
    return made(new BaseLabel(n.parent));
}

CreatedNode makeShortcutView(const LayoutNode& n)
{
    auto* view = new ShortcutView(n.parent);
    QString t;
    if (n.text("text", t))
        view->setText(t);
    return made(view);
}

CreatedNode makeDropLabel(const LayoutNode& n)
{
    QString style;
    n.text("style", style);
    return made(new DropLabel(n.parent, style));
}

CreatedNode makeRichText(const LayoutNode& n)
{
    auto* view = new RichText(n.parent);
    QString t;
    if (n.text("text", t))
        view->setText(t);
    if (n.has("selected"))
        view->setSelected(n.on("selected"));
    if (n.text("textAlign", t) || n.text("align", t)) {
        QTextOption option = view->document()->defaultTextOption();
        option.setAlignment(alignmentFromWords(t));
        view->document()->setDefaultTextOption(option);
    }
    return made(view);
}

CreatedNode makePlainText(const LayoutNode& n)
{
    auto* view = new PlainText(n.parent);
    QString t;
    if (n.text("text", t))
        view->setPlainText(t);
    if (n.has("selected"))
        view->setSelected(n.on("selected"));
    return made(view);
}

template <class Button> Button* withText(const LayoutNode& n, Button* button)
{
    QString t;
    if (n.text("text", t))
        button->setText(t);
    return button;
}

CreatedNode makeRadio(const LayoutNode& n)
{
    return made(withText(n, new RadioButton(n.parent)));
}

CreatedNode makeCheckBox(const LayoutNode& n)
{
    auto* box = withText(n, new CheckBox(n.parent));
    if (n.has("checked"))
        box->setChecked(n.on("checked"));
    return made(box);
}

template <class View> CreatedNode makeView(const LayoutNode& n)
{
    return made(new View(n.parent));
}

CreatedNode makeDivider(const LayoutNode& n)
{
    return made(new Divider(n.parent, QStringLiteral("#80a0a0a0")));
}

CreatedNode makeLoadingView(const LayoutNode& n)
{
    auto* view = new LoadingView(n.parent);
    QString t;
    if (n.text("size", t))
        view->setSize(t, t);
    return made(view);
}

CreatedNode makeLoadingText(const LayoutNode& n)
{
    auto* view = new LoadingText(n.parent);
    QString t;
    if (n.text("text", t))
        view->setText(t);
    if (n.text("textStyle", t))
        view->setTextStyle(t);
    if (n.text("imageHeight", t)) {
        view->image()->setHeight(t);
        view->image()->setWidth(t);
    }
    return made(view);
}

CreatedNode makeComboView(const LayoutNode& n)
{
    const bool editable = !n.has("edit") || n.on("edit");
    return made(new BaseComboView(n.parent, editable));
}

CreatedNode makeSlideView(const LayoutNode& n)
{
    auto* view = new SlideView(n.parent);
    if (n.has("min"))
        view->setMinimum(n.toInt("min"));
    if (n.has("max"))
        view->setMaximum(n.toInt("max"));
    if (n.on("vertical"))
        view->setOrientation(Qt::Vertical);
    return made(view);
}

CreatedNode makeImageView(const LayoutNode& n)
{
    auto* view = new ImageView(n.parent);
    view->setScaledContents(n.json.getInt("scale", 0) == 1);
    QString t;
    if (n.text("src", t))
        view->setPixmap(ViewHelper::getPixmap(t, 0), -1, false);
    if (n.on("autoSave")) {
        view->setAutoSave(true);
        view->setCanSave(true);
    }
    if (n.on("canSave"))
        view->setCanSave(true);
    return made(view);
}

CreatedNode makeAction(const LayoutNode& n)
{
    int action = n.json.getInt("action", 0);
    // Outside the known buttons the action draws and does nothing.
    if (action < 0 || action > BaseAction::Menu)
        action = 0;
    auto* view = new BaseAction(n.parent, BaseAction::ActionFlag(action), false, false);
    QString t;
    if (n.text("size", t))
        view->setSize(t, t);
    view->enableAction();
    return made(view);
}

// "Space" and "Stretch" go into a box layout; in another kind of layout they
// are dropped; without a parent layout they fall through to a container.
CreatedNode makeSpacing(const LayoutNode& n, bool stretch)
{
    CreatedNode c;
    if (!n.parentLayout) {
        c.view = new BaseWidget(n.parent);
        return c;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(n.parentLayout)) {
        if (stretch)
            box->addStretch(layoutFactor(n.json.getInt("height", n.json.getInt("size", 1))));
        else
            box->addSpacing(layoutFactor(n.json.getInt("height", n.json.getInt("size", 0))));
    }
    c.finished = true;
    return c;
}

CreatedNode makeSpace(const LayoutNode& n)
{
    return makeSpacing(n, false);
}

CreatedNode makeStretch(const LayoutNode& n)
{
    return makeSpacing(n, true);
}

const struct
{
    const char* name;
    Create create;
} nodeTypes[] = {
    {"HLayout", makeLayout<HLayout>},
    {"VLayout", makeLayout<VLayout>},
    {"GLayout", makeLayout<GridLayout>},
    {"FLayout", makeLayout<FrameLayout>},
    {"ALayout", makeFlowLayout},
    {"Button", makeButton},
    {"Input", makePlainInput},
    {"PlainInput", makePlainInput},
    {"Input1", makeLineInput},
    {"RichInput", makeRichInput},
    {"Text", makeLabel},
    {"ShortcutView", makeShortcutView},
    {"DropLabel", makeDropLabel},
    {"TipLabel", makeDropLabel},
    {"RichText", makeRichText},
    {"PlainText", makePlainText},
    {"RadioView", makeRadio},
    {"CheckBox", makeCheckBox},
    {"DateTimeEdit", makeView<DateTimeEdit>},
    {"DateEdit", makeView<DateEdit>},
    {"TimeEdit", makeView<TimeEdit>},
    {"TabView", makeView<TabView>},
    {"TableView", makeView<TableView>},
    {"Divider", makeDivider},
    {"LoadingView", makeLoadingView},
    {"LoadingText", makeLoadingText},
    {"ScrollView", makeView<ScrollView>},
    {"ComboView", makeComboView},
    {"StackedView", makeView<StackedView>},
    {"SlideView", makeSlideView},
    {"Slide", makeSlideView},
    {"Image", makeImageView},
    {"ImageView", makeImageView},
    {"BaseAction", makeAction},
    {"Action", makeAction},
    {"Space", makeSpace},
    {"Stretch", makeStretch},
};

} // namespace

int layoutFactor(int value)
{
    return qBound(0, value, QWIDGETSIZE_MAX);
}

CreatedNode createLayoutNode(const LayoutNode& node, const QString& type)
{
    for (const auto& t : nodeTypes) {
        if (type.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.create(node);
    }
    CreatedNode c;
    c.view = new BaseWidget(node.parent);
    return c;
}
