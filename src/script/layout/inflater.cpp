#include "script/layout/inflater.h"

#include "core/data/json.h"

#include "core/data/fileio.h"
#include "core/style/stylesheet.h"
#include "script/layout/layoutnode_p.h"
#include "view/abswidget.h"
#include "view/autosize.h"
#include "widget/containers/popupview.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/layouts/flowlayout.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/gridlayout.h"
#include "widget/text/baselabel.h"
#include <rapidjson/document.h>

#include <QBoxLayout>
#include <QJSEngine>
#include <QLabel>
#include <QQmlEngine>

#include <optional>

namespace {

constexpr Qt::TextInteractionFlags selectableText =
    Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;

// Element i of an array attribute as text; `fallback` for one that is
// neither a string nor a number.
QString elementText(const JSON& array, int i, const char* fallback)
{
    const JSON::Value* v = array.at(i).value();
    if (v && (v->IsString() || v->IsNumber()))
        return JSON::valueToString(*v, "");
    return QLatin1String(fallback);
}

void inflate(InflateRun& run, const JSON& json, QWidget* parent, QLayout* parentLayout,
             const ThemeMap* theme);

// Step 5: tool tip, and the label attributes of every label type.
void applyViewText(const LayoutNode& n, QWidget* view, Qt::Alignment align, Qt::Alignment textAlign)
{
    QString t;
    if (n.text("tip", t))
        view->setToolTip(t);
    auto* label = qobject_cast<QLabel*>(view);
    if (!label)
        return;
    if (n.text("text", t))
        label->setText(t);
    if (n.has("selected")) {
        const bool on = n.on("selected");
        label->setTextInteractionFlags(on ? selectableText : Qt::NoTextInteraction);
        if (auto* base = qobject_cast<BaseLabel*>(label))
            base->setSelected(on);
    }
    if (n.has("textAlign"))
        label->setAlignment(textAlign);
    else if (n.has("align"))
        label->setAlignment(align);
}

// Step 6: the object name, and with an engine a global of each name.
void applyNames(const LayoutNode& n, QObject* object, const QString& type)
{
    object->setObjectName(type);
    for (const char* key : {"name", "id"}) {
        QString name;
        if (!n.json.readString(name, key))
            continue;
        object->setObjectName(name);
        if (QJSEngine* engine = n.run.engine) {
            // Owned by the parent tree, never by the script's collector.
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
            engine->globalObject().setProperty(name, engine->newQObject(object));
        }
    }
}

// Steps 9 to 11: spacing, contents margins, paddings.
void applySpacing(const LayoutNode& n, QLayout* layout)
{
    QString t;
    if (layout && n.text("spacing", t))
        layout->setSpacing(layoutPixels(t));
}

int parentPixels(const LayoutNode& n, const QString& size)
{
    const AutoSize s(size);
    return boundedPixels(convertUnit(s.value, s.unit, px, n.parent));
}

void applyMargins(const LayoutNode& n, QWidget* view, QLayout* layout)
{
    QMargins m = layout ? layout->contentsMargins() : view->contentsMargins();
    std::optional<JSON> array;
    if (readLayoutArray(n.json, array, "margin")) {
        if (array->size() >= 4) {
            m = QMargins(layoutPixels(elementText(*array, 0, "0")),
                         layoutPixels(elementText(*array, 1, "0")),
                         layoutPixels(elementText(*array, 2, "0")),
                         layoutPixels(elementText(*array, 3, "0")));
        }
    } else {
        QString t;
        if (n.text("margin", t)) {
            const int all = parentPixels(n, t);
            m = QMargins(all, all, all, all);
        }
    }
    QString t;
    if (n.text("margin-left", t))
        m.setLeft(parentPixels(n, t));
    if (n.text("margin-top", t))
        m.setTop(parentPixels(n, t));
    if (n.text("margin-right", t))
        m.setRight(parentPixels(n, t));
    if (n.text("margin-bottom", t))
        m.setBottom(parentPixels(n, t));
    if (layout)
        layout->setContentsMargins(m);
    else
        view->setContentsMargins(m);
}

struct Paddings
{
    int start = 0;
    int end = 0;
};

Paddings readPaddings(const LayoutNode& n)
{
    Paddings p;
    std::optional<JSON> array;
    if (readLayoutArray(n.json, array, "padding")) {
        if (array->size() >= 2) {
            p.start = parentPixels(n, elementText(*array, 0, "0"));
            p.end = parentPixels(n, elementText(*array, 1, "1"));
        }
    } else {
        QString t;
        if (n.text("padding", t))
            p.start = p.end = parentPixels(n, t);
    }
    QString t;
    if (n.text("paddingStart", t))
        p.start = parentPixels(n, t);
    if (n.text("paddingEnd", t))
        p.end = parentPixels(n, t);
    return p;
}

// Step 12: pages of a stacked view, the content of a scroll view.
void placeInContainer(const LayoutNode& n, QWidget* view, QLayout* layout)
{
    if (auto* stacked = qobject_cast<StackedView*>(n.parent)) {
        if (view) {
            stacked->addWidget(view);
        } else {
            auto* page = new QWidget(stacked);
            page->setObjectName(QStringLiteral("StackedViewLayoutContainer"));
            page->setLayout(layout);
            stacked->addWidget(page);
        }
    } else if (auto* scroll = qobject_cast<ScrollView*>(n.parent)) {
        if (view)
            scroll->setWidget(view);
    }
}

// Step 13.
void inflateChildren(const LayoutNode& n, QWidget* view, QLayout* layout)
{
    if (!n.has("ui"))
        return;
    const JSON ui = n.json.get("ui");
    if (!ui.isArray())
        return;
    auto* box = qobject_cast<QBoxLayout*>(layout);
    const int stretch = layoutFactor(n.json.getInt("stretch", 1));
    QString gravity;
    if (layout)
        n.text("gravity", gravity);
    const bool start = gravity.compare(QLatin1String("start"), Qt::CaseInsensitive) == 0;
    const bool end = gravity.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0;
    const bool centre = gravity.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0;
    if (box && (end || centre))
        box->addStretch(stretch);
    for (int i = 0; i < ui.size(); ++i) {
        const JSON child = ui.at(i);
        if (layout)
            inflate(n.run, child, n.parent, layout, n.theme);
        else
            inflate(n.run, child, view, nullptr, n.theme);
    }
    if (box && (start || centre))
        box->addStretch(stretch);
}

// Step 14.
void applySizes(const LayoutNode& n, QWidget* view, QLayout* layout)
{
    static const struct
    {
        const char* key;
        void (AbsWidget::*apply)(AutoSize);
    } sizes[] = {
        {"width", &AbsWidget::setWidth},       {"height", &AbsWidget::setHeight},
        {"minWidth", &AbsWidget::setMinWidth}, {"minHeight", &AbsWidget::setMinHeight},
        {"maxWidth", &AbsWidget::setMaxWidth}, {"maxHeight", &AbsWidget::setMaxHeight},
    };
    if (auto* frame = qobject_cast<FrameLayout*>(layout)) {
        QString t;
        if (n.text("width", t))
            frame->setFixedWidth(AutoSize(t));
        if (n.text("height", t))
            frame->setFixedHeight(AutoSize(t));
        return;
    }
    QWidget* target = view ? view : layout->parentWidget();
    auto* sized = dynamic_cast<AbsWidget*>(target);
    if (!sized)
        return;
    for (const auto& s : sizes) {
        QString t;
        if (n.text(s.key, t))
            (sized->*s.apply)(AutoSize(t));
    }
}

// Step 16.
void addToParentLayout(const LayoutNode& n, QWidget* view, QLayout* layout, Qt::Alignment align,
                       const Paddings& padding)
{
    QLayout* parentLayout = n.parentLayout;
    const int weight = layoutFactor(n.toInt("weight", 0));
    const bool matchWidth = n.json.getInt("matchWidth", 0) == 1;
    const bool matchHeight = n.json.getInt("matchHeight", 0) == 1;
    if (auto* box = qobject_cast<QBoxLayout*>(parentLayout)) {
        if (padding.start != 0)
            box->addSpacing(layoutFactor(padding.start));
        if (layout)
            box->addLayout(layout, weight);
        else
            box->addWidget(view, weight, align);
        if (padding.end != 0)
            box->addSpacing(layoutFactor(padding.end));
    } else if (auto* frame = qobject_cast<FrameLayout*>(parentLayout)) {
        if (layout)
            frame->addLayout(layout, align, matchWidth, matchHeight);
        else
            frame->addWidget(view, align, matchWidth, matchHeight);
    } else if (auto* flow = qobject_cast<FlowLayout*>(parentLayout)) {
        if (layout)
            flow->addLayout(layout);
        else
            flow->addWidget(view);
    } else if (auto* grid = qobject_cast<GridLayout*>(parentLayout)) {
        if (view)
            grid->addWidget(view);
    }
}

void inflate(InflateRun& run, const JSON& json, QWidget* parent, QLayout* parentLayout,
             const ThemeMap* theme)
{
    // Step 1: a "theme" replaces the map for this node and its subtree.
    ThemeMap ownTheme;
    if (json.contains("theme")) {
        ownTheme = readThemeMap(json.get("theme"));
        theme = &ownTheme;
    }
    LayoutNode n{run, json, parent, parentLayout, theme};

    // Steps 2 to 4.
    const JSON::Value* typeValue = json.member("type", 4);
    const QString type = typeValue ? JSON::valueToString(*typeValue, "") : QString();
    QString t;
    const Qt::Alignment align = n.text("align", t) ? alignmentFromWords(t) : Qt::Alignment();
    const Qt::Alignment textAlign =
        n.text("textAlign", t) ? alignmentFromWords(t) : Qt::Alignment();
    const CreatedNode created = createLayoutNode(n, type);
    if (created.finished)
        return;
    QWidget* view = created.view;
    QLayout* layout = created.layout;

    if (view && created.namedType)
        applyViewText(n, view, align, textAlign);
    applyNames(n, view ? static_cast<QObject*>(view) : layout, type);
    if (n.text("style", t)) {
        if (view)
            applyStyleSheet(view, t);
        else if (parent)
            applyStyleSheet(parent, t);
    }
    if (view && n.text("focus", t)) {
        if (const auto policy = focusPolicyFromWord(t))
            view->setFocusPolicy(*policy);
    }
    applySpacing(n, layout);
    applyMargins(n, view, layout);
    const Paddings padding = readPaddings(n);
    placeInContainer(n, view, layout);
    inflateChildren(n, view, layout);
    applySizes(n, view, layout);
    addToParentLayout(n, view, layout, align, padding);
    if (view && parentLayout && n.text("hide", t) && t == QLatin1String("1"))
        view->hide();
    // A layout installed nowhere (a second root layout, a layout in a grid)
    // would leak; its views stay children of the parent widget.
    if (layout && !layout->parent())
        delete layout;
}

} // namespace

bool LayoutNode::text(const char* key, QString& out) const
{
    return readLayoutAttribute(json, out, key, theme);
}

int LayoutNode::toInt(const char* key, int absent) const
{
    QString t;
    if (!text(key, t))
        return absent;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? value : 0;
}

bool LayoutNode::has(const char* key) const
{
    return json.contains(key);
}

void inflateNode(QJSEngine* engine, const JSON& node, QWidget* parent, QLayout* parentLayout,
                 const ThemeMap* theme)
{
    InflateRun run;
    run.engine = engine;
    if (!parent)
        return;
    inflate(run, node, parent, parentLayout, theme);
}

JSON parseLayoutText(const QString& text)
{
    JSON document(false);
    document.setText(text);
    return document;
}

void inflateLayout(const QString& layout, QWidget* parent)
{
    const QString text = layout.contains(QLatin1Char('{')) ? layout : readTextFile(layout);
    if (auto* popup = qobject_cast<PopupView*>(parent))
        parent = popup->mainView();
    inflateNode(nullptr, parseLayoutText(text), parent, nullptr, nullptr);
    if (parent)
        parent->adjustSize();
}
