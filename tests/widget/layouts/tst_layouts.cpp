// The row, column, grid, flow and frame layouts: their script interface, the
// margin rules every margin setter follows, emptying and looking into a
// layout, and the placement of the flow and frame layouts, checked both on
// the pure placement functions and on real layouts so the two cannot drift.

#include "support/ownmethods.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"

#include "widget/layouts/flowlayout.h"
#include "widget/layouts/framelayout.h"
#include "widget/layouts/gridlayout.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpacerItem>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(QMargins)

namespace {

// Slots below as "result signature"; every one is a public slot.
const QStringList findSlots = {
    QStringLiteral("QList<QObject*> findSubViews(QString,Qt::FindChildOptions)"),
    QStringLiteral("QList<QObject*> findSubViews(QString)"),
    QStringLiteral("QList<QObject*> findSubViews()"),
    QStringLiteral("QObject* findSubView(QString,Qt::FindChildOptions)"),
    QStringLiteral("QObject* findSubView(QString)"),
    QStringLiteral("QObject* findSubView()"),
};

const QStringList marginSlots = {
    QStringLiteral("void setMargins(QString)"),
    QStringLiteral("void setMargins(int,AutoType)"),
    QStringLiteral("void setMargins(int)"),
    QStringLiteral("void setMargins(QString,QString,QString,QString)"),
    QStringLiteral("void setMargins(int,int,int,int)"),
};

QStringList boxSlots()
{
    return QStringList{
               QStringLiteral("void addWidget(QWidget*,int,Qt::Alignment)"),
               QStringLiteral("void addWidget(QWidget*,int)"),
               QStringLiteral("void addWidget(QWidget*)"),
               QStringLiteral("void addView(QWidget*,int,Qt::Alignment)"),
               QStringLiteral("void addView(QWidget*,int)"),
               QStringLiteral("void addView(QWidget*)"),
               QStringLiteral("void addLayout(QLayout*,int)"),
               QStringLiteral("void addLayout(QLayout*)"),
               QStringLiteral("void addSpacing(int)"),
               QStringLiteral("void addStretch(int)"),
               QStringLiteral("void addStretch()"),
               QStringLiteral("void insertSpacing(int,int)"),
               QStringLiteral("void insertStretch(int,int)"),
               QStringLiteral("void insertStretch(int)"),
               QStringLiteral("void insertWidget(int,QWidget*,int)"),
               QStringLiteral("void insertWidget(int,QWidget*)"),
               QStringLiteral("void insertLayout(int,QLayout*,int)"),
               QStringLiteral("void insertLayout(int,QLayout*)"),
               QStringLiteral("void removeItem(QObject*)"),
               QStringLiteral("int count()"),
               QStringLiteral("QObject* childAt(int)"),
               QStringLiteral("int spacing()"),
               QStringLiteral("int margin()"),
               QStringLiteral("void setSpacing(int)"),
           } +
           marginSlots + findSlots;
}

QStringList gridSlots()
{
    return QStringList{
               QStringLiteral("void setHorizontalSpacing(int)"),
               QStringLiteral("void setVerticalSpacing(int)"),
               QStringLiteral("void setRowStretch(int,int)"),
               QStringLiteral("void setColumnStretch(int,int)"),
               QStringLiteral("int rowStretch(int)"),
               QStringLiteral("int columnStretch(int)"),
               QStringLiteral("void setColumnMinimumWidth(int,int)"),
               QStringLiteral("int rowMinimumHeight(int)"),
               QStringLiteral("int columnMinimumWidth(int)"),
               QStringLiteral("int columnCount()"),
               QStringLiteral("int rowCount()"),
               QStringLiteral("QRect cellRect(int,int)"),
               QStringLiteral("void addWidget(QWidget*)"),
               QStringLiteral("void addWidget(QWidget*,int,int,Qt::Alignment)"),
               QStringLiteral("void addWidget(QWidget*,int,int)"),
               QStringLiteral("void addWidget(QWidget*,int,int,int,int,Qt::Alignment)"),
               QStringLiteral("void addWidget(QWidget*,int,int,int,int)"),
               QStringLiteral("void addLayout(QLayout*,int,int,Qt::Alignment)"),
               QStringLiteral("void addLayout(QLayout*,int,int)"),
               QStringLiteral("void addLayout(QLayout*,int,int,int,int,Qt::Alignment)"),
               QStringLiteral("void addLayout(QLayout*,int,int,int,int)"),
               QStringLiteral("void setOriginCorner(int)"),
               QStringLiteral("Qt::Corner originCorner()"),
               QStringLiteral("QLayoutItem* itemAt(int)"),
               QStringLiteral("QLayoutItem* itemAtPosition(int,int)"),
               QStringLiteral("QLayoutItem* takeAt(int)"),
               QStringLiteral("int count()"),
               QStringLiteral("void addItem(QLayoutItem*,int,int,int,int,Qt::Alignment)"),
               QStringLiteral("void addItem(QLayoutItem*,int,int,int,int)"),
               QStringLiteral("void addItem(QLayoutItem*,int,int,int)"),
               QStringLiteral("void addItem(QLayoutItem*,int,int)"),
               QStringLiteral("void setDefaultPositioning(int,int)"),
               QStringLiteral("void getItemPosition(int,int*,int*,int*,int*)"),
               QStringLiteral("int spacing()"),
               QStringLiteral("int margin()"),
               QStringLiteral("void setSpacing(int)"),
           } +
           marginSlots;
}

QStringList flowSlots()
{
    return QStringList{
               QStringLiteral("void setSpacing(int)"),
               QStringLiteral("void setSpacing(int,int)"),
               QStringLiteral("int horizontalSpacing()"),
               QStringLiteral("int verticalSpacing()"),
               QStringLiteral("void addWidget(QWidget*)"),
               QStringLiteral("void addView(QWidget*)"),
               QStringLiteral("void addLayout(QLayout*)"),
               QStringLiteral("void removeAllWidget(bool)"),
               QStringLiteral("bool hasHeightForWidth()"),
               QStringLiteral("int heightForWidth(int)"),
               QStringLiteral("int count()"),
           } +
           findSlots +
           QStringList{QStringLiteral("int spacing()"), QStringLiteral("int margin()")} +
           marginSlots;
}

QStringList frameSlots()
{
    return findSlots + QStringList{
                           QStringLiteral("void addWidget(QWidget*,Qt::Alignment,bool,bool)"),
                           QStringLiteral("void addWidget(QWidget*,Qt::Alignment,bool)"),
                           QStringLiteral("void addWidget(QWidget*,Qt::Alignment)"),
                           QStringLiteral("void addWidget(QWidget*)"),
                           QStringLiteral("void addLayout(QLayout*,Qt::Alignment,bool,bool)"),
                           QStringLiteral("void addLayout(QLayout*,Qt::Alignment,bool)"),
                           QStringLiteral("void addLayout(QLayout*,Qt::Alignment)"),
                           QStringLiteral("void addLayout(QLayout*)"),
                           QStringLiteral("QSize sizeHint()"),
                           QStringLiteral("QSize minimumSize()"),
                           QStringLiteral("QSize maximumSize()"),
                           QStringLiteral("int count()"),
                           QStringLiteral("QLayoutItem* itemAt(int)"),
                           QStringLiteral("QLayoutItem* takeAt(int)"),
                           QStringLiteral("void setGeometry(QRect)"),
                           QStringLiteral("void removeAllWidget(bool)"),
                           QStringLiteral("void setFixedSize(AutoSize,AutoSize)"),
                           QStringLiteral("void setFixedHeight(AutoSize)"),
                           QStringLiteral("void setFixedWidth(AutoSize)"),
                           QStringLiteral("void removeItem(QObject*)"),
                           QStringLiteral("QObject* childAt(int)"),
                           QStringLiteral("int spacing()"),
                           QStringLiteral("int margin()"),
                           QStringLiteral("void setSpacing(int)"),
                           QStringLiteral("void setMargins(QString)"),
                           QStringLiteral("void setMargins(int)"),
                           QStringLiteral("void setMargins(QString,QString,QString,QString)"),
                           QStringLiteral("void setMargins(int,int,int,int)"),
                       };
}

// A widget whose size hint is whatever the test says.
class HintWidget final : public QWidget
{
public:
    HintWidget(QWidget* parent, QSize hint) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// A spacer that counts how often a layout sets its geometry.
class CountingItem final : public QSpacerItem
{
public:
    CountingItem(int w, int h) : QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed) {}
    void setGeometry(const QRect& r) override
    {
        ++calls;
        QSpacerItem::setGeometry(r);
    }
    int calls = 0;
};

// Counts the move and resize events of the widgets it watches.
class MoveCounter final : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            ++events;
        return false;
    }
    int events = 0;
};

// Answers fixed layout spacings, so a test can see whose style was asked.
class SpacingStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing || metric == PM_LayoutVerticalSpacing)
            return -1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType,
                      Qt::Orientation orientation, const QStyleOption*,
                      const QWidget*) const override
    {
        return orientation == Qt::Horizontal ? 7 : 9;
    }
};

QLayout* newLayout(const QMetaObject& meta, QWidget* parent)
{
    return qobject_cast<QLayout*>(meta.newInstance(Q_ARG(QWidget*, parent)));
}

void deleteDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptInterface_data();
    void scriptInterface();
    void defaults();

    void marginRules_data();
    void marginRules();

    void childAtAndRemoveItem_data();
    void childAtAndRemoveItem();
    void clearContent_data();
    void clearContent();
    void nullArgumentsIgnored();
    void boxAndGridSlots();

    void flowPlacement_data();
    void flowPlacement();
    void flowSizes();
    void flowConstructors_data();
    void flowConstructors();
    void flowSpacingSources();
    void removeAllWidget_data();
    void removeAllWidget();

    void framePlacement_data();
    void framePlacement();
    void frameFixedSize();
    void frameSecondPassMovesNothing();
};

void TestLayouts::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<const QMetaObject*>("base");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("ctors");

    const QStringList deleteSlots = {
        QStringLiteral("void deleteViews(QLayout*)"),
        QStringLiteral("void deleteViews()"),
        QStringLiteral("void clearContent(QLayout*)"),
        QStringLiteral("void clearContent()"),
    };
    QTest::newRow("_HLayout") << &_HLayout::staticMetaObject << &QHBoxLayout::staticMetaObject
                              << boxSlots() << QStringList{"_HLayout(QWidget*)", "_HLayout()"};
    QTest::newRow("_VLayout") << &_VLayout::staticMetaObject << &QVBoxLayout::staticMetaObject
                              << boxSlots() << QStringList{"_VLayout(QWidget*)", "_VLayout()"};
    QTest::newRow("HLayout") << &HLayout::staticMetaObject << &_HLayout::staticMetaObject
                             << deleteSlots << QStringList{"HLayout(QWidget*)", "HLayout()"};
    QTest::newRow("VLayout") << &VLayout::staticMetaObject << &_VLayout::staticMetaObject
                             << deleteSlots << QStringList{"VLayout(QWidget*)", "VLayout()"};
    QTest::newRow("GridLayout") << &GridLayout::staticMetaObject << &QGridLayout::staticMetaObject
                                << gridSlots()
                                << QStringList{"GridLayout(QWidget*)", "GridLayout()"};
    QTest::newRow("FlowLayout") << &FlowLayout::staticMetaObject << &QLayout::staticMetaObject
                                << flowSlots()
                                << QStringList{"FlowLayout(QWidget*,int,int,int)",
                                               "FlowLayout(QWidget*,int,int)",
                                               "FlowLayout(QWidget*,int)", "FlowLayout(QWidget*)",
                                               "FlowLayout(QWidget*,QString,QString,QString)"};
    QTest::newRow("FrameLayout") << &FrameLayout::staticMetaObject << &QLayout::staticMetaObject
                                 << frameSlots() << QStringList{"FrameLayout(QWidget*)"};
}

void TestLayouts::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(const QMetaObject*, base);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, ctors);

    for (QString& method : methods)
        method.prepend(QStringLiteral("public slot "));
    QCOMPARE(meta->superClass(), base);
    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), ctors);
    QCOMPARE(meta->propertyOffset(), meta->propertyCount());

    // Every invokable constructor builds a layout of its own class.
    for (int i = 0; i < meta->constructorCount(); ++i) {
        QWidget host;
        const QMetaMethod ctor = meta->constructor(i);
        QObject* made = nullptr;
        const QList<QByteArray> types = ctor.parameterTypes();
        if (types.isEmpty())
            made = meta->newInstance();
        else if (types.size() == 1)
            made = meta->newInstance(Q_ARG(QWidget*, &host));
        else if (types.size() == 2)
            made = meta->newInstance(Q_ARG(QWidget*, &host), Q_ARG(int, 1));
        else if (types.size() == 3)
            made = meta->newInstance(Q_ARG(QWidget*, &host), Q_ARG(int, 1), Q_ARG(int, 1));
        else if (types.at(1) == "int")
            made = meta->newInstance(Q_ARG(QWidget*, &host), Q_ARG(int, 1), Q_ARG(int, 1),
                                     Q_ARG(int, 1));
        else
            made = meta->newInstance(Q_ARG(QWidget*, &host), Q_ARG(QString, "1px"),
                                     Q_ARG(QString, "1px"), Q_ARG(QString, "1px"));
        QVERIFY2(made, ctor.methodSignature().constData());
        QCOMPARE(made->metaObject(), meta);
        if (!types.isEmpty())
            QCOMPARE(static_cast<QObject*>(host.layout()), made);
        else
            delete made;
    }

    // Scripts pass views and layouts by pointer type name.
    QVERIFY(QMetaType::type("QWidget*") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QLayout*") != QMetaType::UnknownType);
}

void TestLayouts::defaults()
{
    testsupport::ScopedDpi dpi(144);
    for (const QMetaObject* meta :
         {&HLayout::staticMetaObject, &VLayout::staticMetaObject, &GridLayout::staticMetaObject}) {
        QWidget host;
        QLayout* layout = newLayout(*meta, &host);
        QVERIFY(layout);
        // 8 px whatever the DPI; no margins at all.
        QCOMPARE(layout->property("spacing").toInt(), 8);
        QCOMPARE(layout->contentsMargins(), QMargins());
        int margin = -1;
        QVERIFY(QMetaObject::invokeMethod(layout, "margin", Q_RETURN_ARG(int, margin)));
        QCOMPARE(margin, 0);
        QCOMPARE(layout->objectName(), QString::fromLatin1(meta->className()));
    }

    // The two-level box classes keep Qt's defaults in the lower level.
    QWidget plainHost;
    QHBoxLayout plain(&plainHost);
    QWidget host;
    _HLayout bare(&host);
    QCOMPARE(bare.spacing(), plain.spacing());
    QCOMPARE(bare.contentsMargins(), plain.contentsMargins());
    QVERIFY(bare.objectName().isEmpty());

    QWidget frameHost;
    FrameLayout frame(&frameHost);
    QCOMPARE(frame.sizeConstraint(), QLayout::SetMaximumSize);
    QCOMPARE(frame.contentsMargins(), plain.contentsMargins());
}

void TestLayouts::marginRules_data()
{
    // One table: each setter form with its values at three DPIs, and the px
    // margins it must hand to Qt. Negative values reach Qt as Qt's default.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QMargins>("expected");

    const auto all = [](int m) { return QMargins(m, m, m, m); };
    const auto row = [](const char* form, const QVariantList& args, double dpi,
                        const QMargins& expected) {
        QTest::addRow("%s %s @%g", form,
                      qPrintable(QVariant(args).toStringList().join(QLatin1Char(','))), dpi)
            << QString::fromLatin1(form) << args << dpi << expected;
    };

    // setMargins(int margin): pt, only values above 0 scaled.
    row("int", {8}, 72, all(8));
    row("int", {8}, 96, all(10));
    row("int", {8}, 144, all(16));
    row("int", {1}, 96, all(1));
    row("int", {0}, 144, all(0));
    row("int", {-1}, 144, all(-1));
    // setMargins(int margin, AutoType type)
    row("unit", {6, int(px)}, 144, all(6));
    row("unit", {-3, int(px)}, 96, all(-3));
    row("unit", {10, int(pt)}, 72, all(10));
    row("unit", {10, int(pt)}, 96, all(13));
    row("unit", {10, int(pt)}, 144, all(20));
    row("unit", {-1, int(pt)}, 144, all(-1));
    // setMargins(QString margin)
    row("text", {"12px"}, 144, all(12));
    row("text", {"10"}, 96, all(13));
    row("text", {"10pt"}, 144, all(20));
    row("text", {"8"}, 72, all(8));
    row("text", {"abc"}, 96, all(0));
    row("text", {"-2"}, 144, all(-2));
    row("text", {"7.9px"}, 96, all(7));
    // setMargins(QString left, top, right, bottom)
    row("textSides", {"1px", "2px", "3px", "4px"}, 144, QMargins(1, 2, 3, 4));
    row("textSides", {"8", "0", "-1", "8px"}, 144, QMargins(16, 0, -1, 8));
    row("textSides", {"8", "8pt", "x", "9"}, 96, QMargins(10, 10, 0, 12));
    // setMargins(int left, top, right, bottom): every value scaled, 0 and
    // negative ones too.
    row("sides", {1, 2, 3, 4}, 72, QMargins(1, 2, 3, 4));
    row("sides", {1, 2, 3, 4}, 96, QMargins(1, 2, 4, 5));
    row("sides", {1, 2, 3, 4}, 144, QMargins(2, 4, 6, 8));
    row("sides", {-1, -1, -1, -1}, 96, all(-1));
    row("sides", {-1, -1, -1, -1}, 144, all(-2));
    row("sides", {0, -3, 0, 9}, 144, QMargins(0, -6, 0, 18));
    // FrameLayout's setMargins(int): scaled whatever the sign.
    row("frameInt", {0}, 96, all(0));
    row("frameInt", {-1}, 72, all(-1));
    row("frameInt", {-1}, 96, all(-1));
    row("frameInt", {-1}, 144, all(-2));
    row("frameInt", {8}, 96, all(10));
}

void TestLayouts::marginRules()
{
    QFETCH(QString, form);
    QFETCH(QVariantList, args);
    QFETCH(double, dpi);
    QFETCH(QMargins, expected);
    testsupport::ScopedDpi scoped(dpi);

    // The rules themselves, exactly (Qt hides negative margins behind its
    // default, so -1 and -2 cannot be told apart on a layout).
    QMargins ruled;
    if (form == QLatin1String("int")) {
        const int m = layoutMargin(args.at(0).toInt(), pt);
        ruled = QMargins(m, m, m, m);
    } else if (form == QLatin1String("unit")) {
        const int m = layoutMargin(args.at(0).toInt(), AutoType(args.at(1).toInt()));
        ruled = QMargins(m, m, m, m);
    } else if (form == QLatin1String("text")) {
        const int m = layoutMargin(args.at(0).toString());
        ruled = QMargins(m, m, m, m);
    } else if (form == QLatin1String("textSides")) {
        ruled = QMargins(layoutMargin(args.at(0).toString()), layoutMargin(args.at(1).toString()),
                         layoutMargin(args.at(2).toString()), layoutMargin(args.at(3).toString()));
    } else {
        ruled = QMargins(scaledLayoutMargin(args.at(0).toInt()),
                         scaledLayoutMargin(args.value(1, args.at(0)).toInt()),
                         scaledLayoutMargin(args.value(2, args.at(0)).toInt()),
                         scaledLayoutMargin(args.value(3, args.at(0)).toInt()));
    }
    QCOMPARE(ruled, expected);

    // The same call through each layout's script interface.
    QList<const QMetaObject*> classes;
    if (form == QLatin1String("frameInt"))
        classes = {&FrameLayout::staticMetaObject};
    else if (form == QLatin1String("int") || form == QLatin1String("unit"))
        classes = {&HLayout::staticMetaObject, &VLayout::staticMetaObject,
                   &GridLayout::staticMetaObject, &FlowLayout::staticMetaObject};
    else
        classes = {&HLayout::staticMetaObject, &VLayout::staticMetaObject,
                   &GridLayout::staticMetaObject, &FlowLayout::staticMetaObject,
                   &FrameLayout::staticMetaObject};

    for (const QMetaObject* meta : classes) {
        QWidget host;
        QLayout* layout = newLayout(*meta, &host);
        QVERIFY(layout);
        bool called = false;
        if (form == QLatin1String("int") || form == QLatin1String("frameInt")) {
            called =
                QMetaObject::invokeMethod(layout, "setMargins", Q_ARG(int, args.at(0).toInt()));
        } else if (form == QLatin1String("unit")) {
            called = QMetaObject::invokeMethod(layout, "setMargins", Q_ARG(int, args.at(0).toInt()),
                                               Q_ARG(AutoType, AutoType(args.at(1).toInt())));
        } else if (form == QLatin1String("text")) {
            called = QMetaObject::invokeMethod(layout, "setMargins",
                                               Q_ARG(QString, args.at(0).toString()));
        } else if (form == QLatin1String("textSides")) {
            called = QMetaObject::invokeMethod(
                layout, "setMargins", Q_ARG(QString, args.at(0).toString()),
                Q_ARG(QString, args.at(1).toString()), Q_ARG(QString, args.at(2).toString()),
                Q_ARG(QString, args.at(3).toString()));
        } else {
            called = QMetaObject::invokeMethod(layout, "setMargins", Q_ARG(int, args.at(0).toInt()),
                                               Q_ARG(int, args.at(1).toInt()),
                                               Q_ARG(int, args.at(2).toInt()),
                                               Q_ARG(int, args.at(3).toInt()));
        }
        QVERIFY2(called, meta->className());

        QWidget referenceHost;
        QHBoxLayout reference(&referenceHost);
        reference.setContentsMargins(expected);
        QCOMPARE(layout->contentsMargins(), reference.contentsMargins());
        int margin = 0;
        QVERIFY(QMetaObject::invokeMethod(layout, "margin", Q_RETURN_ARG(int, margin)));
        QCOMPARE(margin, reference.contentsMargins().left());
    }
}

void TestLayouts::childAtAndRemoveItem_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::newRow("HLayout") << &HLayout::staticMetaObject;
    QTest::newRow("VLayout") << &VLayout::staticMetaObject;
    QTest::newRow("FrameLayout") << &FrameLayout::staticMetaObject;
}

void TestLayouts::childAtAndRemoveItem()
{
    QFETCH(const QMetaObject*, meta);
    QWidget host;
    QLayout* layout = newLayout(*meta, &host);
    QVERIFY(layout);

    auto* view = new QLabel(&host);
    QVERIFY(QMetaObject::invokeMethod(layout, "addWidget", Q_ARG(QWidget*, view)));
    auto* sub = new VLayout;
    QVERIFY(QMetaObject::invokeMethod(layout, "addLayout", Q_ARG(QLayout*, sub)));
    layout->addItem(new QSpacerItem(10, 10));
    QCOMPARE(layout->count(), 3);

    const auto childAt = [layout](int index) {
        QObject* child = reinterpret_cast<QObject*>(0x1);
        if (!QMetaObject::invokeMethod(layout, "childAt", Q_RETURN_ARG(QObject*, child),
                                       Q_ARG(int, index)))
            return reinterpret_cast<QObject*>(0x2);
        return child;
    };
    QCOMPARE(childAt(0), view);
    QCOMPARE(childAt(1), sub);
    QCOMPARE(childAt(2), nullptr); // a spacer
    QCOMPARE(childAt(-1), nullptr);
    QCOMPARE(childAt(3), nullptr);
    QCOMPARE(layout->itemAt(3), nullptr);
    QCOMPARE(layout->takeAt(-1), nullptr);
    QCOMPARE(layout->takeAt(3), nullptr);

    // The sub-layout is a child object: the layout finds it by name.
    sub->setObjectName(QStringLiteral("inner"));
    QList<QObject*> found;
    QVERIFY(QMetaObject::invokeMethod(layout, "findSubViews", Q_RETURN_ARG(QList<QObject*>, found),
                                      Q_ARG(QString, QStringLiteral("inner"))));
    QCOMPARE(found, QList<QObject*>{sub});
    QObject* none = sub;
    QVERIFY(QMetaObject::invokeMethod(layout, "findSubView", Q_RETURN_ARG(QObject*, none),
                                      Q_ARG(QString, QStringLiteral("nothing"))));
    QCOMPARE(none, nullptr);

    // A view stays where it is; a sub-layout leaves, alive.
    QPointer<QLayout> alive(sub);
    QVERIFY(QMetaObject::invokeMethod(layout, "removeItem", Q_ARG(QObject*, view)));
    QCOMPARE(layout->count(), 3);
    QCOMPARE(childAt(0), view);
    QVERIFY(QMetaObject::invokeMethod(layout, "removeItem", Q_ARG(QObject*, sub)));
    QCOMPARE(layout->count(), 2);
    QVERIFY(alive);
    QCOMPARE(childAt(1), nullptr);
    QCOMPARE(layout->itemAt(1)->spacerItem() != nullptr, true);
    if (sub->parent() != layout)
        delete sub; // Qt's box layouts hand a taken sub-layout back unparented
}

void TestLayouts::clearContent_data()
{
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("onSubLayout");
    QTest::addColumn<bool>("targetSurvives");

    // An HLayout disposes of the emptied layout as well, a VLayout keeps it.
    QTest::newRow("HLayout itself") << true << false << false;
    QTest::newRow("VLayout itself") << false << false << true;
    QTest::newRow("HLayout on its sub-layout") << true << true << false;
    QTest::newRow("VLayout on its sub-layout") << false << true << true;
}

void TestLayouts::clearContent()
{
    QFETCH(bool, row);
    QFETCH(bool, onSubLayout);
    QFETCH(bool, targetSurvives);

    QWidget host;
    QLayout* outer =
        row ? static_cast<QLayout*>(new HLayout(&host)) : static_cast<QLayout*>(new VLayout(&host));
    QPointer<QPushButton> first = new QPushButton(&host);
    QPointer<QPushButton> second = new QPushButton(&host);
    auto* innerLayout = new VLayout;
    QPointer<QLabel> label = new QLabel(&host);
    innerLayout->addWidget(label);
    QPointer<QLayout> inner(innerLayout);
    QPointer<QLayout> outerAlive(outer);
    QMetaObject::invokeMethod(outer, "addWidget", Q_ARG(QWidget*, first));
    QMetaObject::invokeMethod(outer, "addWidget", Q_ARG(QWidget*, second));
    QMetaObject::invokeMethod(outer, "addLayout", Q_ARG(QLayout*, innerLayout));
    QCOMPARE(outer->count(), 3);

    if (onSubLayout)
        QVERIFY(QMetaObject::invokeMethod(outer, "clearContent", Q_ARG(QLayout*, innerLayout)));
    else
        QVERIFY(QMetaObject::invokeMethod(outer, "clearContent"));
    deleteDeferred();

    QVERIFY(!label);
    if (onSubLayout) {
        // Only the sub-layout's content went; the outer layout keeps its own.
        QVERIFY(first && second && outerAlive);
        QCOMPARE(bool(inner), targetSurvives);
        QCOMPARE(outer->count(), targetSurvives ? 3 : 2);
        if (inner)
            QCOMPARE(inner->count(), 0);
    } else {
        QVERIFY(!first && !second && !inner);
        QCOMPARE(bool(outerAlive), targetSurvives);
        if (outerAlive)
            QCOMPARE(outer->count(), 0);
        QCOMPARE(host.layout() == nullptr, !targetSurvives);
    }
}

void TestLayouts::nullArgumentsIgnored()
{
    // Scripts can pass null views and layouts; nothing is added, nothing
    // crashes. A layout cannot be added to itself either.
    struct Call
    {
        const QMetaObject* meta;
        std::function<bool(QLayout*)> call;
    };
    QWidget* noView = nullptr;
    QLayout* noLayout = nullptr;
    const QList<Call> calls = {
        {&HLayout::staticMetaObject,
         [&](QLayout* l) {
             return QMetaObject::invokeMethod(l, "addWidget", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addView", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, noLayout)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, l)) &&
                    QMetaObject::invokeMethod(l, "insertWidget", Q_ARG(int, 0),
                                              Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "insertLayout", Q_ARG(int, 0),
                                              Q_ARG(QLayout*, noLayout)) &&
                    QMetaObject::invokeMethod(l, "removeItem", Q_ARG(QObject*, nullptr));
         }},
        {&GridLayout::staticMetaObject,
         [&](QLayout* l) {
             return QMetaObject::invokeMethod(l, "addWidget", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addWidget", Q_ARG(QWidget*, noView),
                                              Q_ARG(int, 0), Q_ARG(int, 0)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, noLayout),
                                              Q_ARG(int, 0), Q_ARG(int, 0)) &&
                    QMetaObject::invokeMethod(l, "addItem", Q_ARG(QLayoutItem*, nullptr),
                                              Q_ARG(int, 0), Q_ARG(int, 0));
         }},
        {&FlowLayout::staticMetaObject,
         [&](QLayout* l) {
             return QMetaObject::invokeMethod(l, "addWidget", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addView", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, noLayout)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, l));
         }},
        {&FrameLayout::staticMetaObject,
         [&](QLayout* l) {
             return QMetaObject::invokeMethod(l, "addWidget", Q_ARG(QWidget*, noView)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, noLayout)) &&
                    QMetaObject::invokeMethod(l, "addLayout", Q_ARG(QLayout*, l)) &&
                    QMetaObject::invokeMethod(l, "removeItem", Q_ARG(QObject*, nullptr));
         }},
    };
    for (const Call& c : calls) {
        QWidget host;
        QLayout* layout = newLayout(*c.meta, &host);
        QVERIFY2(c.call(layout), c.meta->className());
        QCOMPARE(layout->count(), 0);
        layout->setGeometry(QRect(0, 0, 100, 100));
    }
}

void TestLayouts::boxAndGridSlots()
{
    testsupport::ScopedDpi dpi(144);
    QWidget host;
    HLayout row(&host);
    auto* a = new QLabel(&host);
    auto* b = new QLabel(&host);
    auto* c = new QLabel(&host);
    // addView is addWidget under another name, alignment included.
    QVERIFY(QMetaObject::invokeMethod(&row, "addView", Q_ARG(QWidget*, a), Q_ARG(int, 0),
                                      Q_ARG(Qt::Alignment, Qt::AlignRight)));
    QVERIFY(QMetaObject::invokeMethod(&row, "addView", Q_ARG(QWidget*, b)));
    QCOMPARE(row.itemAt(0)->alignment(), Qt::Alignment(Qt::AlignRight));
    QCOMPARE(row.itemAt(1)->alignment(), Qt::Alignment());
    // Spacings are px whatever the DPI.
    QVERIFY(QMetaObject::invokeMethod(&row, "addSpacing", Q_ARG(int, 8)));
    QCOMPARE(row.itemAt(2)->sizeHint().width(), 8);
    QVERIFY(QMetaObject::invokeMethod(&row, "insertWidget", Q_ARG(int, 0), Q_ARG(QWidget*, c),
                                      Q_ARG(int, 2)));
    QCOMPARE(row.indexOf(c), 0);
    QCOMPARE(row.stretch(0), 2);

    GridLayout grid(new QWidget(&host));
    auto* item = new QSpacerItem(5, 5);
    QVERIFY(QMetaObject::invokeMethod(&grid, "addItem", Q_ARG(QLayoutItem*, item), Q_ARG(int, 2),
                                      Q_ARG(int, 3)));
    QCOMPARE(grid.itemAtPosition(2, 3), item);
    int r = -1, col = -1, rs = -1, cs = -1;
    grid.getItemPosition(0, &r, &col, &rs, &cs);
    QCOMPARE(QVector<int>({r, col, rs, cs}), QVector<int>({2, 3, 1, 1}));
    QCOMPARE(grid.itemAt(0)->alignment(), Qt::Alignment());
    // A cell outside the grid and null pointers are refused, not followed.
    QSpacerItem refused(1, 1);
    grid.addItem(&refused, -1, 0);
    QCOMPARE(grid.count(), 1);
    grid.addItem(&refused, 0, -1);
    QCOMPARE(grid.count(), 1);
    grid.getItemPosition(5, &r, nullptr, nullptr, nullptr);
    grid.getItemPosition(-1, &r, nullptr, nullptr, nullptr);
    grid.getItemPosition(0, nullptr, &col, nullptr, nullptr);
    QCOMPARE(col, 3);
    // addWidget without a cell takes the next free one.
    auto* free = new QLabel(&host);
    grid.addWidget(free);
    grid.getItemPosition(grid.indexOf(free), &r, &col, nullptr, nullptr);
    QVERIFY(grid.itemAtPosition(r, col) && grid.itemAtPosition(r, col)->widget() == free);
    QVERIFY(QPoint(r, col) != QPoint(2, 3));
    grid.setOriginCorner(7);
    QCOMPARE(grid.originCorner(), Qt::TopLeftCorner);
    grid.setOriginCorner(Qt::BottomRightCorner);
    QCOMPARE(grid.originCorner(), Qt::BottomRightCorner);
}

void TestLayouts::flowPlacement_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("hSpace");
    QTest::addColumn<int>("vSpace");
    QTest::addColumn<QVector<QSize>>("sizes");
    QTest::addColumn<QVector<QPoint>>("at");
    QTest::addColumn<int>("height");

    const QVector<QSize> three(3, QSize(40, 20));
    QTest::newRow("two fit, third wraps") << QRect(0, 0, 100, 0) << QMargins() << 10 << 10 << three
                                          << QVector<QPoint>{{0, 0}, {50, 0}, {0, 30}} << 50;
    // The second item would end on the last column, yet its end plus the
    // spacing passes the right edge: every item gets a row of its own.
    QTest::newRow("inclusive right edge") << QRect(0, 0, 90, 0) << QMargins() << 10 << 10 << three
                                          << QVector<QPoint>{{0, 0}, {0, 30}, {0, 60}} << 80;
    QTest::newRow("just wide enough") << QRect(0, 0, 91, 0) << QMargins() << 10 << 10 << three
                                      << QVector<QPoint>{{0, 0}, {50, 0}, {0, 30}} << 50;
    QTest::newRow("wider than the layout")
        << QRect(0, 0, 100, 0) << QMargins() << 10 << 10 << QVector<QSize>{{150, 20}, {30, 20}}
        << QVector<QPoint>{{0, 0}, {0, 30}} << 50;
    QTest::newRow("zero height never wraps")
        << QRect(0, 0, 60, 0) << QMargins() << 10 << 10 << QVector<QSize>(3, QSize(40, 0))
        << QVector<QPoint>{{0, 0}, {50, 0}, {100, 0}} << 0;
    QTest::newRow("tallest item sets the row") << QRect(0, 0, 100, 0) << QMargins() << 10 << 5
                                               << QVector<QSize>{{40, 10}, {40, 30}, {40, 20}}
                                               << QVector<QPoint>{{0, 0}, {50, 0}, {0, 35}} << 55;
    QTest::newRow("margins") << QRect(0, 0, 100, 0) << QMargins(5, 7, 3, 11) << 10 << 10 << three
                             << QVector<QPoint>{{5, 7}, {55, 7}, {5, 37}} << 68;
    QTest::newRow("right margin forces a wrap")
        << QRect(0, 0, 100, 0) << QMargins(0, 0, 11, 0) << 10 << 10 << three
        << QVector<QPoint>{{0, 0}, {0, 30}, {0, 60}} << 80;
    QTest::newRow("offset rectangle") << QRect(10, 20, 100, 0) << QMargins() << 4 << 6 << three
                                      << QVector<QPoint>{{10, 20}, {54, 20}, {10, 46}} << 46;
    QTest::newRow("empty") << QRect(0, 0, 100, 0) << QMargins(1, 2, 3, 4) << 10 << 10
                           << QVector<QSize>{} << QVector<QPoint>{} << 6;
}

void TestLayouts::flowPlacement()
{
    QFETCH(QRect, rect);
    QFETCH(QMargins, margins);
    QFETCH(int, hSpace);
    QFETCH(int, vSpace);
    QFETCH(QVector<QSize>, sizes);
    QFETCH(QVector<QPoint>, at);
    QFETCH(int, height);

    QVector<FlowCell> cells;
    QVector<QRect> expected;
    for (int i = 0; i < sizes.size(); ++i) {
        cells.append(FlowCell{sizes.at(i), hSpace, vSpace});
        expected.append(QRect(at.at(i), sizes.at(i)));
    }
    QVector<QRect> placed;
    QCOMPARE(::flowPlacement(rect, margins, cells, &placed), height);
    QCOMPARE(placed, expected);
    QCOMPARE(::flowPlacement(rect, margins, cells), height);

    // A real layout places its items there, and asks for that height.
    FlowLayout layout(nullptr, 0, 0, 0);
    layout.setSpacing(hSpace, vSpace);
    layout.setContentsMargins(margins);
    QList<QSpacerItem*> items;
    for (const QSize& size : sizes) {
        items << new QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed,
                                 QSizePolicy::Fixed);
        layout.addItem(items.last());
    }
    layout.setGeometry(rect);
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->geometry(), expected.at(i));
    QVERIFY(layout.hasHeightForWidth());
    QCOMPARE(layout.heightForWidth(rect.width()), height);
}

void TestLayouts::flowSizes()
{
    FlowLayout layout(nullptr, 0, 0, 0);
    // Empty: an invalid size, grown by the margins.
    QCOMPARE(layout.minimumSize(), QSize(-1, -1));
    QCOMPARE(layout.sizeHint(), QSize(-1, -1));
    layout.setContentsMargins(1, 2, 3, 4);
    QCOMPARE(layout.minimumSize(), QSize(3, 5));
    QCOMPARE(layout.heightForWidth(50), 6);
    // With items: the largest minimum size in each direction.
    layout.addItem(new QSpacerItem(40, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout.addItem(new QSpacerItem(20, 30, QSizePolicy::Fixed, QSizePolicy::Fixed));
    QCOMPARE(layout.minimumSize(), QSize(44, 36));
    QCOMPARE(layout.sizeHint(), QSize(44, 36));
    QCOMPARE(layout.expandingDirections(), Qt::Orientations());
}

void TestLayouts::flowConstructors_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("hSpacing"); // -1: the parent widget's style
    QTest::addColumn<int>("vSpacing");

    QTest::newRow("pt numbers at 96") << 96.0 << QVariantList{10, -1, -1} << 13 << -1 << -1;
    QTest::newRow("pt numbers at 144") << 144.0 << QVariantList{10, 2, 3} << 20 << 4 << 6;
    QTest::newRow("zero and negatives unchanged")
        << 144.0 << QVariantList{0, 0, -5} << 0 << 0 << -1;
    QTest::newRow("margin only") << 96.0 << QVariantList{6} << 8 << -1 << -1;
    QTest::newRow("texts") << 96.0 << QVariantList{"4px", "6", "0"} << 4 << 8 << 0;
    QTest::newRow("texts at 144") << 144.0 << QVariantList{"3", "5px", "2pt"} << 6 << 5 << 4;
}

void TestLayouts::flowConstructors()
{
    QFETCH(double, dpi);
    QFETCH(QVariantList, args);
    QFETCH(int, margin);
    QFETCH(int, hSpacing);
    QFETCH(int, vSpacing);
    testsupport::ScopedDpi scoped(dpi);

    // Built the way a script builds it: through the invokable constructors.
    QWidget host;
    const QMetaObject& meta = FlowLayout::staticMetaObject;
    QObject* made = nullptr;
    if (args.at(0).type() == QVariant::String)
        made = meta.newInstance(Q_ARG(QWidget*, &host), Q_ARG(QString, args.at(0).toString()),
                                Q_ARG(QString, args.at(1).toString()),
                                Q_ARG(QString, args.at(2).toString()));
    else if (args.size() == 1)
        made = meta.newInstance(Q_ARG(QWidget*, &host), Q_ARG(int, args.at(0).toInt()));
    else
        made = meta.newInstance(Q_ARG(QWidget*, &host), Q_ARG(int, args.at(0).toInt()),
                                Q_ARG(int, args.at(1).toInt()), Q_ARG(int, args.at(2).toInt()));
    auto* layout = qobject_cast<FlowLayout*>(made);
    QVERIFY(layout);
    QCOMPARE(host.layout(), static_cast<QLayout*>(layout));
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
    QStyle* style = host.style();
    QCOMPARE(layout->horizontalSpacing(),
             hSpacing >= 0
                 ? hSpacing
                 : style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    QCOMPARE(layout->verticalSpacing(),
             vSpacing >= 0 ? vSpacing
                           : style->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));
}

void TestLayouts::flowSpacingSources()
{
    // Two gaps at once leave Qt's own spacing alone; one sets all three.
    {
        QWidget host;
        FlowLayout layout(&host, 0, 1, 1);
        layout.QLayout::setSpacing(3);
        layout.setSpacing(5, 7);
        QCOMPARE(layout.horizontalSpacing(), 5);
        QCOMPARE(layout.verticalSpacing(), 7);
        QCOMPARE(layout.spacing(), 3);
        layout.setSpacing(4);
        QCOMPARE(layout.horizontalSpacing(), 4);
        QCOMPARE(layout.verticalSpacing(), 4);
        QCOMPARE(layout.spacing(), 4);
    }

    // Inside another layout the spacing is that layout's.
    {
        QWidget host;
        VLayout column(&host);
        column.setSpacing(11);
        auto* flow = new FlowLayout(nullptr);
        column.addLayout(flow);
        QCOMPARE(flow->horizontalSpacing(), 11);
        QCOMPARE(flow->verticalSpacing(), 11);
    }

    // When the style leaves the gap to layoutSpacing, a sub-layout item (no
    // widget of its own) asks the parent widget's style.
    {
        SpacingStyle style;
        QWidget host;
        host.setStyle(&style);
        FlowLayout flow(&host, 0);
        QCOMPARE(flow.horizontalSpacing(), -1);
        auto* sub = new QHBoxLayout;
        sub->setContentsMargins(0, 0, 0, 0);
        sub->addItem(new QSpacerItem(30, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
        flow.addLayout(sub);
        auto* spacer = new QSpacerItem(40, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        flow.addItem(spacer);
        auto* tall = new QSpacerItem(200, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        flow.addItem(tall);
        flow.setGeometry(QRect(0, 0, 150, 100));
        QCOMPARE(flow.count(), 3);
        QCOMPARE(sub->geometry(), QRect(0, 0, 30, 10));
        QCOMPARE(spacer->geometry(), QRect(37, 0, 40, 10));
        QCOMPARE(tall->geometry(), QRect(0, 19, 200, 10));
        QCOMPARE(flow.heightForWidth(150), 29);
    }

    // Without any parent the application's style answers.
    {
        FlowLayout flow(nullptr);
        QCOMPARE(flow.horizontalSpacing(), -1);
        auto* sub = new QHBoxLayout;
        sub->setContentsMargins(0, 0, 0, 0);
        sub->addItem(new QSpacerItem(30, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));
        flow.addLayout(sub);
        auto* spacer = new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        flow.addItem(spacer);
        flow.setGeometry(QRect(0, 0, 500, 100));
        const int gap = QApplication::style()->layoutSpacing(
            QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        QCOMPARE(spacer->geometry().x(), 30 + gap);
    }
}

void TestLayouts::removeAllWidget_data()
{
    QTest::addColumn<bool>("frame");
    QTest::newRow("FlowLayout") << false;
    QTest::newRow("FrameLayout") << true;
}

void TestLayouts::removeAllWidget()
{
    QFETCH(bool, frame);

    QWidget host;
    host.resize(200, 200);
    QLayout* layout = frame ? static_cast<QLayout*>(new FrameLayout(&host))
                            : static_cast<QLayout*>(new FlowLayout(&host));
    QPointer<QWidget> a = new QLabel(QStringLiteral("a"), &host);
    QPointer<QWidget> b = new QLabel(QStringLiteral("b"), &host);
    layout->addWidget(a);
    layout->addWidget(b);
    auto* sub = new QHBoxLayout;
    QVERIFY(QMetaObject::invokeMethod(layout, "addLayout", Q_ARG(QLayout*, sub)));
    QPointer<QLayout> subAlive(sub);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(a->isVisible());

    QVERIFY(QMetaObject::invokeMethod(layout, "removeAllWidget", Q_ARG(bool, true)));
    QCOMPARE(layout->count(), 0);
    // The views are hidden, not deleted; the sub-layout's item was the layout.
    deleteDeferred();
    QVERIFY(a && b);
    QVERIFY(a->isHidden() && b->isHidden());
    QVERIFY(!subAlive);
    QCOMPARE(host.layout(), layout);
}

void TestLayouts::framePlacement_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QSize>("fixed");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("matchWidth");
    QTest::addColumn<bool>("matchHeight");
    QTest::addColumn<QRect>("expected");

    const QRect box(0, 0, 200, 100);
    const QMargins ten(10, 10, 10, 10);
    const QSize item(50, 20);
    const QSize none(0, 0);
    QTest::newRow("left top") << box << ten << none << item << int(Qt::AlignLeft) << false << false
                              << QRect(10, 10, 50, 20);
    QTest::newRow("no alignment") << box << ten << none << item << 0 << false << false
                                  << QRect(10, 10, 50, 20);
    QTest::newRow("right bottom") << box << ten << none << item
                                  << int(Qt::AlignRight | Qt::AlignBottom) << false << false
                                  << QRect(140, 70, 50, 20);
    QTest::newRow("centre") << box << ten << none << item << int(Qt::AlignCenter) << false << false
                            << QRect(75, 40, 50, 20);
    QTest::newRow("right wins over centre")
        << box << ten << none << item
        << int(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter) << false
        << false << QRect(140, 70, 50, 20);
    // Matching without a fixed size takes the whole rectangle, margins not
    // taken off: the item reaches past the right and bottom margins.
    QTest::newRow("match both") << box << ten << none << item << int(Qt::AlignLeft) << true << true
                                << QRect(10, 10, 200, 100);
    QTest::newRow("match both, centred") << box << ten << none << item << int(Qt::AlignCenter)
                                         << true << true << QRect(0, 0, 200, 100);
    QTest::newRow("match width of a fixed width")
        << QRect(0, 0, 133, 100) << ten << QSize(133, 0) << item << int(Qt::AlignLeft) << true
        << false << QRect(10, 10, 113, 20);
    QTest::newRow("match height of a fixed height")
        << QRect(0, 0, 200, 90) << QMargins(0, 5, 0, 15) << QSize(0, 90) << item
        << int(Qt::AlignBottom) << false << true << QRect(0, 5, 50, 70);
    QTest::newRow("centre, unequal margins")
        << box << QMargins(20, 0, 0, 0) << none << item << int(Qt::AlignHCenter) << false << false
        << QRect(85, 0, 50, 20);
    QTest::newRow("margin correction truncates toward zero")
        << box << QMargins(0, 0, 3, 0) << none << item << int(Qt::AlignHCenter) << false << false
        << QRect(74, 0, 50, 20);
    QTest::newRow("odd width") << QRect(0, 0, 101, 100) << QMargins() << none << item
                               << int(Qt::AlignHCenter) << false << false << QRect(25, 0, 50, 20);
    QTest::newRow("vertical centre, odd height, unequal margins")
        << QRect(0, 0, 100, 101) << QMargins(0, 0, 0, 3) << none << item << int(Qt::AlignVCenter)
        << false << false << QRect(0, 39, 50, 20);
    QTest::newRow("offset rectangle")
        << QRect(30, 40, 200, 100) << ten << none << item << int(Qt::AlignRight | Qt::AlignBottom)
        << false << false << QRect(170, 110, 50, 20);
}

void TestLayouts::framePlacement()
{
    QFETCH(QRect, rect);
    QFETCH(QMargins, margins);
    QFETCH(QSize, fixed);
    QFETCH(QSize, hint);
    QFETCH(int, alignment);
    QFETCH(bool, matchWidth);
    QFETCH(bool, matchHeight);
    QFETCH(QRect, expected);
    const Qt::Alignment align(alignment);

    QCOMPARE(::framePlacement(rect, margins, fixed, hint, align, matchWidth, matchHeight),
             expected);

    // The layout places a widget and a sub-layout there, and a second item
    // does not shift the first.
    QWidget host;
    FrameLayout layout(nullptr);
    layout.setContentsMargins(margins);
    layout.setFixedSize(AutoSize(px, fixed.width()), AutoSize(px, fixed.height()));
    auto* widget = new HintWidget(&host, hint);
    layout.addWidget(widget, align, matchWidth, matchHeight);
    auto* sub = new QHBoxLayout;
    sub->setContentsMargins(0, 0, 0, 0);
    sub->addItem(
        new QSpacerItem(hint.width(), hint.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout.addLayout(sub, align, matchWidth, matchHeight);
    layout.addItem(new QSpacerItem(300, 300));
    layout.setGeometry(rect);
    QCOMPARE(widget->geometry(), expected);
    QCOMPARE(sub->geometry(), expected);
    QCOMPARE(layout.itemAt(2)->geometry(),
             QRect(rect.topLeft() + QPoint(margins.left(), margins.top()), QSize(300, 300)));
}

void TestLayouts::frameFixedSize()
{
    // Never laid out smaller than the fixed size.
    {
        QWidget host;
        FrameLayout layout(nullptr);
        auto* widget = new HintWidget(&host, QSize(50, 20));
        layout.addWidget(widget, Qt::AlignRight | Qt::AlignBottom);
        layout.setFixedSize(AutoSize(px, 300), AutoSize(px, 200));
        layout.setGeometry(QRect(0, 0, 100, 50));
        QCOMPARE(layout.geometry(), QRect(0, 0, 300, 200));
        QCOMPARE(widget->geometry(), QRect(250, 180, 50, 20));
        // Larger than the fixed size is fine.
        layout.setGeometry(QRect(5, 5, 400, 250));
        QCOMPARE(layout.geometry(), QRect(5, 5, 400, 250));
    }

    // The size answers: (0, 0) without items whatever the fixed size; with
    // items the fixed size wins in its direction, else the largest item.
    {
        QWidget host;
        FrameLayout layout(nullptr);
        layout.setFixedWidth(AutoSize(px, 120));
        QCOMPARE(layout.sizeHint(), QSize(0, 0));
        QCOMPARE(layout.minimumSize(), QSize(0, 0));
        QCOMPARE(layout.maximumSize(), QSize(0, 0));
        auto* small = new HintWidget(&host, QSize(50, 20));
        small->setMinimumSize(10, 5);
        small->setMaximumSize(60, 25);
        auto* wide = new HintWidget(&host, QSize(200, 10));
        wide->setMinimumSize(20, 8);
        wide->setMaximumSize(220, 12);
        layout.addWidget(small);
        layout.addWidget(wide);
        QCOMPARE(layout.sizeHint(), QSize(120, 20));
        QCOMPARE(layout.minimumSize(), QSize(120, 8));
        QCOMPARE(layout.maximumSize(), QSize(120, 25));
        layout.setFixedSize(AutoSize(px, 0), AutoSize(px, 0));
        QCOMPARE(layout.sizeHint(), QSize(200, 20));
        // A negative size means "not set", as for every stored size.
        layout.setFixedHeight(AutoSize(pt, -1));
        QCOMPARE(layout.sizeHint(), QSize(200, 20));
    }

    // A pt fixed size is converted at each use, on the parent's screen.
    {
        QWidget host;
        auto* layout = new FrameLayout(&host);
        layout->setContentsMargins(10, 10, 10, 10);
        auto* widget = new HintWidget(&host, QSize(50, 20));
        layout->addWidget(widget, Qt::AlignLeft, true);
        layout->setFixedWidth(AutoSize(QStringLiteral("100")));
        {
            testsupport::ScopedDpi dpi(96);
            QCOMPARE(layout->sizeHint(), QSize(133, 20));
            layout->setGeometry(QRect(0, 0, 100, 40));
            QCOMPARE(widget->geometry(), QRect(10, 10, 113, 20));
        }
        testsupport::ScopedDpi dpi(144);
        QCOMPARE(layout->sizeHint(), QSize(200, 20));
    }
}

void TestLayouts::frameSecondPassMovesNothing()
{
    // The first pass places every item, even one that already has its size
    // and belongs at (0, 0) while it sits elsewhere.
    {
        QWidget host;
        FrameLayout layout(nullptr);
        layout.setContentsMargins(0, 0, 0, 0);
        auto* widget = new HintWidget(&host, QSize(50, 20));
        widget->setGeometry(30, 30, 50, 20);
        layout.addWidget(widget);
        layout.setGeometry(QRect(0, 0, 100, 100));
        QCOMPARE(widget->geometry(), QRect(0, 0, 50, 20));
    }

    QWidget host;
    auto* layout = new FrameLayout(&host);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* corner = new HintWidget(&host, QSize(30, 20));
    auto* filled = new HintWidget(&host, QSize(10, 10));
    layout->addWidget(corner, Qt::AlignRight | Qt::AlignBottom);
    layout->addWidget(filled, Qt::AlignCenter, true, true);
    auto* counted = new CountingItem(16, 16);
    layout->addItem(counted);
    host.resize(200, 120);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();

    const QRect rect = layout->geometry();
    QCOMPARE(corner->geometry(), QRect(rect.width() - 34, rect.height() - 24, 30, 20));
    QCOMPARE(filled->geometry(), QRect(0, 0, rect.width(), rect.height()));
    QCOMPARE(counted->geometry(), QRect(4, 4, 16, 16));

    MoveCounter counter;
    corner->installEventFilter(&counter);
    filled->installEventFilter(&counter);
    counted->calls = 0;
    layout->setGeometry(rect);
    QCOMPARE(counter.events, 0);
    QCOMPARE(counted->calls, 0);

    // A moved rectangle does reach every item (the counters work).
    layout->setGeometry(rect.translated(5, 5));
    QVERIFY(counter.events > 0);
    QVERIFY(counted->calls > 0);
    QCOMPARE(corner->geometry(), QRect(rect.width() - 29, rect.height() - 19, 30, 20));
    QCOMPARE(counted->geometry(), QRect(9, 9, 16, 16));
}

BRIMLET_TEST_MAIN(TestLayouts)

#include "tst_layouts.moc"
