#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/seams.h"
#include "script/objects/image_p.h"
#include "script/objects/viewhelper.h"
#include "scripttools.h"
#include "support/fileconditions.h"
#include "support/imagebytes.h"
#include "support/loopwatchdog.h"
#include "support/owntime.h"
#include "support/showndialogs.h"
#include "support/startrecorder.h"
#include "support/testenvironment.h"
#include "widget/inputs/basebutton.h"
#include "widget/inputs/baseinput.h"
#include "widget/inputs/baselineinput.h"
#include "widget/layouts/hlayout.h"
#include "widget/layouts/vlayout.h"
#include "widget/text/baselabel.h"
#include "widget/windows/appdialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace scripttest;

namespace {

// Answers the next modal dialog of class T once it is on screen; the
// blocking call that shows it runs meanwhile.
template <class T> void answerModal(std::function<void(T*)> answer)
{
    auto* poll = new QTimer(qApp);
    auto* deadline = new QElapsedTimer;
    deadline->start();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && deadline->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete deadline;
        if (dialog)
            answer(dialog);
    });
    poll->start();
}

// An EAN-13 barcode of 13 digits: 3 px a module, 10 modules of quiet zone.
QImage ean13(const QByteArray& digits)
{
    static const char* const left[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QByteArray modules = "101";
    for (int i = 1; i <= 6; ++i) {
        QByteArray code = left[digits.at(i) - '0'];
        if (parity[digits.at(0) - '0'][i - 1] == 'G') { // the right code backwards
            for (char& c : code)
                c = c == '0' ? '1' : '0';
            std::reverse(code.begin(), code.end());
        }
        modules += code;
    }
    modules += "01010";
    for (int i = 7; i <= 12; ++i) {
        QByteArray code = left[digits.at(i) - '0'];
        for (char& c : code)
            c = c == '0' ? '1' : '0';
        modules += code;
    }
    modules += "101";
    const int module = 3;
    const int quiet = 10;
    QImage image((modules.size() + 2 * quiet) * module, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int m = 0; m < modules.size(); ++m) {
        if (modules.at(m) != '1')
            continue;
        for (int x = 0; x < module; ++x)
            for (int y = 0; y < image.height(); ++y)
                image.setPixel((quiet + m) * module + x, y, qRgb(0, 0, 0));
    }
    return image;
}

} // namespace

class TestViewHelper final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scriptInterface();

    void layoutLengths_data();
    void layoutLengths();
    void viewGlue();

    void clipboard();

    void imageRule_data();
    void imageRule();
    void scaleToSize_data();
    void scaleToSize();
    void loadedPictures();
    void saveImage();
    void saveImageKeepsOldFileOnFailure();

    void pathInLastDir_data();
    void pathInLastDir();
    void fileDialogsRememberTheFolder();
    void folderDialogs();

    void colours();

    void dataAndTexts();
    void units();
    void screensStayThePrograms();
    void netHelpersGoWithTheirTool();
    void sleepAsyncKeepsEventsGoing();
    void windowClosedWhileItsScriptWaits();
    void windowClosedWhileItsDialogIsOpen();
    void updateVersionAsksFirst();
    void startApp();

    void qrCodes();
    void barcodes();
    void hugePicturesAreNotSearched();

    void fromScript();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestViewHelper::initTestCase()
{
    // Where the build puts the QR code module, which the program finds
    // beside itself.
    QCoreApplication::addLibraryPath(QStringLiteral(BRIMLET_MODULE_DIR));
    loadFallbackLanguageTable(QStringLiteral(":res/lang/lang_en.json"));
}

void TestViewHelper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestViewHelper::cleanup()
{
    m_dir.reset();
    QApplication::clipboard()->clear();
}

// A method with default arguments is offered once per number of arguments.
void TestViewHelper::scriptInterface()
{
    const QMetaObject& meta = ViewHelper::staticMetaObject;
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 110);
    QCOMPARE(meta.constructorCount(), 3);
    QMap<QString, int> overloads;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        ++overloads[QString::fromLatin1(meta.method(i).name())];
    const QMap<QString, int> expected = {
        {"addWidget", 2},
        {"addLayout", 2},
        {"setMargins", 2},
        {"copy", 2},
        {"pastePixmap", 2},
        {"toast", 3},
        {"multiply", 2},
        {"getQRString", 2},
        {"parseColor", 2},
        {"getColor", 2},
        {"getPixmap", 2},
        {"getImage", 2},
        {"scaleToSize", 3},
        {"getWidth", 2},
        {"getHeight", 2},
        {"saveImage", 3},
        {"getSaveFileName", 4},
        {"getSelectFileName", 4},
        {"getSelectFileNames", 3},
        {"getSelectDirName", 3},
        {"getSelectDirNames", 3},
        {"getPX", 4},
        {"getPT", 4},
        {"getPath", 2},
        {"openUrl", 2},
        {"getNetHelper", 2},
        {"evalExpression", 3},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(overloads.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(overloads.size(), 68);
}

void TestViewHelper::layoutLengths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("margin");

    // 96 DPI: 10 pt are 13 px.
    QTest::newRow("pt") << "10" << 13 << 13;
    QTest::newRow("pt suffix") << "10pt" << 13 << 13;
    QTest::newRow("px") << "10px" << 10 << 10;
    QTest::newRow("below 1") << "0.5" << 0 << 0;
    QTest::newRow("negative") << "-4px" << -1 << 0;
    QTest::newRow("no number") << "wide" << 0 << 0;
    QTest::newRow("huge") << "1e9pt" << 0x7FFF << 0x7FFF;
    QTest::newRow("beyond int") << "1e12px" << -1 << 0;
}

void TestViewHelper::layoutLengths()
{
    QFETCH(QString, text);
    QWidget owner;
    auto* layout = new VLayout(&owner);
    ViewHelper::setSpacing(layout, text);
    QFETCH(int, spacing);
    if (spacing == -1) { // the style's spacing
        auto* styled = new VLayout(new QWidget(&owner));
        styled->setSpacing(-1);
        spacing = styled->spacing();
    }
    QCOMPARE(layout->spacing(), spacing);
    ViewHelper::setMargins(layout, text);
    QFETCH(int, margin);
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
    QWidget widget;
    ViewHelper::setMargins(&widget, QStringLiteral("1px"), text, QStringLiteral("3px"),
                           QStringLiteral("4px"));
    QCOMPARE(widget.contentsMargins(), QMargins(1, margin, 3, 4));
}

void TestViewHelper::viewGlue()
{
    QWidget owner;
    auto* line = new BaseLineInput(&owner);
    auto* input = new BaseInput(&owner);
    auto* label = new BaseLabel(&owner);
    auto* button = new BaseButton(&owner, QString());
    for (QWidget* view : QList<QWidget*>{line, input, label, button})
        ViewHelper::setText(view, QStringLiteral("text"));
    QCOMPARE(line->text(), QStringLiteral("text"));
    QCOMPARE(input->toPlainText(), QStringLiteral("text"));
    QCOMPARE(label->text(), QStringLiteral("text"));
    QCOMPARE(button->text(), QStringLiteral("text"));
    ViewHelper::setHint(line, QStringLiteral("hint"));
    ViewHelper::setHint(input, QStringLiteral("hint 2"));
    QCOMPARE(line->placeholderText(), QStringLiteral("hint"));
    QCOMPARE(input->placeholderText(), QStringLiteral("hint 2"));
    ViewHelper::setAcceptRichText(input, false);
    QVERIFY(!input->acceptRichText());

    label->setObjectName(QStringLiteral("name"));
    ViewHelper::setStyleSheet(label, QStringLiteral("#id{font-size:10ptx} #id:hover{}"));
    QCOMPARE(label->styleSheet(), QStringLiteral("#name{font-size:10ptx} #name:hover{}"));
    ViewHelper::setStyleSheet(label, QStringLiteral("color:red;font-size:10ptx"));
    QCOMPARE(label->styleSheet(), QStringLiteral("color:red;font-size:10ptx"));

    ViewHelper::setSize(label, QStringLiteral("30px"), QStringLiteral("15")); // 15 pt: 20 px
    QCOMPARE(label->minimumSize(), QSize(30, 20));
    QCOMPARE(label->maximumSize(), QSize(30, 20));

    // Layouts in layouts, but never one inside itself or its own child.
    auto* outer = new HLayout(&owner);
    auto* inner = new VLayout;
    ViewHelper::addLayout(outer, inner, 2);
    QCOMPARE(outer->count(), 1);
    QCOMPARE(outer->stretch(0), 2);
    ViewHelper::addLayout(outer, outer);
    ViewHelper::addLayout(inner, outer);
    QCOMPARE(outer->count(), 1);
    QCOMPARE(inner->count(), 0);
    ViewHelper::addWidget(outer, label, 3);
    ViewHelper::addStretch(outer, 1);
    QCOMPARE(outer->count(), 3);
    QCOMPARE(outer->stretch(1), 3);

    // Targets of other classes, and none, are left alone.
    ViewHelper::setText(&owner, QStringLiteral("x"));
    ViewHelper::setHint(label, QStringLiteral("x"));
    ViewHelper::setWidth(outer, QStringLiteral("10px"));
    ViewHelper::setMargins(nullptr, QStringLiteral("4"));
    ViewHelper::addWidget(nullptr, label);
    ViewHelper::setStyleSheet(nullptr, QStringLiteral("#id{}"));
    QCOMPARE(label->text(), QStringLiteral("text"));
}

void TestViewHelper::clipboard()
{
    ViewHelper::setClipboardData(QStringLiteral("first"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first"));
    ViewHelper::copy(QStringLiteral("second"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second"));

    QVERIFY(ViewHelper::pastePixmap().isNull()); // text only
    ViewHelper::copy(filled(QSize(40, 20), Qt::red));
    QCOMPARE(ViewHelper::pastePixmap().size(), QSize(40, 20));
    QCOMPARE(ViewHelper::pastePixmap(10).size(), QSize(10, 5));
    ViewHelper::copyImage(filled(QSize(6, 8), Qt::blue));
    const QPixmap pasted = ViewHelper::pastePixmap(0);
    QCOMPARE(pasted.size(), QSize(6, 8));
    QCOMPARE(pasted.toImage().pixelColor(2, 2), QColor(Qt::blue));
}

void TestViewHelper::imageRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("square") << QSize(400, 400) << 100 << QSize(100, 100);
    QTest::newRow("wide") << QSize(400, 100) << 200 << QSize(200, 50);
    QTest::newRow("tall") << QSize(100, 400) << 200 << QSize(50, 200);
    QTest::newRow("fits") << QSize(100, 40) << 100 << QSize(100, 40);
    QTest::newRow("no limit") << QSize(400, 300) << 0 << QSize(400, 300);
    QTest::newRow("negative limit") << QSize(400, 300) << -5 << QSize(400, 300);
    QTest::newRow("one pixel") << QSize(1, 1) << 1 << QSize(1, 1);
}

void TestViewHelper::imageRule()
{
    QFETCH(QSize, size);
    QFETCH(int, maxSize);
    QTEST(scaleDownToMax(filled(size, Qt::red), maxSize).size(), "expected");
    QTEST(scaleDownToMax(filled(size, Qt::red).toImage(), maxSize).size(), "expected");
}

void TestViewHelper::scaleToSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("down, wide") << QSize(400, 200) << 100 << false << QSize(100, 50);
    QTest::newRow("down, tall") << QSize(200, 400) << 100 << true << QSize(50, 100);
    QTest::newRow("up without auto") << QSize(20, 10) << 100 << false << QSize(100, 50);
    QTest::newRow("small with auto") << QSize(20, 10) << 100 << true << QSize(20, 10);
    QTest::newRow("square") << QSize(30, 30) << 60 << false << QSize(60, 60);
    QTest::newRow("negative") << QSize(30, 20) << -1 << false << QSize(30, 20);
    QTest::newRow("above 64 megapixels") << QSize(30, 20) << 10000 << false << QSize(0, 0);
    QTest::newRow("long and thin") << QSize(100, 1) << 20000 << false << QSize(20000, 200);
}

void TestViewHelper::scaleToSize()
{
    QFETCH(QSize, size);
    QFETCH(int, maxSize);
    QFETCH(bool, autoScale);
    QTEST(ViewHelper::scaleToSize(filled(size, Qt::red), maxSize, autoScale).size(), "expected");
    QCOMPARE(ViewHelper::scaleToSize(filled(size, Qt::red)).size(), size);
}

void TestViewHelper::loadedPictures()
{
    const QString path = m_dir->filePath(QStringLiteral("big.png"));
    QVERIFY(writeBytes(path, testsupport::pngBytes(QSize(1600, 1200), Qt::green)));
    QCOMPARE(ViewHelper::getPixmap(path, 400).size(), QSize(400, 300));
    QCOMPARE(ViewHelper::getPixmap(path).size(), QSize(1600, 1200));
    std::unique_ptr<Image> image(ViewHelper::getImage(path, 120));
    QCOMPARE(image->pixmap().size(), QSize(120, 90));
    QCOMPARE(image->parent(), nullptr);

    const QString text = m_dir->filePath(QStringLiteral("text.png"));
    QVERIFY(writeBytes(text, "no picture"));
    for (const QString& bad :
         {text, m_dir->filePath(QStringLiteral("missing.png")), m_dir->path(), QString()}) {
        QVERIFY2(ViewHelper::getPixmap(bad, 10).isNull(), qPrintable(bad));
        std::unique_ptr<Image> none(ViewHelper::getImage(bad));
        QVERIFY(none->isNull());
    }
    QCOMPARE(ViewHelper::getWidth(ViewHelper::getPixmap(path, 7)), 7);
    // An icon file of several sizes (16 to 128 px) gives its largest, which
    // stays sharp where the about page draws it.
    const QString icon = QStringLiteral(":res/img/brimlet.ico");
    QCOMPARE(ViewHelper::getPixmap(icon).size(), QSize(128, 128));
    QCOMPARE(ViewHelper::getPixmap(icon, 40).size(), QSize(40, 40));
    QCOMPARE(ViewHelper::getHeight(QImage(3, 9, QImage::Format_RGB32)), 9);
    QVERIFY(ViewHelper::isNull(QPixmap()));
}

void TestViewHelper::saveImage()
{
    const QPixmap red = filled(QSize(5, 3), Qt::red);
    struct Case
    {
        const char* name;
        const char* format;
        const char* expectedFormat;
    } cases[] = {
        {"a.png", "", "png"},     // from the suffix
        {"b.JPG", "", "jpeg"},    // any case
        {"c", "bmp", "bmp"},      // as asked
        {"d.png", "jpg", "jpeg"}, // the format wins over the suffix
    };
    for (const Case& c : cases) {
        const QString path = m_dir->filePath(QLatin1String(c.name));
        QVERIFY2(ViewHelper::saveImage(red, path, QLatin1String(c.format)), c.name);
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray(c.expectedFormat));
        QCOMPARE(reader.size(), QSize(5, 3));
    }
    // No format to be had: nothing written.
    for (const char* name : {"e.nothing", "f"}) {
        QVERIFY2(!ViewHelper::saveImage(red, m_dir->filePath(QLatin1String(name))), name);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QLatin1String(name))));
    }
    const QString low = m_dir->filePath(QStringLiteral("low.jpg"));
    const QString high = m_dir->filePath(QStringLiteral("high.jpg"));
    const QPixmap noise = QPixmap::fromImage(ean13("4006381333931"));
    QVERIFY(ViewHelper::saveImage(noise, low, QString(), 5));
    QVERIFY(ViewHelper::saveImage(noise, high, QString(), 100));
    QVERIFY(QFileInfo(low).size() < QFileInfo(high).size());

    QVERIFY(!ViewHelper::saveImage(QPixmap(), m_dir->filePath(QStringLiteral("null.png"))));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("null.png"))));
    QVERIFY(!ViewHelper::saveImage(red, m_dir->filePath(QStringLiteral("x.png")),
                                   QStringLiteral("no-such-format")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not open$")));
    QVERIFY(!ViewHelper::saveImage(red, m_dir->path(), QStringLiteral("png"))); // a folder
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not open$")));
    QVERIFY(!ViewHelper::saveImage(red, m_dir->filePath(QStringLiteral("missing/x.png"))));
}

void TestViewHelper::saveImageKeepsOldFileOnFailure()
{
    const QString path = m_dir->filePath(QStringLiteral("kept.png"));
    QVERIFY(writeBytes(path, "old picture"));
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    {
        const testsupport::FileSizeLimit full(4096);
        QVERIFY(full.ok());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("write failed$")));
        QVERIFY(!ViewHelper::saveImage(QPixmap::fromImage(noise), path));
    }
    QCOMPARE(readBytes(path), QByteArray("old picture"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"kept.png"}));
}

void TestViewHelper::pathInLastDir_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("lastDir");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "/home/a"
                           << "/home/a";
    QTest::newRow("bare name") << "x.txt"
                               << "/home/a"
                               << "/home/a/x.txt";
    QTest::newRow("last ends with /") << "x.txt"
                                      << "/home/a/"
                                      << "/home/a/x.txt";
    QTest::newRow("last ends with \\") << "x.txt"
                                       << "C:\\a\\"
                                       << "C:\\a\\x.txt";
    QTest::newRow("slash") << "b/x.txt"
                           << "/home/a"
                           << "b/x.txt";
    QTest::newRow("backslash") << "b\\x"
                               << "/home/a"
                               << "b\\x";
    QTest::newRow("absolute") << "/tmp"
                              << "/home/a"
                              << "/tmp";
    QTest::newRow("no last folder") << "x"
                                    << ""
                                    << "/x";
}

void TestViewHelper::pathInLastDir()
{
    QFETCH(QString, dir);
    QFETCH(QString, lastDir);
    QTEST(::pathInLastDir(dir, lastDir), "expected");
}

void TestViewHelper::fileDialogsRememberTheFolder()
{
    const QString start = m_dir->filePath(QStringLiteral("start"));
    const QString chosenFolder = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(start));
    QVERIFY(QDir().mkpath(chosenFolder + QStringLiteral("/inner")));
    const QString file = chosenFolder + QStringLiteral("/a.txt");
    QVERIFY(writeBytes(file, "a"));
    lastDir = start;

    // Cancelled: nothing chosen, nothing remembered.
    QString shownFolder;
    QString title;
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        dialog->reject();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getSelectFileName(), QString());
    }
    QCOMPARE(shownFolder, start);
    QCOMPARE(title, ::tr("Select File"));
    QCOMPARE(lastDir, start);

    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getSelectFileName(QStringLiteral("Pick")), file);
    }
    QCOMPARE(title, QStringLiteral("Pick"));
    QCOMPARE(lastDir, chosenFolder);
    QCOMPARE(globalConfig.getString("lastDir", QString()), chosenFolder);

    // A chosen folder makes its parent the last folder; a bare name starts
    // inside the last folder.
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        shownFolder = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        dialog->selectFile(chosenFolder + QStringLiteral("/inner"));
        static_cast<QDialog*>(dialog)->accept();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getSelectDirName(QString(), QStringLiteral("inner")),
                 chosenFolder + QStringLiteral("/inner"));
    }
    QCOMPARE(shownFolder, chosenFolder + QStringLiteral("/inner"));
    QCOMPARE(title, ::tr("Select Folder"));
    QCOMPARE(lastDir, chosenFolder);

    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(start + QStringLiteral("/new.txt"));
        static_cast<QDialog*>(dialog)->accept();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getSaveFileName(QString(), start), start + QStringLiteral("/new.txt"));
    }
    QCOMPARE(lastDir, start);
    QCOMPARE(globalConfig.getString("lastDir", QString()), start);
}

void TestViewHelper::folderDialogs()
{
    const QString a = m_dir->filePath(QStringLiteral("a"));
    const QString b = m_dir->filePath(QStringLiteral("b"));
    QVERIFY(QDir().mkpath(a));
    QVERIFY(QDir().mkpath(b));
    lastDir = m_dir->path();

    QPointer<QFileDialog> shown;
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        shown = dialog;
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(m_dir->path());
        dialog->selectFile(QStringLiteral("\"a\" \"b\""));
        static_cast<QDialog*>(dialog)->accept();
    });
    QStringList chosen;
    {
        const testsupport::LoopWatchdog watchdog;
        chosen = ViewHelper::getSelectDirNames();
    }
    chosen.sort();
    QCOMPARE(chosen, QStringList({a, b}));
    QCOMPARE(lastDir, m_dir->path());
    QTRY_VERIFY(!shown); // deleted afterwards

    answerModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getSelectDirNames(QStringLiteral("t"), a), QStringList());
    }

    // Several files.
    QVERIFY(writeBytes(a + QStringLiteral("/1.txt"), "1"));
    QVERIFY(writeBytes(a + QStringLiteral("/2.txt"), "2"));
    answerModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(QStringLiteral("\"1.txt\" \"2.txt\""));
        static_cast<QDialog*>(dialog)->accept();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        chosen = ViewHelper::getSelectFileNames(QString(), a);
    }
    chosen.sort();
    QCOMPARE(chosen, QStringList({a + QStringLiteral("/1.txt"), a + QStringLiteral("/2.txt")}));
    QCOMPARE(lastDir, a);
}

void TestViewHelper::colours()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56, 0x80));
    QApplication::setPalette(palette);
    QCOMPARE(ViewHelper::getColorText(QPalette::Highlight), QStringLiteral("#123456"));
    QCOMPARE(ViewHelper::getColorText(QPalette::Base), QStringLiteral("#80123456"));
    QCOMPARE(ViewHelper::getColorText(-1), QString());
    QCOMPARE(ViewHelper::getColorText(QPalette::NColorRoles), QString());
    QCOMPARE(ViewHelper::getColorText(1 << 30), QString());
    QCOMPARE(ViewHelper::parseColor(QStringLiteral("#8f00")), QColor(255, 0, 0, 136));
    QCOMPARE(ViewHelper::parseColor(0xF00u), QColor(255, 0, 0));

    QColor start;
    answerModal<QColorDialog>([&](QColorDialog* dialog) {
        start = dialog->currentColor();
        dialog->setCurrentColor(QColor(10, 20, 30));
        static_cast<QDialog*>(dialog)->accept();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QCOMPARE(ViewHelper::getColor(QStringLiteral("#80ff0000")).rgb(), QColor(10, 20, 30).rgb());
    }
    QCOMPARE(start.rgb(), QColor(Qt::red).rgb());

    answerModal<QColorDialog>([&](QColorDialog* dialog) {
        start = dialog->currentColor();
        dialog->reject();
    });
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(!ViewHelper::getColor().isValid());
    }
    QCOMPARE(start, QColor(Qt::white));
}

void TestViewHelper::dataAndTexts()
{
    // Digests by name, any case; SHA-512 is itself, not MD5.
    QCOMPARE(ViewHelper::getInfo(QStringLiteral("md5"), "abc"),
             QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(ViewHelper::getInfo(QStringLiteral("SHA256"), "abc"),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(ViewHelper::getInfo(QStringLiteral("Sha512"), "abc"),
             QCryptographicHash::hash("abc", QCryptographicHash::Sha512).toHex());
    QCOMPARE(ViewHelper::getInfo(QStringLiteral("nonsense"), "abc"),
             ViewHelper::getInfo(QStringLiteral("Md5"), "abc"));

    QCOMPARE(ViewHelper::getBase64(QByteArray("\xff\x00\x01"
                                              "abc",
                                              6)),
             QByteArray("/wABYWJj"));
    QCOMPARE(ViewHelper::fromBase64("/wABYWJj"), QByteArray("\xff\x00\x01"
                                                            "abc",
                                                            6));
    QCOMPARE(ViewHelper::fromBase64("not base 64 !"), QByteArray::fromBase64("not base 64 !"));

    const QByteArray utf8 = QStringLiteral("\u4E2D\u6587").toUtf8();
    const QByteArray gb =
        ViewHelper::parseCodec(utf8, QStringLiteral("UTF-8"), QStringLiteral("GB18030"));
    QCOMPARE(gb, QByteArray("\xD6\xD0\xCE\xC4"));
    QCOMPARE(ViewHelper::parseCodec(gb, QStringLiteral("gb18030"), QStringLiteral("utf-8")), utf8);
    QCOMPARE(ViewHelper::parseCodec(utf8, QStringLiteral("no such codec"), QStringLiteral("UTF-8")),
             QByteArray());
    QCOMPARE(ViewHelper::parseCodec(utf8, QStringLiteral("UTF-8"), QString()), QByteArray());

    QCOMPARE(ViewHelper::getPath(QStringLiteral("file:///home/a")), QStringLiteral("/home/a"));
    QCOMPARE(ViewHelper::getPath(QUrl(QStringLiteral("file:///tmp/d/"))), QStringLiteral("/tmp/d"));
    QCOMPARE(ViewHelper::getAppRes(QStringLiteral("Select File")), ::tr("Select File"));
    QCOMPARE(ViewHelper::getRes(QStringLiteral("no such key")), QStringLiteral("no such key"));
    QVERIFY(ViewHelper::allAddressesString().contains(QStringLiteral("127.0.0.1")));
    QVERIFY(ViewHelper::getElapsedTime() >= 0);
}

void TestViewHelper::units()
{
    // 96 DPI throughout.
    QCOMPARE(ViewHelper::getPX(QStringLiteral("9")), 12);
    QCOMPARE(ViewHelper::getPX(QStringLiteral("9px")), 9);
    QCOMPARE(ViewHelper::getPT(QStringLiteral("12px")), 9);
    QCOMPARE(ViewHelper::getPT(QStringLiteral("12pt")), 12);
    QCOMPARE(ViewHelper::getPT(QStringLiteral("0.5px")), 0);
    QCOMPARE(ViewHelper::getPX(3), 4.0);
    QCOMPARE(ViewHelper::getPX(), 96.0 / 72);
    QCOMPARE(ViewHelper::getPT(4), 3.0);
    QCOMPARE(ViewHelper::getPT(), 72.0 / 96);
    QWidget view;
    QCOMPARE(ViewHelper::getPX(QStringLiteral("72"), &view), 96);
}

// A script that lets go of a screen must not delete it.
void TestViewHelper::screensStayThePrograms()
{
    RunningTool tool(2401, "function main() {}");
    QVERIFY(tool.ran);
    const QJSValue count = tool.eval(R"(
        (function () {
            var all = ViewHelper.screens();
            var primary = ViewHelper.primaryScreen();
            var focused = ViewHelper.focusedScreen();
            return [all.length, primary.name === focused.name];
        })();
    )");
    QVERIFY2(!count.isError(), qPrintable(count.toString()));
    QCOMPARE(count.property(0).toInt(), QGuiApplication::screens().size());
    QVERIFY(count.property(1).toBool());
    QPointer<QScreen> primary = QGuiApplication::primaryScreen();
    tool.window->engine->collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(primary);
    QCOMPARE(QQmlEngine::objectOwnership(primary), QQmlEngine::CppOwnership);
}

// A helper the script never starts never reports and so never deletes
// itself; one without a parent goes with its tool's window.
void TestViewHelper::netHelpersGoWithTheirTool()
{
    auto tool = std::make_unique<RunningTool>(2407, R"(
        var loose = ViewHelper.getNetHelper();
        var owned = ViewHelper.getNetHelper(mainView);
        function drop() { loose = null; owned = null; gc(); })");
    QVERIFY(tool->ran);
    const QPointer<QObject> loose = tool->global("loose").toQObject();
    const QPointer<QObject> owned = tool->global("owned").toQObject();
    QVERIFY(loose && owned);
    QCOMPARE(loose->parent(), tool->window.get());
    QCOMPARE(owned->parent(), tool->window->mainView);
    // Dropped by the script, they stay until they report or the tool goes.
    tool->eval("drop()");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(loose && owned);
    tool.reset();
    QVERIFY(!loose);
    QVERIFY(!owned);
}

void TestViewHelper::sleepAsyncKeepsEventsGoing()
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    testsupport::OwnTime clock;
    ViewHelper helper;
    {
        const testsupport::LoopWatchdog watchdog;
        helper.sleepAsync(120);
    }
    QVERIFY(clock.wallElapsed() >= 120);
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(ticks > 2);

    clock.restart();
    helper.sleepAsync(0);
    helper.sleepAsync(-5);
    ViewHelper::sleep(-5);
    // No wait at all: the bound is for the sanitizers, not for a wait.
    QVERIFY(clock.elapsed() < 1000);
}

// The window goes once the script's call has returned; the script does not
// run on after its window closed.
void TestViewHelper::windowClosedWhileItsScriptWaits()
{
    const QPointer<JSWindow> window = openClosingTool(2405, "var inner = 0, after = 0;");
    QVERIFY(window && window->engine);
    // The window closes in a second wait, begun by a timer during the first.
    const QJSValue result = window->engine->evaluate(R"(
        var timer = new Timer(mainView);
        timer.singleShot = true;
        timer.timeout.connect(function () { ViewHelper.sleepAsync(300); inner = 1; });
        timer.start(10);
    )");
    QVERIFY(!result.isError());
    QTimer::singleShot(100, window, &QWidget::close);
    {
        const testsupport::LoopWatchdog watchdog;
        window->engine->evaluate("ViewHelper.sleepAsync(200); after = 1;");
    }
    QVERIFY(window);
    QVERIFY(window->engine->isInterrupted());
    QCOMPARE(window->engine->globalObject().property("inner").toInt(), 0);
    QCOMPARE(window->engine->globalObject().property("after").toInt(), 0);
    QTRY_VERIFY(!window);
}

// A tool's window closed while the tool's file or colour dialog is open (by
// a timer of the tool) goes once the dialog is over, not under the script
// that waits for the dialog.
void TestViewHelper::windowClosedWhileItsDialogIsOpen()
{
    const auto closeDuring = [](const char* call, auto answer) {
        const QPointer<JSWindow> window = openClosingTool(2408, "function main() {}");
        QVERIFY(window && window->engine);
        answer(window);
        {
            const testsupport::LoopWatchdog watchdog;
            window->engine->evaluate(QString::fromLatin1(call));
        }
        QVERIFY(window);
        QTRY_VERIFY(!window);
    };
    closeDuring("ViewHelper.getSelectFileName()", [](QPointer<JSWindow> window) {
        answerModal<QFileDialog>([window](QFileDialog* dialog) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dialog->reject();
        });
    });
    closeDuring("ViewHelper.getColor()", [](QPointer<JSWindow> window) {
        answerModal<QColorDialog>([window](QColorDialog* dialog) {
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dialog->reject();
        });
    });
}

void TestViewHelper::updateVersionAsksFirst()
{
    QList<QWidget*> downloads;
    setUpdateDownloadHook([&downloads](QWidget* parent) {
        downloads.append(parent);
        return true;
    });
    RunningTool tool(2402, "function main() {}");
    QVERIFY(tool.ran);

    QString message;
    testsupport::answerNextDialog(::tr("Cancel"), &message);
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(!tool.eval("ViewHelper.updateVersion()").toBool());
    }
    QCOMPARE(message,
             trWithArg(QStringLiteral("tip_tool_update"), QStringLiteral("<b>Tool 2402</b>")));
    QVERIFY(message.startsWith(QLatin1String("<b>Tool 2402</b> wants to")));
    QVERIFY(downloads.isEmpty());

    testsupport::answerNextDialog(::tr("Allow"));
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(tool.eval("ViewHelper.updateVersion()").toBool());
    }
    QCOMPARE(downloads, QList<QWidget*>({tool.window.get()}));

    // A window closed while its tool asks goes once the question is over.
    {
        const QPointer<JSWindow> closing = openClosingTool(2406, "var asked = 0;");
        QVERIFY(closing && closing->engine);
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, closing] {
            QPointer<AppDialog> dialog = testsupport::shownDialog();
            if (!dialog)
                return;
            poll->deleteLater();
            closing->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (dialog)
                dialog->cancel();
        });
        poll->start();
        {
            const testsupport::LoopWatchdog watchdog;
            // The closed window's script is stopped: no answer comes back.
            const QJSValue answer = closing->engine->evaluate("asked = ViewHelper.updateVersion()");
            QVERIFY(answer.isError());
        }
        QVERIFY(closing);
        QTRY_VERIFY(!closing);
        QCOMPARE(downloads.size(), 1);
    }

    // Without a window to ask over, the answer is no.
    ViewHelper loose;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no tool window")));
    QVERIFY(!loose.updateVersion());
    QCOMPARE(downloads.size(), 1);

    // Nobody to download yet.
    setUpdateDownloadHook(nullptr);
    testsupport::answerNextDialog(::tr("Allow"));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("seam UpdateDownloadHook is not filled")));
    {
        const testsupport::LoopWatchdog watchdog;
        QVERIFY(!tool.eval("ViewHelper.updateVersion()").toBool());
    }
}

void TestViewHelper::startApp()
{
    testsupport::StartRecorder starts;
    RunningTool tool(2403, "function main() { ViewHelper.startApp(1002); }");
    QVERIFY(tool.ran);
    QCOMPARE(starts.calls.size(), 1);
    QCOMPARE(starts.calls.at(0).info.id, 1002);
    QCOMPARE(starts.calls.at(0).parent, tool.window.get());
    QCOMPARE(starts.calls.at(0).source, int(LaunchFromScript));
    QCOMPARE(starts.calls.at(0).newWindow, false);
}

void TestViewHelper::qrCodes()
{
    const QString text = QStringLiteral("https://example.org/?q=\u4E2D\u6587&n=1");
    const QImage code = ViewHelper::getQRImage(text, 200);
    QCOMPARE(code.size(), QSize(200, 200));
    QVERIFY(!code.hasAlphaChannel() || code.pixelColor(0, 0).alpha() == 255);
    // No border: the finder pattern starts in the corner.
    QCOMPARE(qGray(code.pixel(1, 1)), 0);
    QCOMPARE(ViewHelper::getQRString(code), text);
    const QPixmap pixmap = ViewHelper::getQRPixmap(QStringLiteral("pixmap"), 120);
    QCOMPARE(pixmap.size(), QSize(120, 120));
    QCOMPARE(ViewHelper::getQRString(pixmap), QStringLiteral("pixmap"));

    // A code in a bigger photo-like picture.
    QImage scene(500, 400, QImage::Format_RGB32);
    scene.fill(QColor(230, 230, 230));
    QPainter(&scene).drawImage(150, 100, ViewHelper::getQRImage(QStringLiteral("scene"), 180));
    QCOMPARE(ViewHelper::getQRString(scene), QStringLiteral("scene"));

    QCOMPARE(ViewHelper::getQRString(filled(QSize(100, 100), Qt::white)), QString());
    QCOMPARE(ViewHelper::getQRString(QImage()), QString());
    QCOMPARE(ViewHelper::getQRString(QPixmap()), QString());
    QVERIFY(ViewHelper::getQRImage(QStringLiteral("x"), 0).isNull());
    QVERIFY(ViewHelper::getQRImage(QStringLiteral("x"), -5).isNull());
    QVERIFY(ViewHelper::getQRImage(QStringLiteral("x"), 8001).isNull()); // 64 megapixels
    QVERIFY(ViewHelper::getQRPixmap(QStringLiteral("x"), 1 << 30).isNull());
    // More than a QR code holds.
    QVERIFY(ViewHelper::getQRImage(QString(8000, QLatin1Char('x')), 100).isNull());
}

void TestViewHelper::barcodes()
{
    QCOMPARE(ViewHelper::getQRString(ean13("4006381333931")), QStringLiteral("4006381333931"));
    QCOMPARE(ViewHelper::getQRString(ean13("9780201379624")), QStringLiteral("9780201379624"));
    QCOMPARE(ViewHelper::getQRString(QPixmap::fromImage(ean13("5901234123457"))),
             QStringLiteral("5901234123457"));
}

void TestViewHelper::hugePicturesAreNotSearched()
{
    // Above 64 megapixels, with a readable code in its corner.
    QImage huge(8200, 8000, QImage::Format_Mono);
    huge.fill(1);
    const QImage code = ViewHelper::getQRImage(QStringLiteral("huge"), 200);
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            huge.setPixel(x + 20, y + 20, qGray(code.pixel(x, y)) > 127 ? 1 : 0);
    const testsupport::OwnTime clock;
    QCOMPARE(ViewHelper::getQRString(huge), QString());
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(ViewHelper::getQRString(huge.copy(0, 0, 400, 400)), QStringLiteral("huge"));
}

// The toolbox as a tool's script reaches it.
void TestViewHelper::fromScript()
{
    RunningTool tool(2404, R"js(
        var results = {};
        function main() {
            results.add = ViewHelper.add("99999999999999999", "1");
            results.multiply = [Native.multiply("123456789012345678901234567890", "3"),
                                Native.multiply("12", 3)];
            results.hex = [ViewHelper.toHex("255", "16"), ViewHelper.toHex("255", "0"),
                           ViewHelper.toHex10("ff", "16")];
            results.colour = ViewHelper.parseColor("#80ff0000");
            results.colourNumber = ViewHelper.parseColor(0xF00);
            results.qr = ViewHelper.getQRString(ViewHelper.getQRImage("from a tool", 150));
            results.calc = ViewHelper.evalExpression("2×(3+4)");
            results.calcDecimals = ViewHelper.evalExpression("2/3", 3);
            results.hash = ViewHelper.getInfo("sha1", "abc");
            results.px = ViewHelper.getPX("9");
            results.scaled = ViewHelper.getWidth(ViewHelper.scaleToSize(
                ViewHelper.getQRPixmap("s", 40), 10));
        }
    )js");
    QVERIFY(tool.ran);
    const QJSValue r = tool.global("results");
    QCOMPARE(r.property("add").toString(), QStringLiteral("100000000000000000"));
    QCOMPARE(r.property("multiply").property(0).toString(),
             QStringLiteral("370370367037037036703703703670"));
    QCOMPARE(r.property("multiply").property(1).toString(), QStringLiteral("36"));
    QCOMPARE(r.property("hex").property(0).toString(), QStringLiteral("FF"));
    QCOMPARE(r.property("hex").property(1).toString(), QString());
    QCOMPARE(r.property("hex").property(2).toString(), QStringLiteral("255"));
    QCOMPARE(r.property("colour").toVariant().value<QColor>(), QColor(255, 0, 0, 128));
    QCOMPARE(r.property("colourNumber").toVariant().value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(r.property("qr").toString(), QStringLiteral("from a tool"));
    QCOMPARE(r.property("calc").toString(), QStringLiteral("14"));
    QCOMPARE(r.property("calcDecimals").toString(), QStringLiteral("0.666"));
    QCOMPARE(r.property("hash").toString(),
             QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    QCOMPARE(r.property("px").toInt(), 12);
    QCOMPARE(r.property("scaled").toInt(), 10);
}

BRIMLET_TEST_MAIN(TestViewHelper)
#include "tst_viewhelper.moc"
