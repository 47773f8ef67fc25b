#include "support/ownmethods.h"
#include "support/scopeddpi.h"
#include "support/testenvironment.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/checkbox.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(Qt::MouseButton)

class TestButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptInterface_data();
    void scriptInterface();

    void releaseClicks_data();
    void releaseClicks();
    void enterClicksOnce_data();
    void enterClicksOnce();

    void iconSizeFollowsDpi_data();
    void iconSizeFollowsDpi();
    void iconFormsWithoutSize();

    void comboEditable();
    void comboEditableAgain();

    void bindCheckButton_data();
    void bindCheckButton();
};

void TestButtons::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("constructors");

    QTest::newRow("BaseButton")
        << &BaseButton::staticMetaObject
        << QStringList{
               "public slot void setIconSize(QString)",
               "public slot void setIconSize(int)",
               "public slot void setIcon(QString,QString)",
               "public slot void setIcon(QPixmap,QString)",
               "public slot void setIcon(QIcon,QString)",
               "public slot void setIcon(QIcon,int)",
               "public slot void setIcon(QIcon)",
               "public slot void setStandardIcon(int,QString)",
               "public slot void setStandardIcon(int)",
               "public slot void setIcon(QString,int)",
               "public slot void setIcon(QString)",
               "public slot bool sendCustomerEvent(CustomerEvent*)",
           }
        << QStringList{"BaseButton(QWidget*,QString)", "BaseButton(QWidget*)", "BaseButton()"};
    QTest::newRow("CheckBox") << &CheckBox::staticMetaObject << QStringList{}
                              << QStringList{"CheckBox(QWidget*)", "CheckBox()",
                                             "CheckBox(QWidget*,QString)"};
    QTest::newRow("RadioButton") << &RadioButton::staticMetaObject << QStringList{}
                                 << QStringList{"RadioButton(QWidget*)", "RadioButton()",
                                                "RadioButton(QWidget*,QString)"};
    QTest::newRow("BaseComboView")
        << &BaseComboView::staticMetaObject
        << QStringList{
               "public slot QWidget* lineInput()",
               "public slot void addItem(QString)",
               "public slot void setEditable(bool)",
           }
        << QStringList{"BaseComboView(QWidget*,bool)", "BaseComboView(QWidget*)",
                       "BaseComboView()"};
}

void TestButtons::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, constructors);

    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), constructors);
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());

    std::unique_ptr<QObject> view(meta->newInstance());
    QVERIFY(view);
    QCOMPARE(view->metaObject(), meta);
    QCOMPARE(view->objectName(), QString::fromLatin1(meta->className()));
}

void TestButtons::releaseClicks_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left inside") << Qt::LeftButton << QPoint(30, 10) << 1;
    QTest::newRow("left on the last pixel") << Qt::LeftButton << QPoint(79, 29) << 1;
    QTest::newRow("left just outside") << Qt::LeftButton << QPoint(80, 10) << 0;
    QTest::newRow("left far outside") << Qt::LeftButton << QPoint(-20, -5) << 0;
    QTest::newRow("right inside") << Qt::RightButton << QPoint(30, 10) << 0;
    QTest::newRow("middle inside") << Qt::MiddleButton << QPoint(30, 10) << 0;
}

void TestButtons::releaseClicks()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("other"), &window);
    auto* baseButton = new BaseButton(&window, QStringLiteral("press"));
    baseButton->setFixedSize(80, 30);
    layout->addWidget(other);
    layout->addWidget(baseButton);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    baseButton->setFocus();
    QTRY_VERIFY(baseButton->hasFocus());
    baseButton->setAttribute(Qt::WA_UnderMouse, true);
    QSignalSpy clicked(baseButton, &QAbstractButton::clicked);

    QTest::mousePress(baseButton, button, {}, QPoint(40, 15));
    QTest::mouseRelease(baseButton, button, {}, release);

    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(baseButton->isDown(), false);
    // A click leaves neither the focus frame nor the hover look behind.
    QCOMPARE(baseButton->hasFocus(), clicks == 0);
    QCOMPARE(baseButton->testAttribute(Qt::WA_UnderMouse), clicks == 0);
}

void TestButtons::enterClicksOnce_data()
{
    QTest::addColumn<bool>("inDialog");
    QTest::addColumn<int>("key");

    QTest::newRow("window, Return") << false << int(Qt::Key_Return);
    QTest::newRow("window, Enter") << false << int(Qt::Key_Enter);
    QTest::newRow("dialog, Return") << true << int(Qt::Key_Return);
    QTest::newRow("dialog, Enter") << true << int(Qt::Key_Enter);
}

void TestButtons::enterClicksOnce()
{
    QFETCH(bool, inDialog);
    QFETCH(int, key);

    // In a dialog every push button is auto-default, and the dialog clicks
    // its default button on an Enter that reaches it.
    std::unique_ptr<QWidget> window(inDialog ? new QDialog : new QWidget);
    auto* layout = new QHBoxLayout(window.get());
    auto* ok = new QPushButton(QStringLiteral("OK"), window.get());
    ok->setDefault(true);
    auto* baseButton = new BaseButton(window.get(), QStringLiteral("apply"));
    layout->addWidget(ok);
    layout->addWidget(baseButton);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    baseButton->setFocus();
    QTRY_VERIFY(baseButton->hasFocus());
    baseButton->setAcceptKeyPress(true);
    QSignalSpy clicked(baseButton, &QAbstractButton::clicked);
    QSignalSpy okClicked(ok, &QAbstractButton::clicked);
    QSignalSpy keyPressed(baseButton, &_BaseButton::keyPressed);

    QTest::keyClick(baseButton, Qt::Key(key));

    QCOMPARE(clicked.count(), 1);
    QCOMPARE(okClicked.count(), 0);
    QCOMPARE(keyPressed.count(), 1);

    // Other keys keep Qt's handling: Space clicks on release, once.
    QTest::keyClick(baseButton, Qt::Key_Space);
    QCOMPARE(clicked.count(), 2);
}

void TestButtons::iconSizeFollowsDpi_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("at96");
    QTest::addColumn<int>("at144");

    QTest::newRow("20 pt") << "20pt" << 26 << 40;
    QTest::newRow("bare number is pt") << "20" << 26 << 40;
    QTest::newRow("px stays") << "20px" << 20 << 20;
    QTest::newRow("fraction dropped") << "9.9pt" << 12 << 18;
}

void TestButtons::iconSizeFollowsDpi()
{
    QFETCH(QString, size);
    QFETCH(int, at96);
    QFETCH(int, at144);

    BaseButton button;
    {
        testsupport::ScopedDpi dpi(96);
        button.setIconSize(size);
        QCOMPARE(button.iconSize(), QSize(at96, at96));
    }
    testsupport::ScopedDpi dpi(144);
    button.onScreenChanged();
    QCOMPARE(button.iconSize(), QSize(at144, at144));
}

void TestButtons::iconFormsWithoutSize()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("icon.png"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QVERIFY(pixmap.save(file));

    testsupport::ScopedDpi dpi(96);
    BaseButton button;
    button.resize(32, 24);
    const QSize qtDefault = button.iconSize();

    // No size given and nothing stored: Qt's size stays, and a DPI change
    // has nothing to bring back.
    button.setIcon(QIcon(pixmap), 0);
    button.setIcon(QIcon(pixmap), -1);
    button.setIcon(QIcon(pixmap), QString());
    QCOMPARE(button.iconSize(), qtDefault);
    button.onScreenChanged();
    QCOMPARE(button.iconSize(), qtDefault);

    // A file or pixmap without size takes the button's size, leaving the
    // stored size alone: the next DPI change brings the last given one back.
    button.setIconSize(20);
    button.setIcon(file, QString());
    QVERIFY(!button.icon().isNull());
    QCOMPARE(button.iconSize(), QSize(32, 24));
    button.onScreenChanged();
    QCOMPARE(button.iconSize(), QSize(26, 26));
    button.setIcon(file);
    QCOMPARE(button.iconSize(), QSize(32, 24));
    button.setIcon(pixmap, QStringLiteral("12px"));
    QCOMPARE(button.iconSize(), QSize(12, 12));
    QCOMPARE(button.autoIconSize(), AutoSize(px, 12));

    // A file that cannot be read gives an empty icon, nothing more.
    button.setIcon(dir.filePath(QStringLiteral("missing.png")), 10);
    QVERIFY(button.icon().pixmap(16).isNull());
    QCOMPARE(button.iconSize(), QSize(13, 13));
}

void TestButtons::comboEditable()
{
    BaseComboView fixed(nullptr, false);
    QVERIFY(!fixed.lineInput());
    QVERIFY(!qobject_cast<QStyledItemDelegate*>(fixed.itemDelegate()));

    testsupport::ScopedDpi dpi(96);
    BaseComboView combo;
    auto* input = qobject_cast<BaseLineInput*>(combo.lineInput());
    QVERIFY(input);
    QCOMPARE(input->contentsMargins(), QMargins(1, 1, 1, 1));
    QVERIFY(qobject_cast<QStyledItemDelegate*>(combo.itemDelegate()));
    combo.addItem(QStringLiteral("one"));
    combo.addItem(QStringLiteral("two"));
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(1), QStringLiteral("two"));
    QVERIFY(combo.itemIcon(1).isNull());
}

void TestButtons::comboEditableAgain()
{
    BaseComboView combo;
    QPointer<QWidget> first = combo.lineInput();
    QAbstractItemDelegate* delegate = combo.itemDelegate();

    // Qt deletes the line edit it drops later, through the event loop: off
    // and on again at once must not hand the doomed one back.
    combo.setEditable(false);
    QVERIFY(!combo.lineInput());
    combo.setEditable(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(qobject_cast<BaseLineInput*>(combo.lineInput()));
    QCOMPARE(combo.itemDelegate(), delegate);

    combo.setEditable(true); // already editable: nothing replaced
    QCOMPARE(combo.itemDelegate(), delegate);
    QTest::keyClicks(combo.lineInput(), QStringLiteral("typed"));
    QCOMPARE(combo.currentText(), QStringLiteral("typed"));
}

void TestButtons::bindCheckButton_data()
{
    QTest::addColumn<int>("filter"); // 0 none, 1 always false, 2 always true
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("shown");

    QTest::newRow("no filter: check") << 0 << false << true << true;
    QTest::newRow("no filter: uncheck") << 0 << true << false << false;
    QTest::newRow("veto: check") << 1 << false << false << false;
    QTest::newRow("forced on: uncheck") << 2 << true << true << true;
}

void TestButtons::bindCheckButton()
{
    QFETCH(int, filter);
    QFETCH(bool, initial);
    QFETCH(bool, stored);
    QFETCH(bool, shown);

    std::function<bool(bool)> fn;
    int filterCalls = 0;
    if (filter == 1)
        fn = [&filterCalls](bool) { return ++filterCalls, false; };
    else if (filter == 2)
        fn = [&filterCalls](bool) { return ++filterCalls, true; };

    bool value = initial;
    CheckBox box(nullptr, QStringLiteral("option"));
    ::bindCheckButton(&box, &value, fn);
    QCOMPARE(box.isChecked(), initial);

    box.click();
    QCOMPARE(value, stored);
    QCOMPARE(box.isChecked(), shown);
    if (fn) // the vetoed choice is undone by one more toggle, which settles
        QCOMPARE(filterCalls, 2);

    ::bindCheckButton(nullptr, &value, fn); // nothing for a null button
}

BRIMLET_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
