#include "support/ownmethods.h"
#include "support/scopeddpi.h"
#include "support/scopedtheme.h"
#include "support/testenvironment.h"
#include "widget/containers/appmenu.h"
#include "widget/inputs/basecomboview.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/inputs/dateedit.h"
#include "widget/layouts/vlayout.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a drag carries, as the table rows give it.
struct Payload
{
    QStringList urls;
    QString text;
    QString html;

    std::unique_ptr<QMimeData> mimeData() const
    {
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(url);
        if (!list.isEmpty())
            mime->setUrls(list);
        if (!text.isNull())
            mime->setText(text);
        if (!html.isNull())
            mime->setHtml(html);
        return mime;
    }
};

// Whether `target` accepts a drag of `mime` entering it.
bool dragEnter(QWidget* target, const QMimeData* mime)
{
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction | Qt::MoveAction, mime,
                          Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// Whether `target` takes a drop of `mime`, as the drag source is told.
bool drop(QWidget* target, const QMimeData* mime)
{
    QDropEvent drop(target->rect().center(), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                    {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The menu a right click opened on `view`, as "Entry" (enabled), "(Entry)"
// (disabled) and "|" (separator); the menu is deleted.
QStringList rightClickMenu(QWidget* view, QWidget* clickTarget)
{
    QTest::mouseClick(clickTarget, Qt::RightButton, {}, QPoint(5, 5));
    auto* menu = view->findChild<AppMenu*>();
    if (!menu)
        return {QStringLiteral("no menu")};
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("|");
        else
            entries << (action->isEnabled() ? action->text()
                                            : QStringLiteral("(%1)").arg(action->text()));
    }
    delete menu;
    return entries;
}

// The formats the highlighter gave the block starting at `position`, as
// "start+length:colour".
QStringList blockFormats(QTextDocument* document, int position)
{
    QStringList out;
    const QTextBlock block = document->findBlock(position);
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        out << QStringLiteral("%1+%2:%3")
                   .arg(range.start)
                   .arg(range.length)
                   .arg(range.format.foreground().color().name());
    return out;
}

using InputFactory = std::function<QWidget*()>;

QTextDocument* documentOf(QWidget* input)
{
    if (auto* rich = qobject_cast<BaseInput*>(input))
        return rich->document();
    return qobject_cast<BasePlainInput*>(input)->document();
}

} // namespace

Q_DECLARE_METATYPE(Payload)
Q_DECLARE_METATYPE(InputFactory)

class TestInputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptInterface_data();
    void scriptInterface();

    void lineInputDrop_data();
    void lineInputDrop();
    void multiLineDrop_data();
    void multiLineDrop();

    void lineInputMenu_data();
    void lineInputMenu();
    void multiLineMenu_data();
    void multiLineMenu();
    void multiLineMenuDeletesSelection();

    void validatorKeepsTextMatching();
    void textProperty();

    void formatSpec_data();
    void formatSpec();
    void rangeCrossingLineEnd();
    void editedBlockKeepsColours();
    void specFormsAndIndexFormsShareOneList();
    void rangeWithUnknownFormatIsRefused();
    void clearFormatDropsRanges();

    void formLook_data();
    void formLook();
};

void TestInputs::scriptInterface_data()
{
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("methods");
    QTest::addColumn<QStringList>("constructors");
    QTest::addColumn<QStringList>("properties");

    QTest::newRow("BaseLineInput")
        << &BaseLineInput::staticMetaObject
        << QStringList{
               "public slot void setValidator(QString)",
               "public slot void setHint(QString)",
               "public slot bool acceptFileName()",
               "public slot void setAcceptFileName(bool)",
           }
        << QStringList{"BaseLineInput(QWidget*)", "BaseLineInput()"} << QStringList{};

    const QStringList multiLine{
        "public slot QString text()",
        "public slot void setHint(QString)",
        "public slot void setCursorPosition(int)",
        "public slot int cursorPosition()",
        "public slot void setLineWrapMode(int)",
        "public slot void setWordWrapMode(int)",
        "public slot void clearFormat()",
        "public slot void addFormat(QString)",
        "public slot void setFormat(int,int,QString)",
        "public slot void setFormat(int,int,int)",
        "public slot void rehighlight()",
    };
    QTest::newRow("BaseInput") << &BaseInput::staticMetaObject << multiLine
                               << QStringList{"BaseInput(QWidget*)", "BaseInput()"}
                               << QStringList{"text", "cursorPosition"};
    QTest::newRow("BasePlainInput") << &BasePlainInput::staticMetaObject << multiLine
                                    << QStringList{"BasePlainInput(QWidget*)", "BasePlainInput()"}
                                    << QStringList{"text", "cursorPosition"};
}

void TestInputs::scriptInterface()
{
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, methods);
    QFETCH(QStringList, constructors);
    QFETCH(QStringList, properties);

    QCOMPARE(testsupport::ownMethods(*meta), methods);
    QCOMPARE(testsupport::constructors(*meta), constructors);
    QStringList own;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        own << QString::fromLatin1(meta->property(i).name());
    QCOMPARE(own, properties);

    // The constructors build a view of the class with its object name.
    std::unique_ptr<QObject> view(meta->newInstance());
    QVERIFY(view);
    QCOMPARE(view->metaObject(), meta);
    QCOMPARE(view->objectName(), QString::fromLatin1(meta->className()));
}

void TestInputs::lineInputDrop_data()
{
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<bool>("acceptFileName");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("expected"); // the text after the drop; "|" is the cursor
    QTest::addColumn<bool>("enterAccepted");
    QTest::addColumn<bool>("dropAccepted");

    const QStringList twoFiles{"file:///tmp/a.txt", "file:///tmp/b.txt"};
    // Before every drop the text is "ab" with the cursor between the letters.
    QTest::newRow("files inserted back to back")
        << Payload{twoFiles, {}, {}} << false << false << "a/tmp/a.txt/tmp/b.txt|b" << true << true;
    QTest::newRow("file name replaces the text")
        << Payload{twoFiles, {}, {}} << true << false << "/tmp/a.txt|" << true << true;
    QTest::newRow("trailing separator dropped") << Payload{{"file:///tmp/folder/"}, {}, {}} << false
                                                << false << "a/tmp/folder|b" << true << true;
    QTest::newRow("root folder keeps its separator")
        << Payload{{"file:///"}, {}, {}} << false << false << "a/|b" << true << true;
    QTest::newRow("stops at the first remote URL")
        << Payload{{"file:///tmp/a.txt", "https://example.org/b", "file:///tmp/c.txt"}, {}, {}}
        << false << false << "a/tmp/a.txt|b" << true << true;
    QTest::newRow("remote URL first inserts nothing")
        << Payload{{"https://example.org/b", "file:///tmp/a.txt"}, {}, {}} << false << false
        << "a|b" << true << false;
    QTest::newRow("files win over text") << Payload{{"file:///tmp/a.txt"}, "words", {}} << false
                                         << false << "a/tmp/a.txt|b" << true << true;
    QTest::newRow("text inserted, reported as not taken")
        << Payload{{}, "words", {}} << false << false << "awords|b" << true << false;
    QTest::newRow("read-only refuses files")
        << Payload{twoFiles, {}, {}} << false << true << "a|b" << false << false;
    QTest::newRow("read-only refuses text")
        << Payload{{}, "words", {}} << false << true << "a|b" << false << false;
}

void TestInputs::lineInputDrop()
{
    QFETCH(Payload, payload);
    QFETCH(bool, acceptFileName);
    QFETCH(bool, readOnly);
    QFETCH(QString, expected);
    QFETCH(bool, enterAccepted);
    QFETCH(bool, dropAccepted);

    BaseLineInput input;
    input.resize(200, 30);
    input.setText(QStringLiteral("ab"));
    input.setCursorPosition(1);
    input.setAcceptFileName(acceptFileName);
    input.setReadOnly(readOnly);
    const auto mime = payload.mimeData();
    QCOMPARE(dragEnter(&input, mime.get()), enterAccepted);
    // Qt's drag handling moved the cursor under the pointer; the drop itself
    // inserts at the cursor, wherever that is.
    input.setCursorPosition(1);
    QCOMPARE(drop(&input, mime.get()), dropAccepted);
    QString actual = input.text();
    if (expected.contains(QLatin1Char('|')))
        actual.insert(input.cursorPosition(), QLatin1Char('|'));
    QCOMPARE(actual, expected);
}

void TestInputs::multiLineDrop_data()
{
    QTest::addColumn<InputFactory>("make");
    QTest::addColumn<Payload>("payload");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("bold"); // the first dropped character is bold
    QTest::addColumn<bool>("dropAccepted");

    const InputFactory rich = [] { return new BaseInput; };
    const InputFactory plain = [] { return new BasePlainInput; };
    const Payload files{{"file:///tmp/a", "file:///tmp/b/", "file:///tmp/c"}, {}, {}};
    const Payload html{{}, "big news", "<b>big</b> news"};

    QTest::newRow("rich: three files, one per line")
        << rich << files << false << "/tmp/a\n/tmp/b\n/tmp/c" << false << true;
    QTest::newRow("plain: three files, one per line")
        << plain << files << false << "/tmp/a\n/tmp/b\n/tmp/c" << false << true;
    QTest::newRow("rich: remote URL first")
        << rich << Payload{{"https://example.org/", "file:///tmp/a"}, {}, {}} << false << ""
        << false << false;
    QTest::newRow("plain: remote URL after a file")
        << plain << Payload{{"file:///tmp/a", "https://example.org/"}, {}, {}} << false << "/tmp/a"
        << false << true;
    QTest::newRow("rich: HTML as rich text")
        << rich << html << false << "big news" << true << false;
    QTest::newRow("plain: HTML as its text")
        << plain << html << false << "big news" << false << false;
    QTest::newRow("rich: text") << rich << Payload{{}, "words", {}} << false << "words" << false
                                << false;
    QTest::newRow("rich: read-only") << rich << files << true << "" << false << false;
    QTest::newRow("plain: read-only") << plain << html << true << "" << false << false;
}

void TestInputs::multiLineDrop()
{
    QFETCH(InputFactory, make);
    QFETCH(Payload, payload);
    QFETCH(bool, readOnly);
    QFETCH(QString, expected);
    QFETCH(bool, bold);
    QFETCH(bool, dropAccepted);

    std::unique_ptr<QWidget> input(make());
    input->resize(300, 200);
    auto* area = static_cast<QAbstractScrollArea*>(input.get());
    input->setProperty("readOnly", readOnly);
    const auto mime = payload.mimeData();
    // Drag events reach a scroll area through its viewport.
    dragEnter(area->viewport(), mime.get());
    QCOMPARE(drop(area->viewport(), mime.get()), dropAccepted);
    QCOMPARE(input->property("text").toString(), expected);
    if (!expected.isEmpty()) {
        QTextCursor cursor(documentOf(input.get()));
        cursor.setPosition(1);
        QCOMPARE(cursor.charFormat().fontWeight() == QFont::Bold, bold);
    }
}

void TestInputs::lineInputMenu_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("selection") << "text" << true << false
                               << QStringList{"Cut",  "Copy", "Paste", "Delete",
                                              "Undo", "Redo", "|",     "Select All"};
    QTest::newRow("no selection") << "text" << false << false
                                  << QStringList{"(Cut)", "(Copy)", "Paste", "(Delete)",
                                                 "Undo",  "Redo",   "|",     "Select All"};
    QTest::newRow("empty") << "" << false << false
                           << QStringList{"(Cut)", "(Copy)", "Paste", "(Delete)",
                                          "Undo",  "Redo",   "|",     "(Select All)"};
    QTest::newRow("read-only") << "text" << true << true << QStringList{"Copy", "|", "Select All"};
    QTest::newRow("read-only, empty")
        << "" << false << true << QStringList{"(Copy)", "|", "(Select All)"};
}

void TestInputs::lineInputMenu()
{
    QFETCH(QString, text);
    QFETCH(bool, selectAll);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, entries);

    // Paste stays enabled whatever the clipboard holds.
    QApplication::clipboard()->clear();
    BaseLineInput input;
    input.resize(200, 30);
    input.setText(text);
    if (selectAll)
        input.selectAll();
    input.setReadOnly(readOnly);
    QCOMPARE(rightClickMenu(&input, &input), entries);
}

void TestInputs::multiLineMenu_data()
{
    QTest::addColumn<InputFactory>("make");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("entries");

    const InputFactory rich = [] { return new BaseInput; };
    const InputFactory plain = [] { return new BasePlainInput; };
    QTest::newRow("rich, clipboard empty")
        << rich << "" << false
        << QStringList{"Cut", "Copy", "(Paste)", "Delete", "Undo", "Redo", "|", "Select All"};
    QTest::newRow("plain, clipboard text")
        << plain << "pasted" << false
        << QStringList{"Cut", "Copy", "Paste", "Delete", "Undo", "Redo", "|", "Select All"};
    QTest::newRow("plain, read-only")
        << plain << "pasted" << true << QStringList{"Copy", "|", "Select All"};
}

void TestInputs::multiLineMenu()
{
    QFETCH(InputFactory, make);
    QFETCH(QString, clipboard);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, entries);

    if (clipboard.isEmpty())
        QApplication::clipboard()->clear();
    else
        QApplication::clipboard()->setText(clipboard);
    std::unique_ptr<QWidget> input(make());
    input->resize(300, 200);
    input->setProperty("text", QStringLiteral("some text"));
    QMetaObject::invokeMethod(input.get(), "selectAll");
    input->setProperty("readOnly", readOnly);
    auto* area = static_cast<QAbstractScrollArea*>(input.get());
    QCOMPARE(rightClickMenu(input.get(), area->viewport()), entries);

    // Nothing selected and nothing written: the entries that need them are off.
    input->setProperty("text", QString());
    const QStringList empty = rightClickMenu(input.get(), area->viewport());
    QVERIFY(!empty.contains("Copy"));
    QVERIFY(empty.contains("(Select All)"));
}

void TestInputs::multiLineMenuDeletesSelection()
{
    BasePlainInput input;
    input.resize(300, 200);
    input.setPlainText(QStringLiteral("one two three"));
    QTextCursor cursor = input.textCursor();
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    input.setTextCursor(cursor);

    QTest::mouseClick(input.viewport(), Qt::RightButton, {}, QPoint(5, 5));
    auto* menu = input.findChild<AppMenu*>();
    QVERIFY(menu);
    QAction* del = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QLatin1String("Delete"))
            del = action;
    }
    QVERIFY(del);
    del->trigger();
    delete menu;
    QCOMPARE(input.toPlainText(), QStringLiteral("one three"));
}

void TestInputs::validatorKeepsTextMatching()
{
    BaseLineInput input;
    input.setValidator(QStringLiteral("[0-9]{0,3}"));
    QTest::keyClicks(&input, QStringLiteral("1a2b34"));
    QCOMPARE(input.text(), QStringLiteral("123"));
}

void TestInputs::textProperty()
{
    // Written as a script would: rich input lets Qt take the text as HTML,
    // the plain one keeps the markup as text.
    const QString markup = QStringLiteral("<b>bold</b>");
    BaseInput rich;
    QVERIFY(rich.setProperty(QStringLiteral("text"), markup) == true);
    QCOMPARE(rich.text(), QStringLiteral("bold"));
    BasePlainInput plain;
    QVERIFY(plain.setProperty(QStringLiteral("text"), markup) == true);
    QCOMPARE(plain.text(), markup);

    plain.setProperty(QStringLiteral("cursorPosition"), 3);
    QCOMPARE(plain.property(QStringLiteral("cursorPosition")).toInt(), 3);
    QVERIFY(!plain.textCursor().hasSelection());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("out of range"));
    plain.setCursorPosition(99);
    QCOMPARE(plain.cursorPosition(), 3);
}

void TestInputs::formatSpec_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("property");      // -1: the format must be empty
    QTest::addColumn<QVariant>("expected"); // invalid: the property is unset

    const int italic = QTextFormat::FontItalic;
    const QVariant unset;
    QTest::newRow("italic as 1") << R"({"italic":1})" << 96.0 << italic << QVariant(true);
    QTest::newRow("italic as \"1\"") << R"({"italic":"1"})" << 96.0 << italic << QVariant(true);
    QTest::newRow("italic as 1.5") << R"({"italic":1.5})" << 96.0 << italic << QVariant(true);
    QTest::newRow("italic as true") << R"({"italic":true})" << 96.0 << italic << unset;
    QTest::newRow("italic as 2") << R"({"italic":2})" << 96.0 << italic << unset;
    QTest::newRow("italic as 0 switches nothing off")
        << R"({"italic":0})" << 96.0 << italic << unset;

    const int size = QTextFormat::FontPointSize;
    QTest::newRow("12px at 96 dpi") << R"({"size":"12px"})" << 96.0 << size << QVariant(9.0);
    QTest::newRow("12px at 144 dpi") << R"({"size":"12px"})" << 144.0 << size << QVariant(6.0);
    QTest::newRow("bare number is pt") << R"({"size":12})" << 96.0 << size << QVariant(12.0);
    QTest::newRow("fraction dropped") << R"({"size":"10.8pt"})" << 96.0 << size << QVariant(10.0);

    const int weight = QTextFormat::FontWeight;
    QTest::newRow("weight by name")
        << R"({"weight":"Bold"})" << 96.0 << weight << QVariant(int(QFont::Bold));
    QTest::newRow("unknown weight") << R"({"weight":"Heavy"})" << 96.0 << weight << QVariant(-1);

    const int underline = QTextFormat::TextUnderlineStyle;
    QTest::newRow("underline 1") << R"({"underline":1})" << 96.0 << underline
                                 << QVariant(int(QTextCharFormat::SingleUnderline));
    QTest::newRow("style after underline")
        << R"({"underline":1,"underline-style":"QTextCharFormat::WaveUnderline"})" << 96.0
        << underline << QVariant(int(QTextCharFormat::WaveUnderline));
    QTest::newRow("dash-dot before dotted")
        << R"({"underline-style":"DashDotLine"})" << 96.0 << underline
        << QVariant(int(QTextCharFormat::DashDotLine));
    QTest::newRow("unknown style clears underline")
        << R"({"underline":1,"underline-style":"Zigzag"})" << 96.0 << underline
        << QVariant(int(QTextCharFormat::NoUnderline));

    QTest::newRow("colour") << R"({"color":"#ff8000"})" << 96.0 << int(QTextFormat::ForegroundBrush)
                            << QVariant(QBrush(QColor(0xff, 0x80, 0x00)));
    QTest::newRow("number read as text")
        << R"({"family":12})" << 96.0 << int(QTextFormat::FontFamily) << QVariant("12");
    QTest::newRow("link") << R"({"href":"https://example.org"})" << 96.0
                          << int(QTextFormat::AnchorHref) << QVariant("https://example.org");
    QTest::newRow("anchor name") << R"({"name":"here"})" << 96.0 << int(QTextFormat::AnchorName)
                                 << QVariant(QStringList{"here"});

    QTest::newRow("array") << "[1,2]" << 96.0 << -1 << unset;
    QTest::newRow("number") << "5" << 96.0 << -1 << unset;
    QTest::newRow("broken text") << R"({"italic":1)" << 96.0 << -1 << unset;
    QTest::newRow("empty text") << "" << 96.0 << -1 << unset;
}

void TestInputs::formatSpec()
{
    QFETCH(QString, spec);
    QFETCH(double, dpi);
    QFETCH(int, property);
    QFETCH(QVariant, expected);

    testsupport::ScopedDpi scopedDpi(dpi);
    const QTextCharFormat format = parseTextFormat(spec);
    if (property < 0) {
        QVERIFY2(format.properties().isEmpty(), qPrintable(spec));
        return;
    }
    if (!expected.isValid()) {
        QVERIFY(!format.hasProperty(property));
        return;
    }
    QCOMPARE(format.property(property), expected);
}

void TestInputs::rangeCrossingLineEnd()
{
    BaseInput input;
    input.setPlainText(QStringLiteral("Hello World\nsecond line"));
    input.setFormat(8, 10, QStringLiteral(R"({"color":"#ff0000"})"));
    input.rehighlight();

    // Drawn in the block where it starts, up to that block's end only.
    QCOMPARE(blockFormats(input.document(), 0), QStringList{"8+3:#ff0000"});
    QCOMPARE(blockFormats(input.document(), 12), QStringList{});
}

void TestInputs::editedBlockKeepsColours()
{
    BasePlainInput input;
    input.setPlainText(QStringLiteral("first\nsecond\nthird"));
    input.addFormat(QStringLiteral(R"({"color":"#0000ff"})"));
    input.setFormat(0, 2, 0);
    input.setFormat(6, 3, 0);
    input.setFormat(13, 4, 0);
    input.rehighlight();
    QCOMPARE(blockFormats(input.document(), 6), QStringList{"0+3:#0000ff"});

    // Typing at the end of a line re-highlights that block alone (the ranges
    // stay at their positions, so blocks after the edit are not checked).
    QTextCursor cursor(input.document());
    cursor.setPosition(18);
    cursor.insertText(QStringLiteral("!"));
    QCOMPARE(blockFormats(input.document(), 13), QStringList{"0+4:#0000ff"});
    cursor.setPosition(12);
    cursor.insertText(QStringLiteral("!"));
    QCOMPARE(blockFormats(input.document(), 6), QStringList{"0+3:#0000ff"});
}

void TestInputs::specFormsAndIndexFormsShareOneList()
{
    BasePlainInput input;
    input.setPlainText(QStringLiteral("red blue green"));
    input.setFormat(0, 3, QStringLiteral(R"({"color":"#ff0000"})")); // format 0
    input.addFormat(QStringLiteral(R"({"color":"#0000ff"})"));       // format 1
    input.setFormat(4, 4, 1);
    input.addFormat(QStringLiteral(R"({"color":"#00ff00"})")); // format 2
    input.setFormat(9, 5, 2);
    // A spec given with a length of 0 adds no format either.
    input.setFormat(0, 0, QStringLiteral(R"({"color":"#123456"})"));
    QCOMPARE(input.highlighter->formatCount(), 3);
    input.rehighlight();

    QCOMPARE(blockFormats(input.document(), 0),
             (QStringList{"0+3:#ff0000", "4+4:#0000ff", "9+5:#00ff00"}));
}

void TestInputs::rangeWithUnknownFormatIsRefused()
{
    BaseInput input;
    input.addFormat(QStringLiteral("{}"));
    input.addFormat(QStringLiteral("{}"));
    QTest::ignoreMessage(QtWarningMsg, "3  > formatArray.length: 2");
    input.setFormat(0, 5, 3);
    QTest::ignoreMessage(QtWarningMsg, "-1  > formatArray.length: 2");
    input.setFormat(0, 5, -1);
    input.setFormat(0, 0, 7); // length 0: nothing, not even a warning
    QVERIFY(input.highlighter->ranges().isEmpty());
    input.setFormat(0, 5, 1);
    QCOMPARE(input.highlighter->ranges().size(), 1);
}

void TestInputs::clearFormatDropsRanges()
{
    BasePlainInput input;
    input.setPlainText(QStringLiteral("colour"));
    input.setFormat(0, 6, QStringLiteral(R"({"color":"#ff0000"})"));
    input.rehighlight();
    QCOMPARE(blockFormats(input.document(), 0).size(), 1);

    input.clearFormat();
    QCOMPARE(input.highlighter->formatCount(), 0);
    input.rehighlight();
    QCOMPARE(blockFormats(input.document(), 0), QStringList{});
}

void TestInputs::formLook_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The fields of a form share one frame and one accent-coloured focus ring,
// and a combo list highlights in the accent, in both themes.
void TestInputs::formLook()
{
    QFETCH(bool, dark);
    const testsupport::ScopedTheme theme(dark);

    QWidget form;
    auto* column = new VLayout(&form);
    auto* line = new BaseLineInput(&form);
    auto* fixedCombo = new BaseComboView(&form, false);
    auto* editableCombo = new BaseComboView(&form, true);
    auto* date = new DateEdit(&form);
    auto* focused = new BaseLineInput(&form);
    for (BaseComboView* combo : {fixedCombo, editableCombo}) {
        combo->addItem("First");
        combo->addItem("Second");
    }
    for (QWidget* field :
         std::initializer_list<QWidget*>{line, fixedCombo, editableCombo, date, focused})
        column->addWidget(field);
    form.resize(240, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    // The left border, half way down: the frame, not the page behind it.
    const auto border = [](QWidget* field) {
        const QImage image = field->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    const QColor frame = border(date);
    const QColor page = form.palette().color(QPalette::Window);
    QVERIFY2(qAbs(frame.lightness() - page.lightness()) >= 16, qPrintable(frame.name()));
    for (QWidget* field : std::initializer_list<QWidget*>{line, fixedCombo, editableCombo})
        QVERIFY2(border(field) == frame,
                 qPrintable(field->objectName() + " " + border(field).name() + " " + frame.name()));
    QCOMPARE(border(focused), QColor(0x43ae3c));
    // Text starts at the same inset in the line input and the date edit.
    const auto textStart = [](QLineEdit* edit) {
        edit->setCursorPosition(0);
        return edit
            ->mapTo(edit->window(),
                    edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft())
            .x();
    };
    auto* dateText = date->findChild<QLineEdit*>();
    QCOMPARE(textStart(line) - line->x(), textStart(dateText) - date->x());

    for (BaseComboView* combo : {fixedCombo, editableCombo}) {
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        list->setCurrentIndex(list->model()->index(1, 0));
        const QRect row = list->visualRect(list->currentIndex());
        const QImage image = list->viewport()->grab().toImage();
        const QColor shown = image.pixelColor(image.width() - 4, row.center().y());
        // The accent's green over the list's background, not a blue.
        QVERIFY2(shown.green() > shown.red() + 8 && shown.green() > shown.blue() + 8,
                 qPrintable(shown.name()));
        combo->hidePopup();
    }
}

BRIMLET_TEST_MAIN(TestInputs)
#include "tst_inputs.moc"
