#include "core/data/globals.h"
#include "core/style/stylesheet.h"
#include "support/testenvironment.h"
#include "widget/containers/appmenu.h"
#include "widget/text/baselabel.h"
#include "widget/text/droplabel.h"
#include "widget/text/lockedlabel.h"
#include "widget/text/plaintext.h"
#include "widget/text/richtext.h"
#include "widget/text/textbrowser.h"
#include "widget/text/textview_p.h"

#include "support/ownmethods.h"
#include "support/shownmenus.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

// Records the links handed to the desktop.
class LinkSink final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// A holder that counts the mouse presses that reach it.
class Holder final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        e->accept();
    }
};

// The entry of `menu` with this text, or null.
QAction* actionNamed(AppMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void rightClick(QWidget* target, QPoint press, QPoint release)
{
    QTest::mousePress(target, Qt::RightButton, {}, press);
    QTest::mouseRelease(target, Qt::RightButton, {}, release);
}

} // namespace

class TestLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void scriptInterface_data();
    void scriptInterface();

    void labelMenuConditions_data();
    void labelMenuConditions();
    void labelCopyAndSelectAll();
    void textViewMenus_data();
    void textViewMenus();

    void dropLabelSheet_data();
    void dropLabelSheet();
    void dropLabelFollowsTheme();
    void lockedLabelPassesEventsOn_data();
    void lockedLabelPassesEventsOn();

    void richTextHeight();
    void plainTextHeight();
    void richTextProperties();
    void links_data();
    void links();
    void linkClick_data();
    void linkClick();
    void textBrowser();

    void textViewCopyGetsOwnData();
    void textViewHeight();
};

void TestLabels::init()
{
    darkTheme = false;
    QApplication::clipboard()->clear();
}

void TestLabels::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("ctors");
    QTest::addColumn<QStringList>("properties");

    QTest::newRow("BaseLabel") << &BaseLabel::staticMetaObject
                               << QStringList{"public slot bool isSelected()",
                                              "public slot void setSelected(bool)",
                                              "public slot void setWordWrap(bool)"}
                               << QStringList{"BaseLabel(QWidget*)", "BaseLabel()",
                                              "BaseLabel(QWidget*,QString)"}
                               << QStringList{"selected"};
    QTest::newRow("DropLabel") << &DropLabel::staticMetaObject << QStringList()
                               << QStringList{"DropLabel(QWidget*,QString)", "DropLabel(QWidget*)",
                                              "DropLabel()"}
                               << QStringList();
    QTest::newRow("LockedLabel") << &LockedLabel::staticMetaObject << QStringList() << QStringList()
                                 << QStringList();
    QTest::newRow("TextBrowser") << &TextBrowser::staticMetaObject << QStringList()
                                 << QStringList{"TextBrowser(QWidget*)", "TextBrowser()"}
                                 << QStringList();
    QTest::newRow("RichText") << &RichText::staticMetaObject
                              << QStringList{"public slot QString text()",
                                             "public slot void setSelected(bool)",
                                             "public slot void setHandleUrl(bool)",
                                             "public slot void setAdjustContentHeight(bool)",
                                             "public slot void adjustContentHeight()"}
                              << QStringList{"RichText(QWidget*)", "RichText()"}
                              << QStringList{"text"};
    QTest::newRow("PlainText") << &PlainText::staticMetaObject
                               << QStringList{"public slot QString text()",
                                              "public slot void setLineWrapMode(int)",
                                              "public slot void setWordWrapMode(int)",
                                              "public slot void setSelected(bool)",
                                              "public slot void setAdjustContentHeight(bool)",
                                              "public slot void adjustContentHeight()"}
                               << QStringList{"PlainText(QWidget*)", "PlainText()"}
                               << QStringList{"text"};
    QTest::newRow("TextView") << &TextView::staticMetaObject
                              << QStringList{"private slot void adjustContentHeight()"}
                              << QStringList() << QStringList();
    QTest::newRow("TextBrowserStyle")
        << &TextBrowserStyle::staticMetaObject << QStringList() << QStringList() << QStringList();
}

void TestLabels::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, ctors);
    QFETCH(QStringList, properties);

    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), ctors);
    QStringList ownProperties;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        ownProperties << QString::fromLatin1(meta->property(i).name());
    QCOMPARE(ownProperties, properties);
}

void TestLabels::labelMenuConditions_data()
{
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("shown");

    const QString text = "Some label text";
    QTest::newRow("never made selectable") << false << text << QPoint() << false;
    QTest::newRow("selectable, empty text") << true << QString() << QPoint() << false;
    QTest::newRow("still click") << true << text << QPoint() << true;
    QTest::newRow("moved 31 px") << true << text << QPoint(31, 0) << true;
    QTest::newRow("moved 32 px") << true << text << QPoint(32, 0) << false;
    QTest::newRow("moved (22, 22): 968") << true << text << QPoint(22, 22) << true;
    QTest::newRow("moved (23, 22): 1013") << true << text << QPoint(23, 22) << false;
}

void TestLabels::labelMenuConditions()
{
    QFETCH(bool, selectable);
    QFETCH(QString, text);
    QFETCH(QPoint, moved);
    QFETCH(bool, shown);

    QWidget window;
    auto* label = new BaseLabel(&window, text);
    label->setGeometry(0, 0, 300, 60);
    label->setSelected(selectable);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPoint press(10, 10);
    rightClick(label, press, press + moved);
    AppMenu* menu = testsupport::shownMenu<AppMenu>(label);
    QCOMPARE(menu != nullptr, shown);
    if (menu) {
        QVERIFY(menu->isRoot());
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(menu->actions().at(1)->isSeparator());
    }
    testsupport::closeMenus<AppMenu>(label);
}

void TestLabels::labelCopyAndSelectAll()
{
    QWidget window;
    auto* label = new BaseLabel(&window, "Hello brave world");
    label->setGeometry(0, 0, 300, 40);
    label->setSelected(true);
    QCOMPARE(int(label->textInteractionFlags()), 13);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Without a selection: Copy disabled, Select All selects the whole text.
    rightClick(label, {5, 5}, {5, 5});
    AppMenu* menu = testsupport::shownMenu<AppMenu>(label);
    QVERIFY(menu);
    QAction* copy = actionNamed(menu, "Copy");
    QAction* selectAll = actionNamed(menu, "Select All");
    QVERIFY(copy && selectAll);
    QCOMPARE(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    QCOMPARE(selectAll->shortcut(), QKeySequence(QKeySequence::SelectAll));
    QVERIFY(!copy->isEnabled());
    QVERIFY(selectAll->isEnabled());
    selectAll->trigger();
    QCOMPARE(label->selectedText(), QString("Hello brave world"));
    testsupport::closeMenus<AppMenu>(label);

    // Copy takes only the selected part and leaves no selection behind.
    label->setSelection(6, 5);
    rightClick(label, {5, 5}, {5, 5});
    menu = testsupport::shownMenu<AppMenu>(label);
    QVERIFY(menu);
    copy = actionNamed(menu, "Copy");
    QVERIFY(copy->isEnabled());
    copy->trigger();
    QTRY_COMPARE(QApplication::clipboard()->text(), QString("brave"));
    QVERIFY(!label->hasSelectedText());
    testsupport::closeMenus<AppMenu>(label);

    // Select All on rich text selects what is shown, not the markup.
    label->setText("<b>Bold</b> tail");
    rightClick(label, {5, 5}, {5, 5});
    menu = testsupport::shownMenu<AppMenu>(label);
    QVERIFY(menu);
    actionNamed(menu, "Select All")->trigger();
    QCOMPARE(label->selectedText(), QString("Bold tail"));
    testsupport::closeMenus<AppMenu>(label);

    // Switched off again: plain text, no menu.
    label->setSelected(false);
    QCOMPARE(int(label->textInteractionFlags()), 0);
    QVERIFY(!label->property("selected").toBool());
    rightClick(label, {5, 5}, {5, 5});
    QVERIFY(!testsupport::shownMenu<AppMenu>(label));
}

void TestLabels::textViewMenus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("selected"); // -1 leave as built, else setSelected
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("copyEnabled");
    QTest::addColumn<bool>("selectAllEnabled");

    const QString text = "A few words of text";
    QTest::newRow("rich, as built") << "rich" << -1 << text << false << false << false << false;
    QTest::newRow("rich, selectable") << "rich" << 1 << text << false << true << false << true;
    QTest::newRow("rich, with selection") << "rich" << 1 << text << true << true << true << true;
    QTest::newRow("rich, switched off") << "rich" << 0 << text << false << false << false << false;
    QTest::newRow("plain, as built") << "plain" << -1 << text << true << true << true << true;
    QTest::newRow("plain, empty") << "plain" << -1 << QString() << false << true << false << false;
    QTest::newRow("plain, switched off")
        << "plain" << 0 << text << false << false << false << false;
}

void TestLabels::textViewMenus()
{
    QFETCH(QString, kind);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(bool, withSelection);
    QFETCH(bool, shown);
    QFETCH(bool, copyEnabled);
    QFETCH(bool, selectAllEnabled);

    QWidget window;
    window.resize(320, 200);
    QAbstractScrollArea* view = nullptr;
    if (kind == "rich") {
        auto* rich = new RichText(&window);
        rich->setPlainText(text);
        if (selected >= 0)
            rich->setSelected(selected);
        if (withSelection)
            rich->selectAll();
        view = rich;
    } else {
        auto* plain = new PlainText(&window);
        plain->setPlainText(text);
        if (selected >= 0)
            plain->setSelected(selected);
        if (withSelection)
            plain->selectAll();
        view = plain;
    }
    view->setFixedWidth(300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    rightClick(view->viewport(), {5, 5}, {8, 6});
    AppMenu* menu = testsupport::shownMenu<AppMenu>(view);
    QCOMPARE(menu != nullptr, shown);
    if (!menu)
        return;
    QAction* copy = actionNamed(menu, "Copy");
    QAction* selectAll = actionNamed(menu, "Select All");
    QVERIFY(copy && selectAll);
    QCOMPARE(copy->isEnabled(), copyEnabled);
    QCOMPARE(selectAll->isEnabled(), selectAllEnabled);
    if (copyEnabled) {
        copy->trigger();
        QTRY_COMPARE(QApplication::clipboard()->text(), text);
    }
    testsupport::closeMenus<AppMenu>(view);
}

void TestLabels::dropLabelSheet_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default, light")
        << QString() << false
        << "QWidget#id{background: #fff7d1;color:#aaa;font-weight: bold; font-size:16pt;}";
    QTest::newRow("default, dark")
        << QString() << true
        << "QWidget#id{background: #303030;color:#aaa;font-weight: bold; font-size:16pt;}";
    QTest::newRow("one rule, light") << "#id{border:1px dashed #888}" << false
                                     << "#id{background: #fff7d1;border:1px dashed #888}";
    QTest::newRow("one rule, dark") << "#id{border:1px dashed #888}" << true
                                    << "#id{background: #303030;border:1px dashed #888}";
    QTest::newRow("two rules") << "#id{color:red}#id:hover{color:blue}" << true
                               << "#id{background: #303030;color:red}"
                                  "#id:hover{background: #303030;color:blue}";
}

void TestLabels::dropLabelSheet()
{
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QFETCH(QString, expected);
    QCOMPARE(dropLabelStyleSheet(style, dark), expected);
}

void TestLabels::dropLabelFollowsTheme()
{
    QWidget window;
    window.resize(300, 200);
    auto* plain = new DropLabel(&window);
    plain->setGeometry(0, 0, 300, 100);
    auto* styled = new DropLabel(&window, "#id{border:1px dashed #888}");
    styled->setGeometry(0, 100, 300, 100);
    QCOMPARE(plain->text(), QString("Drop Files Here"));
    QCOMPARE(plain->alignment(), Qt::AlignCenter);
    QVERIFY(styled->text().isEmpty());
    QCOMPARE(styled->alignment(), Qt::AlignVCenter);

    // Colours come with the first paint.
    QVERIFY(plain->styleSheet().isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(styled->styleSheet(),
                 QString("#DropLabel{background: #fff7d1;border:1px dashed #888}"));
    QCOMPARE(plain->styleSheet(),
             expandStyleSheet(dropLabelStyleSheet(QString(), false), "DropLabel"));

    darkTheme = true;
    window.update();
    QTRY_COMPARE(styled->styleSheet(),
                 QString("#DropLabel{background: #303030;border:1px dashed #888}"));
    QTRY_COMPARE(plain->styleSheet(),
                 expandStyleSheet(dropLabelStyleSheet(QString(), true), "DropLabel"));
}

void TestLabels::lockedLabelPassesEventsOn_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("holderPresses");

    QTest::newRow("locked label") << true << 1;
    QTest::newRow("plain label keeps it") << false << 0;
}

void TestLabels::lockedLabelPassesEventsOn()
{
    QFETCH(bool, locked);
    QFETCH(int, holderPresses);

    Holder holder;
    holder.resize(200, 100);
    BaseLabel* label = locked ? new LockedLabel(&holder) : new BaseLabel(&holder);
    label->setText("Item");
    label->setGeometry(10, 10, 100, 40);
    // A selectable label accepts the press itself.
    label->setSelected(true);
    label->setAcceptMousePress(true);
    QSignalSpy pressed(label, SIGNAL(mousePressed(ViewEvent*)));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));

    QTest::mousePress(label, Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(label, Qt::LeftButton, {}, {5, 5});
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(holder.presses, holderPresses);
}

void TestLabels::richTextHeight()
{
    QWidget window;
    window.resize(400, 600);
    auto* rich = new RichText(&window);
    rich->setFixedWidth(300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto expected = [rich] {
        QTextDocument* doc = rich->document();
        const double last = doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom();
        const QMargins m = rich->contentsMargins();
        return int(2 * doc->documentMargin() + (m.top() + m.bottom()) + last + 1.0);
    };

    rich->setHtml("<p>One short line</p>");
    QTRY_COMPARE(rich->height(), expected());
    const int oneLine = rich->height();
    QVERIFY(!rich->verticalScrollBar()->isEnabled());
    QVERIFY(!rich->horizontalScrollBar()->isEnabled());

    rich->setHtml("<p>One short line</p><p>Another</p><h1>A heading</h1>");
    QTRY_COMPARE(rich->height(), expected());
    QVERIFY(rich->height() > oneLine);
    // All of it shows: nothing is left to scroll.
    QCOMPARE(rich->verticalScrollBar()->maximum(), 0);

    // Narrower: the long paragraph wraps, the view grows.
    rich->setPlainText(QString("word ").repeated(40));
    QTRY_COMPARE(rich->height(), expected());
    const int wide = rich->height();
    rich->setFixedWidth(120);
    QTRY_VERIFY(rich->height() > wide);
    QCOMPARE(rich->height(), expected());
    QCOMPARE(rich->verticalScrollBar()->maximum(), 0);

    // Switched off: the height stays where it was.
    const int kept = rich->height();
    rich->setAdjustContentHeight(false);
    rich->append(QString("more ").repeated(60));
    QCoreApplication::processEvents();
    QCOMPARE(rich->height(), kept);
}

void TestLabels::plainTextHeight()
{
    QWidget window;
    window.resize(400, 600);
    auto* plain = new PlainText(&window);
    plain->setFixedWidth(300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    plain->setPlainText("one line");
    QTRY_VERIFY(plain->height() > 0);
    QCoreApplication::processEvents();
    const int oneLine = plain->height();

    // Several paragraphs: every one of them shows, nothing scrolls.
    plain->setPlainText("first\nsecond\nthird\nfourth");
    QTRY_VERIFY(plain->height() > oneLine);
    QCoreApplication::processEvents();
    const int lineHeight = plain->fontMetrics().lineSpacing();
    QVERIFY2(plain->height() >= oneLine + 3 * lineHeight - 3,
             qPrintable(QString("%1 vs %2").arg(plain->height()).arg(oneLine)));
    QCOMPARE(plain->verticalScrollBar()->maximum(), 0);
    QCOMPARE(plain->text(), QString("first\nsecond\nthird\nfourth"));

    plain->setLineWrapMode(0);
    QCOMPARE(plain->lineWrapMode(), QPlainTextEdit::NoWrap);
    plain->setWordWrapMode(int(QTextOption::NoWrap));
    QCOMPARE(plain->wordWrapMode(), QTextOption::NoWrap);
}

void TestLabels::richTextProperties()
{
    RichText rich;
    QCOMPARE(rich.objectName(), QString("RichText"));
    QVERIFY(rich.isReadOnly());
    QCOMPARE(int(rich.textInteractionFlags()), 4);
    QCOMPARE(rich.frameStyle(), 0);
    QCOMPARE(rich.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    rich.setSelected(true);
    QCOMPARE(int(rich.textInteractionFlags()), 5);

    // The text property is plain text both ways: markup shows as written.
    QVERIFY(rich.setProperty("text", "<b>bold?</b>"));
    QCOMPARE(rich.toPlainText(), QString("<b>bold?</b>"));
    QCOMPARE(rich.property("text").toString(), QString("<b>bold?</b>"));
    rich.setHtml("<b>bold</b> text");
    QCOMPARE(rich.text(), QString("bold text"));

    PlainText plain;
    QCOMPARE(plain.objectName(), QString("PlainText"));
    QVERIFY(plain.isReadOnly());
    QVERIFY(plain.textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(plain.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestLabels::links_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("handle");
    QTest::addColumn<bool>("opened");

    QTest::newRow("http") << QUrl("http://example.org/a") << true << true;
    QTest::newRow("https") << QUrl("https://example.org/a?b=c") << true << true;
    QTest::newRow("HTTPS upper case") << QUrl("HTTPS://example.org/") << true << true;
    QTest::newRow("mailto") << QUrl("mailto:someone@example.org") << true << true;
    QTest::newRow("file") << QUrl("file:///usr/bin/xterm") << true << false;
    QTest::newRow("ftp") << QUrl("ftp://example.org/x") << true << false;
    QTest::newRow("javascript") << QUrl("javascript:alert(1)") << true << false;
    QTest::newRow("relative") << QUrl("notes.html") << true << false;
    QTest::newRow("http, handling off") << QUrl("http://example.org/a") << false << false;
}

void TestLabels::links()
{
    QFETCH(QUrl, url);
    QFETCH(bool, handle);
    QFETCH(bool, opened);

    LinkSink sink;
    const QStringList schemes{"http", "https", "mailto", "file", "ftp", "javascript"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &sink, "open");

    RichText rich;
    rich.setHandleUrl(handle);
    emit rich.anchorClicked(url);
    QCOMPARE(sink.opened, opened ? QList<QUrl>{url} : QList<QUrl>());
    QCOMPARE(isOpenableLink(url), opened || !handle);

    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestLabels::linkClick_data()
{
    QTest::addColumn<bool>("handle");
    QTest::newRow("handled") << true;
    QTest::newRow("handling off") << false;
}

void TestLabels::linkClick()
{
    QFETCH(bool, handle);

    LinkSink sink;
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QWidget window;
    window.resize(400, 200);
    auto* rich = new RichText(&window);
    rich->setFixedWidth(380);
    rich->setHtml("<p>See <a href=\"https://example.org/page\">the page</a> for more.</p>");
    rich->setHandleUrl(handle);
    const QString before = rich->toHtml();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTextCursor cursor(rich->document());
    cursor.setPosition(7); // inside "the page"
    const QPoint at = rich->cursorRect(cursor).center();
    QTest::mouseClick(rich->viewport(), Qt::LeftButton, {}, at);

    QCOMPARE(sink.opened, handle ? QList<QUrl>{QUrl("https://example.org/page")} : QList<QUrl>());
    QCOMPARE(rich->toHtml(), before);
    QDesktopServices::unsetUrlHandler("https");
}

void TestLabels::textBrowser()
{
    TextBrowser browser;
    QCOMPARE(browser.objectName(), QString("TextBrowser"));
    QVERIFY(!browser.verticalScrollBar()->isEnabled());
    QVERIFY(!browser.horizontalScrollBar()->isEnabled());
    QVERIFY(qobject_cast<TextBrowserStyle*>(browser.style()));

    // Focused links get no outline; other hints are the application style's.
    TextBrowserStyle style;
    QStyleHintReturnVariant data;
    QCOMPARE(style.styleHint(QStyle::SH_TextControl_FocusIndicatorTextCharFormat, nullptr, nullptr,
                             &data),
             0);
    QVERIFY(!data.variant.isValid());
    QCOMPARE(style.styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition),
             QApplication::style()->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition));
}

void TestLabels::textViewCopyGetsOwnData()
{
    QWidget parent;
    auto* view = new TextView("alpha beta gamma", &parent);
    QCOMPARE(view->parent(), &parent);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->toPlainText(), QString("alpha beta gamma"));
    QClipboard* clipboard = QApplication::clipboard();

    // Without a producer: a placeholder, in an object of its own; the
    // program-wide one is never handed to the clipboard (or to a drag).
    view->selectAll();
    view->copy();
    QTRY_COMPARE(clipboard->text(), QString("NULL CONTENT"));
    QVERIFY(clipboard->mimeData() != globalMimeData());
    view->copy();
    QTRY_COMPARE(clipboard->text(), QString("NULL CONTENT"));
    QVERIFY(clipboard->mimeData() != globalMimeData());

    int calls = 0;
    view->mimeDataProducer = [&calls](const TextView* source) {
        ++calls;
        auto* data = new QMimeData;
        data->setText("from " + source->toPlainText().left(5));
        return data;
    };
    view->copy();
    QTRY_COMPARE(clipboard->text(), QString("from alpha"));
    QCOMPARE(calls, 1);
}

void TestLabels::textViewHeight()
{
    QWidget parent;
    parent.resize(400, 400);
    auto* view = new TextView("one line", &parent);
    view->setFixedWidth(300);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    const auto expected = [view] {
        QTextDocument* doc = view->document();
        int sum = 0;
        for (QTextBlock b = doc->begin(); b != doc->end(); b = b.next())
            sum = int(sum + doc->documentLayout()->blockBoundingRect(b).height());
        return int(doc->documentMargin() + sum + 2 * view->frameWidth() + 1.0);
    };
    QTRY_COMPARE(view->height(), expected());
    const int oneLine = view->height();

    view->appendPlainText("second\nthird");
    QTRY_COMPARE(view->height(), expected());
    QVERIFY(view->height() > oneLine + view->fontMetrics().lineSpacing());
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
}

BRIMLET_TEST_MAIN(TestLabels)
#include "tst_labels.moc"
