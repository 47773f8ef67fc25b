#include "core/data/globals.h"
#include "core/data/json.h"
#include "script/host/jsfunction_p.h"
#include "script/layout/inflater.h"
#include "support/capturedmessages.h"
#include "support/owntime.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"
#include "widget/containers/basewidget.h"
#include "widget/containers/popupview.h"
#include "widget/containers/scrollview.h"
#include "widget/containers/stackedview.h"
#include "widget/display/imageview.h"
#include "widget/display/loadingtext.h"
#include "widget/display/loadingview.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"
#include "widget/inputs/shortcutview.h"
#include "widget/inputs/slideview.h"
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

#include <QClipboard>
#include <QJSEngine>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

JSON parsed(const QByteArray& text)
{
    return parseLayoutText(QString::fromUtf8(text));
}

// Inflates `text` into a fresh page; `engine` may be null.
std::unique_ptr<BaseWidget> inflated(const QByteArray& text, QJSEngine* engine = nullptr,
                                     const ThemeMap* theme = nullptr)
{
    auto page = std::make_unique<BaseWidget>();
    inflateNode(engine, parsed(text), page.get(), nullptr, theme);
    return page;
}

template <class T> T* only(QWidget* page)
{
    const QList<T*> found = page->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
    return found.size() == 1 ? found.first() : nullptr;
}

// The layout items of a box layout as letters: w widget, l layout,
// s<n> spacing of n px, t<n> stretch of factor n.
QString boxItems(QBoxLayout* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        if (item->widget())
            items << item->widget()->objectName();
        else if (item->layout())
            items << QStringLiteral("l");
        else if (item->spacerItem())
            items << (box->stretch(i) > 0 ? QStringLiteral("t%1").arg(box->stretch(i))
                                          : QStringLiteral("s%1").arg(
                                                box->direction() == QBoxLayout::LeftToRight
                                                    ? item->spacerItem()->sizeHint().width()
                                                    : item->spacerItem()->sizeHint().height()));
    }
    return items.join(' ');
}

} // namespace

class TestInflater final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyType_data();
    void everyType();
    void typeIgnoresCase();
    void ownAttributes();
    void labelAttributes();
    void namesAndGlobals();
    void sizes_data();
    void sizes();
    void layoutSizes();
    void marginsAndSpacing_data();
    void marginsAndSpacing();
    void paddingsAndWeight();
    void gravity_data();
    void gravity();
    void alignmentInBox();
    void styleWithId();
    void focusAndTip();
    void rootAndSecondLayout();
    void spaceAndStretch();
    void hide();
    void containers();
    void frameAndGridParents();
    void themeReferences();
    void clickAndChangeWithEngine();
    void clickNamedLaterDoesNothing();
    void copyAction();
    void inflateLayoutFromFile();
    void failures();
    void damagedLayouts_data();
    void damagedLayouts();
    void deepNesting();
    void randomTrees();
};

void TestInflater::initTestCase()
{
    static testsupport::ScopedDpi dpi(96);
    languageTable.setText(R"({"greeting":"Hello there"})");
}

void TestInflater::everyType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");

    const QList<QPair<const char*, const char*>> types = {
        {"HLayout", "HLayout"},
        {"VLayout", "VLayout"},
        {"GLayout", "GridLayout"},
        {"FLayout", "FrameLayout"},
        {"ALayout", "FlowLayout"},
        {"Button", "BaseButton"},
        {"Input", "BasePlainInput"},
        {"PlainInput", "BasePlainInput"},
        {"Input1", "BaseLineInput"},
        {"RichInput", "BaseInput"},
        {"Text", "BaseLabel"},
        {"ShortcutView", "ShortcutView"},
        {"DropLabel", "DropLabel"},
        {"TipLabel", "DropLabel"},
        {"RichText", "RichText"},
        {"PlainText", "PlainText"},
        {"RadioView", "RadioButton"},
        {"CheckBox", "CheckBox"},
        {"DateTimeEdit", "DateTimeEdit"},
        {"DateEdit", "DateEdit"},
        {"TimeEdit", "TimeEdit"},
        {"TabView", "TabView"},
        {"TableView", "TableView"},
        {"Divider", "Divider"},
        {"LoadingView", "LoadingView"},
        {"LoadingText", "LoadingText"},
        {"ScrollView", "ScrollView"},
        {"ComboView", "BaseComboView"},
        {"StackedView", "StackedView"},
        {"SlideView", "SlideView"},
        {"Slide", "SlideView"},
        {"Image", "ImageView"},
        {"ImageView", "ImageView"},
        {"BaseAction", "BaseAction"},
        {"Action", "BaseAction"},
        {"View", "BaseWidget"},
        {"", "BaseWidget"},
    };
    for (const auto& t : types)
        QTest::newRow(t.first[0] ? t.first : "empty") << t.first << t.second;
}

// Each type builds its class inside a column, named after its type text.
void TestInflater::everyType()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    const QByteArray text = R"({"type":"VLayout","ui":[{"type":")" + type.toUtf8() + R"("}]})";
    const auto page = inflated(text);
    auto* column = qobject_cast<VLayout*>(page->layout());
    QVERIFY(column);
    QCOMPARE(column->count(), 1);
    QLayoutItem* item = column->itemAt(0);
    QObject* made = item->widget() ? static_cast<QObject*>(item->widget()) : item->layout();
    QVERIFY(made);
    QCOMPARE(QString(made->metaObject()->className()), className);
    QCOMPARE(made->objectName(), type);
    if (item->widget())
        QCOMPARE(item->widget()->parentWidget(), page.get());
}

void TestInflater::typeIgnoresCase()
{
    const auto page = inflated(R"({"type":"vlayout","ui":[{"type":"BUTTON"}]})");
    QVERIFY(qobject_cast<VLayout*>(page->layout()));
    QCOMPARE(page->layout()->objectName(), QStringLiteral("vlayout"));
    QVERIFY(only<BaseButton>(page.get()));
}

void TestInflater::ownAttributes()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Button","id":"b1","text":"Go","checked":1,"iconSize":"20px"},
        {"type":"Button","id":"b2","checked":1,"checkable":0},
        {"type":"Input","id":"in","hint":"type here","text":"plain"},
        {"type":"Input1","id":"line","hint":"one line","text":"abc","format":"[a-c]*","maxLength":5},
        {"type":"RichInput","id":"rich","text":"<b>bold</b>"},
        {"type":"RichText","id":"rt","text":"<i>it</i>","selected":1,"textAlign":"right","align":"left"},
        {"type":"PlainText","id":"pt","text":"plain text","selected":0},
        {"type":"RadioView","id":"radio","text":"Pick"},
        {"type":"CheckBox","id":"check","text":"Tick","checked":"1"},
        {"type":"ShortcutView","id":"sv","text":"Hotkey"},
        {"type":"LoadingText","id":"lt","text":"Loading","imageHeight":"30px","textStyle":"color:red"},
        {"type":"LoadingView","id":"lv","size":"40px"},
        {"type":"ComboView","id":"fixedCombo","edit":0},
        {"type":"ComboView","id":"combo"},
        {"type":"Slide","id":"slide","min":3,"max":9,"vertical":1},
        {"type":"Image","id":"img","scale":1,"autoSave":1},
        {"type":"Action","id":"act","action":1,"size":"16px"},
        {"type":"DropLabel","id":"drop"}
    ]})");
    auto find = [&](const char* name) { return page->findChild<QWidget*>(name); };

    auto* b1 = qobject_cast<BaseButton*>(find("b1"));
    QCOMPARE(b1->text(), QStringLiteral("Go"));
    QVERIFY(b1->isCheckable() && b1->isChecked());
    QCOMPARE(b1->iconSize(), QSize(20, 20));
    QCOMPARE(b1->autoIconSize(), AutoSize(px, 20));
    auto* b2 = qobject_cast<BaseButton*>(find("b2"));
    QVERIFY(!b2->isCheckable()); // "checkable" is read after "checked"

    auto* in = qobject_cast<BasePlainInput*>(find("in"));
    QCOMPARE(in->placeholderText(), QStringLiteral("type here"));
    QCOMPARE(in->toPlainText(), QStringLiteral("plain"));
    auto* line = qobject_cast<BaseLineInput*>(find("line"));
    QCOMPARE(line->placeholderText(), QStringLiteral("one line"));
    QCOMPARE(line->text(), QStringLiteral("abc"));
    QCOMPARE(line->maxLength(), 5);
    QVERIFY(line->validator());
    QString typed = "abd";
    int pos = 0;
    QCOMPARE(line->validator()->validate(typed, pos), QValidator::Invalid);
    auto* rich = qobject_cast<BaseInput*>(find("rich"));
    QVERIFY(rich->acceptRichText());
    QCOMPARE(rich->toPlainText(), QStringLiteral("bold"));
    auto* rt = qobject_cast<RichText*>(find("rt"));
    QCOMPARE(rt->toPlainText(), QStringLiteral("it"));
    QVERIFY(rt->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(rt->document()->defaultTextOption().alignment(), Qt::AlignRight);
    auto* pt = qobject_cast<PlainText*>(find("pt"));
    QCOMPARE(pt->toPlainText(), QStringLiteral("plain text"));
    QVERIFY(!(pt->textInteractionFlags() & Qt::TextSelectableByMouse));
    QCOMPARE(qobject_cast<RadioButton*>(find("radio"))->text(), QStringLiteral("Pick"));
    auto* check = qobject_cast<CheckBox*>(find("check"));
    QCOMPARE(check->text(), QStringLiteral("Tick"));
    QVERIFY(check->isChecked());
    auto* sv = qobject_cast<ShortcutView*>(find("sv"));
    QCOMPARE(sv->label()->text(), QStringLiteral("Hotkey"));
    auto* lt = qobject_cast<LoadingText*>(find("lt"));
    QCOMPARE(lt->label()->text(), QStringLiteral("Loading"));
    QCOMPARE(lt->image()->autoHeight, AutoSize(px, 30));
    QCOMPARE(lt->image()->autoWidth, AutoSize(px, 30));
    QVERIFY(lt->label()->styleSheet().contains(QStringLiteral("color:red")));
    auto* lv = qobject_cast<LoadingView*>(find("lv"));
    QCOMPARE(lv->autoWidth, AutoSize(px, 40));
    QCOMPARE(lv->autoHeight, AutoSize(px, 40));
    QVERIFY(!qobject_cast<BaseComboView*>(find("fixedCombo"))->isEditable());
    QVERIFY(qobject_cast<BaseComboView*>(find("combo"))->isEditable());
    auto* slide = qobject_cast<SlideView*>(find("slide"));
    QCOMPARE(slide->minimum(), 3);
    QCOMPARE(slide->maximum(), 9);
    QCOMPARE(slide->orientation(), Qt::Vertical);
    auto* img = qobject_cast<ImageView*>(find("img"));
    QVERIFY(img->hasScaledContents());
    QVERIFY(img->autoSave() && img->canSave());
    auto* act = qobject_cast<BaseAction*>(find("act"));
    QCOMPARE(act->action(), BaseAction::Close);
    QCOMPARE(act->autoWidth, AutoSize(px, 16));
    auto* drop = qobject_cast<DropLabel*>(find("drop"));
    QCOMPARE(drop->text(), QStringLiteral("Drop Files Here"));
    QCOMPARE(drop->alignment(), Qt::AlignCenter);
}

void TestInflater::labelAttributes()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Text","id":"t","text":"label text","selected":1,"align":"left|vcenter","tip":"a tip"},
        {"type":"Text","id":"t2","text":"second","textAlign":"right","align":"left"},
        {"type":"View","id":"v","text":"ignored","tip":"no tip on the fallback"}
    ]})");
    auto* t = page->findChild<BaseLabel*>("t");
    QCOMPARE(t->text(), QStringLiteral("label text"));
    QCOMPARE(int(t->textInteractionFlags()), 0xd);
    QVERIFY(t->isSelected());
    QCOMPARE(int(t->alignment()), 0x81);
    QCOMPARE(t->toolTip(), QStringLiteral("a tip"));
    QCOMPARE(page->findChild<BaseLabel*>("t2")->alignment(), Qt::AlignRight);
    QVERIFY(page->findChild<BaseWidget*>("v")->toolTip().isEmpty());
}

void TestInflater::namesAndGlobals()
{
    QJSEngine engine;
    const auto page = inflated(R"({"type":"VLayout","id":"column","ui":[
        {"type":"Text","name":"byName","id":"byId"},
        {"type":"Text","id":"@notAReference"},
        {"type":"Text","name":"onlyName"}]})",
                               &engine);
    QCOMPARE(page->layout()->objectName(), QStringLiteral("column"));
    QVERIFY(page->findChild<BaseLabel*>("byId"));
    QVERIFY(!page->findChild<BaseLabel*>("byName"));
    QVERIFY(page->findChild<BaseLabel*>("@notAReference"));
    QJSValue global = engine.globalObject();
    QCOMPARE(global.property("byName").toQObject(), page->findChild<BaseLabel*>("byId"));
    QCOMPARE(global.property("byId").toQObject(), page->findChild<BaseLabel*>("byId"));
    QCOMPARE(global.property("onlyName").toQObject(), page->findChild<BaseLabel*>("onlyName"));
    QCOMPARE(global.property("column").toQObject(), page->layout());
    // Without an engine no global is made, and nothing breaks.
    const auto plain = inflated(R"({"type":"Text","id":"x"})");
    QVERIFY(plain->findChild<BaseLabel*>("x"));
}

void TestInflater::sizes_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("pixels");
    QTest::newRow("number") << QByteArray("24") << 32;
    QTest::newRow("text") << QByteArray(R"("24")") << 32;
    QTest::newRow("pt") << QByteArray(R"("24pt")") << 32;
    QTest::newRow("px") << QByteArray(R"("24px")") << 24;
    QTest::newRow("fraction") << QByteArray("24.9") << 32;
    QTest::newRow("theme") << QByteArray(R"("@rowHeight")") << 30;
}

void TestInflater::sizes()
{
    QFETCH(QByteArray, value);
    QFETCH(int, pixels);
    const ThemeMap theme = {{"rowHeight", "30px"}};
    const auto page = inflated(R"({"type":"VLayout","ui":[{"type":"Text","id":"t","height":)" +
                                   value + R"(,"minWidth":)" + value + "}]}",
                               nullptr, &theme);
    auto* t = page->findChild<BaseLabel*>("t");
    QCOMPARE(t->minimumHeight(), pixels);
    QCOMPARE(t->maximumHeight(), pixels);
    QCOMPARE(t->minimumWidth(), pixels);
}

void TestInflater::layoutSizes()
{
    // A root layout sizes its page; a nested one takes no sizes.
    const auto page = inflated(R"({"type":"VLayout","minWidth":"300px","ui":[
        {"type":"HLayout","height":"50px","ui":[{"type":"Text","id":"inner"}]}]})");
    QCOMPARE(page->minimumWidth(), 300);
    QCOMPARE(page->maximumHeight(), QWIDGETSIZE_MAX);
    // A frame layout keeps only its own width and height.
    const auto frame = inflated(R"({"type":"FLayout","margin":0,"height":"60px","minWidth":"400px",
        "ui":[{"type":"Text","text":"x"}]})");
    auto* layout = qobject_cast<FrameLayout*>(frame->layout());
    QVERIFY(layout);
    QCOMPARE(layout->sizeHint().height(), 60);
    QCOMPARE(frame->minimumWidth(), 0);
}

void TestInflater::marginsAndSpacing_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("spacing");

    QTest::newRow("array of four")
        << QByteArray(R"("margin":[8,4,"8px",4])") << QMargins(10, 5, 8, 5) << 8;
    QTest::newRow("array of two ignored")
        << QByteArray(R"("margin":[8,4])") << QMargins(0, 0, 0, 0) << 8;
    QTest::newRow("odd elements") << QByteArray(R"("margin":[null,true,{},"6"])")
                                  << QMargins(0, 0, 0, 8) << 8;
    QTest::newRow("one value") << QByteArray(R"("margin":6)") << QMargins(8, 8, 8, 8) << 8;
    QTest::newRow("sides") << QByteArray(R"("margin":"2px","margin-left":3,"margin-bottom":"7px")")
                           << QMargins(4, 2, 2, 7) << 8;
    QTest::newRow("spacing pt") << QByteArray(R"("spacing":6)") << QMargins() << 8;
    QTest::newRow("spacing px") << QByteArray(R"("spacing":"6px")") << QMargins() << 6;
    QTest::newRow("spacing below 1") << QByteArray(R"("spacing":0)") << QMargins() << 0;
}

void TestInflater::marginsAndSpacing()
{
    QFETCH(QByteArray, attributes);
    QFETCH(QMargins, margins);
    QFETCH(int, spacing);
    const auto page = inflated(R"({"type":"VLayout",)" + attributes + "}");
    QCOMPARE(page->layout()->contentsMargins(), margins);
    QCOMPARE(page->layout()->spacing(), spacing);

    // The same margins on a view.
    const auto viewPage =
        inflated(R"({"type":"VLayout","ui":[{"type":"View","id":"v",)" + attributes + "}]}");
    QCOMPARE(viewPage->findChild<BaseWidget*>("v")->contentsMargins(), margins);
}

void TestInflater::paddingsAndWeight()
{
    const auto page = inflated(R"({"type":"HLayout","spacing":0,"ui":[
        {"type":"Text","id":"a","padding":6},
        {"type":"Text","id":"b","padding":6,"paddingEnd":0,"weight":2},
        {"type":"Text","id":"c","padding":["3px",{}]},
        {"type":"Text","id":"d","padding":[5]}]})");
    auto* row = qobject_cast<QBoxLayout*>(page->layout());
    QCOMPARE(boxItems(row), QStringLiteral("s8 a s8 s8 b s3 c s1 d"));
    QCOMPARE(row->stretch(row->indexOf(page->findChild<QWidget*>("b"))), 2);
}

void TestInflater::gravity_data()
{
    QTest::addColumn<QByteArray>("gravity");
    QTest::addColumn<QString>("items");
    QTest::newRow("start") << QByteArray(R"("gravity":"start")") << "a t1";
    QTest::newRow("end") << QByteArray(R"("gravity":"END","stretch":3)") << "t3 a";
    QTest::newRow("center") << QByteArray(R"("gravity":"center")") << "t1 a t1";
    QTest::newRow("none") << QByteArray(R"("gravity":"middle")") << "a";
}

void TestInflater::gravity()
{
    QFETCH(QByteArray, gravity);
    QFETCH(QString, items);
    const auto page =
        inflated(R"({"type":"HLayout",)" + gravity + R"(,"ui":[{"type":"Text","id":"a"}]})");
    QCOMPARE(boxItems(qobject_cast<QBoxLayout*>(page->layout())), items);
}

void TestInflater::alignmentInBox()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"View","id":"a","align":"left|vcenter"},
        {"type":"View","id":"b","align":"center"},
        {"type":"View","id":"c","align":"hcenter"}]})");
    QLayout* column = page->layout();
    auto alignOf = [&](const char* name) {
        return int(column->itemAt(column->indexOf(page->findChild<QWidget*>(name)))->alignment());
    };
    QCOMPARE(alignOf("a"), 0x81);
    QCOMPARE(alignOf("b"), 0x84);
    QCOMPARE(alignOf("c"), 0x4);
}

void TestInflater::styleWithId()
{
    const ThemeMap theme = {{"titleStyle", "#id{color:#123456;font-size:12ptx;}"}};
    const auto page = inflated(R"({"type":"VLayout","style":"background:#fff","ui":[
        {"type":"Text","id":"title","style":"@titleStyle"}]})",
                               nullptr, &theme);
    const QString sheet = page->findChild<BaseLabel*>("title")->styleSheet();
    QVERIFY2(sheet.contains(QStringLiteral("#title{color:#123456;font-size:16px;}")),
             qPrintable(sheet));
    // A layout's style goes to the page it lays out.
    QVERIFY(page->styleSheet().contains(QStringLiteral("background:#fff")));
}

void TestInflater::focusAndTip()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Button","id":"a","focus":"no","tip":"tip a"},
        {"type":"Button","id":"b","focus":"Wheel"},
        {"type":"Button","id":"c","focus":"sometimes"}]})");
    QCOMPARE(page->findChild<QWidget*>("a")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(page->findChild<QWidget*>("a")->toolTip(), QStringLiteral("tip a"));
    QCOMPARE(page->findChild<QWidget*>("b")->focusPolicy(), Qt::WheelFocus);
    QCOMPARE(page->findChild<QWidget*>("c")->focusPolicy(), BaseButton().focusPolicy());
}

void TestInflater::rootAndSecondLayout()
{
    BaseWidget page;
    inflateNode(nullptr, parsed(R"({"type":"VLayout","id":"first"})"), &page, nullptr, nullptr);
    QCOMPARE(page.layout()->objectName(), QStringLiteral("first"));
    // A second root layout is installed nowhere (and not kept); its views
    // are still made, as children of the page.
    inflateNode(nullptr,
                parsed(R"({"type":"HLayout","id":"second","ui":[{"type":"Text","id":"t"}]})"),
                &page, nullptr, nullptr);
    QCOMPARE(page.layout()->objectName(), QStringLiteral("first"));
    QVERIFY(!page.findChild<QLayout*>("second"));
    QCOMPARE(page.findChild<BaseLabel*>("t")->parentWidget(), &page);
}

void TestInflater::spaceAndStretch()
{
    const auto page = inflated(R"({"type":"HLayout","spacing":0,"ui":[
        {"type":"Space","size":12},{"type":"Text","id":"a"},{"type":"Space","height":5,"size":9},
        {"type":"Stretch"},{"type":"Stretch","size":4}]})");
    QCOMPARE(boxItems(qobject_cast<QBoxLayout*>(page->layout())), QStringLiteral("s12 a s5 t1 t4"));
    // In a grid they are dropped; under a view with no layout they become
    // plain views.
    const auto grid = inflated(R"({"type":"GLayout","ui":[{"type":"Space"},{"type":"Stretch"}]})");
    QCOMPARE(grid->layout()->count(), 0);
    const auto bare = inflated(R"({"type":"View","id":"v","ui":[{"type":"Space","id":"s"}]})");
    auto* space = bare->findChild<BaseWidget*>("s");
    QVERIFY(space);
    QCOMPARE(space->parentWidget(), bare->findChild<BaseWidget*>("v"));
}

void TestInflater::hide()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Text","id":"hidden","hide":1},{"type":"Text","id":"shown","hide":"yes"},
        {"type":"Text","id":"notBool","hide":true}]})");
    page->show();
    QVERIFY(page->findChild<QWidget*>("hidden")->isHidden());
    QVERIFY(!page->findChild<QWidget*>("shown")->isHidden());
    QVERIFY(!page->findChild<QWidget*>("notBool")->isHidden());
    // Without a parent layout "hide" does nothing.
    const auto root = inflated(R"({"type":"Text","id":"root","hide":1})");
    root->show();
    QVERIFY(!root->findChild<QWidget*>("root")->isHidden());
}

void TestInflater::containers()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"StackedView","id":"stack","ui":[
            {"type":"Text","id":"page1"},
            {"type":"VLayout","ui":[{"type":"Text","id":"inPage2"}]}]},
        {"type":"ScrollView","id":"scroll","ui":[{"type":"View","id":"content"}]}]})");
    auto* stack = page->findChild<StackedView*>("stack");
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page1"));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("StackedViewLayoutContainer"));
    QVERIFY(qobject_cast<VLayout*>(stack->widget(1)->layout()));
    auto* scroll = page->findChild<ScrollView*>("scroll");
    QCOMPARE(scroll->widget()->objectName(), QStringLiteral("content"));
}

void TestInflater::frameAndGridParents()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"FLayout","id":"frame","ui":[
            {"type":"Text","id":"over","align":"right|bottom","matchWidth":1},
            {"type":"HLayout","id":"inFrame"}]},
        {"type":"GLayout","id":"grid","ui":[
            {"type":"Text","id":"g1"},{"type":"Text","id":"g2"},{"type":"VLayout","id":"refused"}]},
        {"type":"ALayout","id":"flow","ui":[{"type":"Text","id":"f1"},{"type":"HLayout","id":"fl"}]}]})");
    auto* frame = page->findChild<FrameLayout*>("frame");
    QCOMPARE(frame->count(), 2);
    QCOMPARE(frame->itemAt(0)->widget()->objectName(), QStringLiteral("over"));
    auto* grid = page->findChild<GridLayout*>("grid");
    QCOMPARE(grid->count(), 2);
    QVERIFY(!page->findChild<QLayout*>("refused"));
    auto* flow = page->findChild<FlowLayout*>("flow");
    QCOMPARE(flow->count(), 2);
}

// A "theme" replaces the map for its subtree; references read it, and the
// views built from it look right in both appearances.
void TestInflater::themeReferences()
{
    for (const bool dark : {false, true}) {
        darkTheme = dark;
        const auto page = inflated(R"({"type":"VLayout","theme":{"caption":"Outer","labelStyle":
            "#id{color:#336699;}"},"ui":[
            {"type":"Text","id":"outer","text":"@caption","style":"@labelStyle"},
            {"type":"View","theme":{"caption":"Inner"},"ui":[
                {"type":"Text","id":"inner","text":"@caption","style":"@labelStyle"}]},
            {"type":"Text","id":"translated","text":"@greeting"}]})");
        page->show();
        QCOMPARE(page->findChild<BaseLabel*>("outer")->text(), QStringLiteral("Outer"));
        QVERIFY(
            page->findChild<BaseLabel*>("outer")->styleSheet().contains("#outer{color:#336699;}"));
        QCOMPARE(page->findChild<BaseLabel*>("inner")->text(), QStringLiteral("Inner"));
        // Not merged: the inner map has no labelStyle.
        QCOMPARE(page->findChild<BaseLabel*>("inner")->styleSheet(), QStringLiteral("labelStyle"));
        QCOMPARE(page->findChild<BaseLabel*>("translated")->text(), QStringLiteral("Hello there"));
    }
    darkTheme = false;
}

void TestInflater::clickAndChangeWithEngine()
{
    QJSEngine engine;
    engine.evaluate(R"(
        var log = [];
        function onClick(view) { log.push("click:" + view.objectName); }
        function onChange(view) { log.push("change:" + view.objectName); }
    )");
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Button","id":"button","click":"onClick"},
        {"type":"Input","id":"plain","change":"onChange"},
        {"type":"Input1","id":"line","change":"onChange"},
        {"type":"RichInput","id":"rich","change":"onChange"}]})",
                               &engine);
    page->findChild<BaseButton*>("button")->click();
    page->findChild<BasePlainInput*>("plain")->setPlainText("x");
    page->findChild<BaseLineInput*>("line")->setText("y");
    page->findChild<BaseInput*>("rich")->setPlainText("z");
    QCOMPARE(engine.evaluate("log.join(',')").toString(),
             QStringLiteral("click:button,change:plain,change:line,change:rich"));

    // Without an engine "click" and "change" bind nothing.
    const auto plain = inflated(R"({"type":"Button","id":"b","click":"onClick"})");
    QVERIFY(!plain->findChild<JSFunction*>());
}

void TestInflater::clickNamedLaterDoesNothing()
{
    QJSEngine engine;
    QTest::ignoreMessage(QtWarningMsg, "script handler later is not a function");
    const auto page = inflated(R"({"type":"Button","id":"b","click":"later"})", &engine);
    engine.evaluate("var calls = 0; function later() { calls++; }");
    page->findChild<BaseButton*>("b")->click();
    QCOMPARE(engine.evaluate("calls").toInt(), 0);
}

void TestInflater::copyAction()
{
    const auto page = inflated(R"({"type":"VLayout","ui":[
        {"type":"Input1","id":"source","text":"copy me"},
        {"type":"Button","id":"copyButton","copy":"source"}]})");
    QApplication::clipboard()->clear();
    page->findChild<BaseButton*>("copyButton")->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("copy me"));
}

void TestInflater::inflateLayoutFromFile()
{
    const QString path = QDir::temp().filePath("brimlet-layout-test.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"type":"VLayout","ui":[{"type":"Text","id":"fromFile","text":"file"}]})");
    file.close();
    BaseWidget page;
    inflateLayout(path, &page);
    QCOMPARE(page.findChild<BaseLabel*>("fromFile")->text(), QStringLiteral("file"));
    // The page was fitted to what it holds.
    QCOMPARE(page.size(), page.sizeHint());
    QFile::remove(path);

    // A popup's layout goes into its main view.
    PopupView popup;
    inflateLayout(R"({"type":"VLayout","ui":[{"type":"Text","id":"inPopup"}]})", &popup);
    QCOMPARE(popup.findChild<BaseLabel*>("inPopup")->parentWidget(), popup.mainView());
}

void TestInflater::failures()
{
    // Not JSON, or a missing file: one empty plain view.
    BaseWidget page;
    inflateLayout(QStringLiteral("{ not json"), &page);
    const QList<QWidget*> made = page.findChildren<QWidget*>();
    QCOMPARE(made.size(), 1);
    QCOMPARE(QString(made.first()->metaObject()->className()), QStringLiteral("BaseWidget"));

    // No parent, unknown types, a "ui" that is no list, a reference to
    // nothing: built as far as it goes, and the inflater says nothing.
    testsupport::CapturedMessages messages;
    inflateNode(nullptr, parsed(R"({"type":"Text"})"), nullptr, nullptr, nullptr);
    const auto odd = inflated(R"({"type":"VLayout","ui":[
        {"type":"Gizmo"},{"type":"Gizmo"},{"type":"View","ui":{"type":"Text"}},
        {"type":"Text","style":"@missingStyle"},{"type":"Text","style":"@missingStyle"}]})");
    QCOMPARE(odd->layout()->count(), 5);
    QCOMPARE(messages.lines(), QStringList());
}

void TestInflater::damagedLayouts_data()
{
    QTest::addColumn<QByteArray>("layout");
    const QList<QByteArray> values = {
        "null",       "true",         "[]",    "[1,2,3,4,5]", R"({"a":[1]})",      "-1",
        "2147483648", "-99999999999", "1e308", "\"\"",        "\"99999999999px\"", "\"-5pt\"",
        "\"@\"",      "\"@string:\"", "0.5"};
    // Each attribute on the types that read it, and on a label and a row.
    const QList<QPair<QByteArray, QList<QByteArray>>> keys = {
        {"text", {"Button", "RichText", "LoadingText", "Input1", "ShortcutView"}},
        {"hint", {"Input1", "Input"}},
        {"format", {"Input1"}},
        {"maxLength", {"Input1"}},
        {"icon", {"Button"}},
        {"iconSize", {"Button"}},
        {"checked", {"Button", "CheckBox"}},
        {"checkable", {"Button"}},
        {"click", {"Button"}},
        {"change", {"Input1", "RichInput"}},
        {"copy", {"Button"}},
        {"selected", {"RichText", "PlainText"}},
        {"textAlign", {"RichText"}},
        {"align", {"RichText", "View"}},
        {"size", {"LoadingView", "Action", "Space", "Stretch"}},
        {"textStyle", {"LoadingText"}},
        {"imageHeight", {"LoadingText"}},
        {"edit", {"ComboView"}},
        {"min", {"Slide"}},
        {"max", {"Slide"}},
        {"vertical", {"Slide"}},
        {"scale", {"Image"}},
        {"src", {"Image"}},
        {"autoSave", {"Image"}},
        {"canSave", {"Image"}},
        {"action", {"Action"}},
        {"height", {"Space", "Stretch", "FLayout"}},
        {"width", {"FLayout"}},
        {"tip", {}},
        {"name", {}},
        {"id", {}},
        {"style", {"VLayout"}},
        {"focus", {}},
        {"spacing", {"VLayout"}},
        {"margin", {"View"}},
        {"margin-left", {}},
        {"padding", {}},
        {"paddingStart", {}},
        {"ui", {"StackedView", "ScrollView"}},
        {"gravity", {}},
        {"stretch", {}},
        {"minWidth", {}},
        {"maxHeight", {}},
        {"weight", {}},
        {"matchWidth", {"FLayout"}},
        {"hide", {}},
        {"theme", {}},
        {"type", {}},
    };
    for (const auto& key : keys) {
        QByteArray nodes;
        for (const QByteArray& type : key.second + QList<QByteArray>{"Text", "HLayout"}) {
            for (const QByteArray& value : values) {
                if (!nodes.isEmpty())
                    nodes += ',';
                nodes += R"({"type":")" + type + R"(",")" + key.first + "\":" + value + "}";
            }
        }
        QTest::newRow(key.first) << QByteArray(R"({"type":"VLayout","ui":[)" + nodes + "]}");
    }
    QTest::newRow("root is a list") << QByteArray("[1,2]");
    QTest::newRow("root is text") << QByteArray("\"VLayout\"");
    QTest::newRow("children of text") << QByteArray(R"({"type":"VLayout","ui":["a",1,null,[]]})");
}

// Wrong types for every attribute on every kind of node: nothing crashes,
// and every node still gives a view or nothing.
void TestInflater::damagedLayouts()
{
    QFETCH(QByteArray, layout);
    QJSEngine engine;
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    {
        BaseWidget page;
        page.resize(400, 300);
        inflateNode(&engine, parsed(layout), &page, nullptr, nullptr);
        if (page.layout())
            page.layout()->activate();
        // Sizes stay within what a layout can add up.
        QVERIFY(!page.layout() || page.sizeHint().isValid());
    }
    qInstallMessageHandler(previous);
}

void TestInflater::deepNesting()
{
    // 10,000 levels are refused by the document parser: one plain view.
    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += R"({"type":"View","ui":[)";
    deep += "{}";
    for (int i = 0; i < 10000; ++i)
        deep += "]}";
    const auto refused = inflated(deep);
    QCOMPARE(refused->findChildren<QWidget*>().size(), 1);

    // As deep as a document may go: built level by level.
    QByteArray nested;
    const int levels = 250;
    for (int i = 0; i < levels; ++i)
        nested += R"({"type":"View","ui":[)";
    nested += R"({"type":"Text","id":"bottom"})";
    for (int i = 0; i < levels; ++i)
        nested += "]}";
    const auto page = inflated(nested);
    QVERIFY(page->findChild<BaseLabel*>("bottom"));
    QCOMPARE(page->findChildren<BaseWidget*>().size(), levels);
}

// Random layout trees, seeded and bounded in time: no crash under the
// sanitizers, every tree builds.
void TestInflater::randomTrees()
{
    QRandomGenerator random(0xB1E7);
    const QList<QByteArray> types = {
        "HLayout", "VLayout", "GLayout",  "FLayout",  "ALayout",     "Button",     "Input",
        "Input1",  "Text",    "RichText", "CheckBox", "StackedView", "ScrollView", "Space",
        "Stretch", "View",    "Image",    "Action",   "Slide",       "Divider",    "Nope"};
    const QList<QByteArray> keys = {"text",    "width",  "height", "margin",  "padding", "align",
                                    "gravity", "weight", "hide",   "spacing", "style",   "id"};
    const QList<QByteArray> values = {"1",       "\"12px\"", "\"center\"",         "[1,2,3,4]",
                                      "\"end\"", "null",     "\"#id{color:red}\"", "-3",
                                      "\"x\""};
    std::function<QByteArray(int)> node = [&](int depth) {
        QByteArray n = R"({"type":")" + types[int(random.bounded(types.size()))] + '"';
        for (int k = int(random.bounded(4)); k > 0; --k)
            n += ",\"" + keys[int(random.bounded(keys.size()))] +
                 "\":" + values[int(random.bounded(values.size()))];
        if (depth < 5 && random.bounded(3) > 0) {
            n += R"(,"ui":[)";
            for (int c = int(random.bounded(4)); c > 0; --c)
                n += node(depth + 1) + (c > 1 ? "," : "");
            n += ']';
        }
        return n + '}';
    };
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const testsupport::OwnTime clock;
    int trees = 0;
    while (clock.elapsed() < 1500) {
        const auto page = inflated(node(0));
        page->resize(300, 200);
        page->layout() ? page->layout()->activate() : false;
        ++trees;
    }
    qInstallMessageHandler(previous);
    QVERIFY(trees > 10);
}

BRIMLET_TEST_MAIN(TestInflater)
#include "tst_inflater.moc"
