#include "core/data/globals.h"
#include "core/data/translations.h"
#include "widget/containers/appmenu.h"
#include "widget/display/imageview.h"

#include "support/imagebytes.h"
#include "support/ownmethods.h"
#include "support/shownmenus.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMovie>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// An animated GIF of one colour per frame. Every pixel is written right
// after a clear code, so the LZW table never grows and the codes stay three
// bits wide: no compressor needed.
QByteArray makeGif(const QSize& size, const QList<QColor>& frames)
{
    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif += char(value & 0xff);
        gif += char((value >> 8) & 0xff);
    };
    word(size.width());
    word(size.height());
    gif += char(0x91); // a global table of four colours
    gif += char(0);
    gif += char(0);
    for (int i = 0; i < 4; ++i) {
        const QColor colour = frames.value(i, Qt::black);
        gif += char(colour.red());
        gif += char(colour.green());
        gif += char(colour.blue());
    }
    gif += QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int frame = 0; frame < frames.size(); ++frame) {
        gif += QByteArray("\x21\xf9\x04\x00", 4);
        word(10); // 1/10 s
        gif += QByteArray("\x00\x00", 2);
        gif += char(0x2c);
        word(0);
        word(0);
        word(size.width());
        word(size.height());
        gif += char(0);
        gif += char(2); // minimum code size: codes of 3 bits, clear 4, end 5

        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto code = [&](int value) {
            bits |= quint32(value) << count;
            count += 3;
            while (count >= 8) {
                data += char(bits & 0xff);
                bits >>= 8;
                count -= 8;
            }
        };
        for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
            code(4);
            code(frame);
        }
        code(5);
        if (count > 0)
            data += char(bits & 0xff);
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif += char(block.size());
            gif += block;
        }
        gif += char(0);
    }
    gif += char(0x3b);
    return gif;
}

QPixmap filled(const QSize& size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

QSize shownSize(const ImageView& view)
{
    return view.QLabel::pixmap(Qt::ReturnByValue).size();
}

QStringList actionTexts(const AppMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

void rightClick(QWidget* view, QPoint moved = QPoint(), Qt::MouseButton button = Qt::RightButton)
{
    const QPoint press(10, 10);
    QTest::mousePress(view, button, {}, press);
    QTest::mouseRelease(view, button, {}, press + moved);
}

// Answers the next file dialog, with `path` or by cancelling when it is empty,
// and records what it showed.
class SaveDialogAnswer final : public QObject
{
public:
    explicit SaveDialogAnswer(const QString& path) : m_path(path)
    {
        connect(&m_timer, &QTimer::timeout, this, &SaveDialogAnswer::poll);
        m_timer.start(20);
    }

    bool seen = false;
    QString directory;
    QString suggested;
    QString caption;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        m_timer.stop();
        seen = true;
        directory = dialog->directory().absolutePath();
        suggested = dialog->selectedFiles().value(0);
        caption = dialog->windowTitle();
        if (m_path.isEmpty()) {
            dialog->reject();
        } else {
            // selectFile leaves the name field alone while it has the focus.
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            dialog->selectFile(m_path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
            // Never left blocking the test: a refused name fails it instead.
            if (dialog->isVisible())
                dialog->reject();
        }
    }

    QString m_path;
    QTimer m_timer;
};

QAction* menuAction(ImageView* view, const QString& text)
{
    rightClick(view);
    AppMenu* menu = testsupport::shownMenu<AppMenu>(view);
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestImageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void scriptInterface();
    void scaling_data();
    void scaling();
    void setData_data();
    void setData();
    void setImage();

    void menu_data();
    void menu();
    void copyPicture();
    void saveWithoutAutoSaveOnlySignals();
    void saveShownPicture();
    void saveAnimationUnchanged();
    void stillPictureAfterMovieIsWhatIsSaved();
    void saveAfterClearDoesNothing();

private:
    QTemporaryDir m_dir;
    ImageView* m_view = nullptr;
};

void TestImageView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("first")));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("second")));
}

void TestImageView::init()
{
    lastDir = m_dir.filePath(QStringLiteral("first"));
    m_view = new ImageView;
    m_view->resize(300, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestImageView::cleanup()
{
    testsupport::closeMenus<AppMenu>(m_view);
    delete m_view;
    m_view = nullptr;
}

void TestImageView::scriptInterface()
{
    QCOMPARE(testsupport::ownMethods(ImageView::staticMetaObject),
             QStringList({"public signal void onSave()", "public slot void setImage(ImageData)",
                          "public slot void setPixmap(QPixmap,int,bool)",
                          "public slot void setPixmap(QPixmap,int)",
                          "public slot void setPixmap(QPixmap)",
                          "public slot bool setData(QByteArray,QString)",
                          "public slot bool setData(QByteArray)", "public slot void clear()",
                          "public slot bool canSave()", "public slot void setCanSave(bool)",
                          "public slot bool autoSave()", "public slot void setAutoSave(bool)",
                          "public slot void setScaledContents(bool)"}));
    QCOMPARE(testsupport::constructors(ImageView::staticMetaObject),
             QStringList({"ImageView(QWidget*)", "ImageView()"}));
    const QMetaObject& meta = ImageView::staticMetaObject;
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 2);
    QCOMPARE(meta.property(meta.propertyOffset()).name(), "canSave");
    QCOMPARE(meta.property(meta.propertyOffset() + 1).name(), "autoSave");

    QCOMPARE(m_view->objectName(), QStringLiteral("Image"));
    QCOMPARE(m_view->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(!m_view->canSave() && !m_view->autoSave());
    QVERIFY(m_view->QObject::setProperty("autoSave", true));
    QVERIFY(m_view->canSave()); // switching autoSave on offers the menu too
    m_view->setAutoSave(false);
    QVERIFY(m_view->canSave());
}

void TestImageView::scaling_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("enlarged to the bound") << QSize(100, 50) << 200 << false << QSize(200, 100);
    QTest::newRow("auto scale keeps a small one")
        << QSize(100, 50) << 200 << true << QSize(100, 50);
    QTest::newRow("shrunk") << QSize(100, 50) << 80 << false << QSize(80, 40);
    QTest::newRow("shrunk with auto scale") << QSize(100, 50) << 80 << true << QSize(80, 40);
    QTest::newRow("tall enlarged by height") << QSize(50, 100) << 200 << false << QSize(100, 200);
    QTest::newRow("tall kept") << QSize(50, 100) << 200 << true << QSize(50, 100);
    QTest::newRow("tall shrunk by height") << QSize(50, 100) << 40 << true << QSize(20, 40);
    QTest::newRow("no bound") << QSize(100, 50) << -1 << false << QSize(100, 50);
    QTest::newRow("square at the bound") << QSize(100, 100) << 100 << true << QSize(100, 100);
}

void TestImageView::scaling()
{
    QFETCH(QSize, picture);
    QFETCH(int, maxSize);
    QFETCH(bool, autoScale);
    QFETCH(QSize, shown);

    m_view->setPixmap(filled(picture, Qt::red), maxSize, autoScale);
    QCOMPARE(shownSize(*m_view), shown);
    QCOMPARE(m_view->lastPixmap().size(), picture); // kept unscaled
}

void TestImageView::setData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<QSize>("still"); // the still picture afterwards

    const QByteArray gif = makeGif(QSize(4, 3), {Qt::red, Qt::blue});
    const QByteArray png = testsupport::pngBytes(QSize(6, 5), Qt::yellow);
    const QSize before(10, 10);
    QTest::newRow("GIF played") << gif << "gif" << true << true << before;
    QTest::newRow("format containing gif") << gif << "image/gif" << true << true << before;
    QTest::newRow("garbage as a GIF: an empty animation")
        << QByteArray("not a picture") << "gif" << true << true << before;
    QTest::newRow("GIF as png: first frame") << gif << "png" << true << false << QSize(4, 3);
    QTest::newRow("upper-case GIF is no gif format")
        << gif << "GIF" << true << false << QSize(4, 3);
    QTest::newRow("PNG without format") << png << QString() << true << false << QSize(6, 5);
    QTest::newRow("PNG named jpg: the bytes decide")
        << png << "jpg" << true << false << QSize(6, 5);
    QTest::newRow("garbage") << QByteArray("not a picture") << "png" << false << false << before;
    QTest::newRow("nothing") << QByteArray() << QString() << false << false << before;
}

void TestImageView::setData()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, format);
    QFETCH(bool, result);
    QFETCH(bool, animated);
    QFETCH(QSize, still);

    m_view->setPixmap(filled(QSize(10, 10), Qt::green));
    QCOMPARE(m_view->setData(data, format), result);
    QCOMPARE(m_view->lastPixmap().size(), still);

    if (animated) {
        QMovie* movie = m_view->movie();
        QVERIFY(movie);
        QCOMPARE(m_view->QLabel::movie(), movie);
        QVERIFY(m_view->QLabel::pixmap(Qt::ReturnByValue).isNull());
        if (data.startsWith("GIF")) {
            QCOMPARE(movie->frameCount(), 2);
            QTRY_COMPARE(movie->currentPixmap().size(), QSize(4, 3));
            // It plays: the second frame's colour comes round.
            QTRY_COMPARE(movie->currentImage().pixelColor(0, 0), QColor(Qt::blue));
        }
        return;
    }
    QCOMPARE(m_view->movie(), nullptr);
    QCOMPARE(shownSize(*m_view), still);
    if (result && data.startsWith("GIF"))
        QCOMPARE(m_view->QLabel::pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0),
                 QColor(Qt::red));
}

void TestImageView::setImage()
{
    QVERIFY(QMetaType::type("ImageData") != QMetaType::UnknownType);
    m_view->setData(makeGif(QSize(4, 3), {Qt::red}), QStringLiteral("gif"));
    QVERIFY(m_view->movie());

    // Called by name, as a script does.
    QImage image(7, 3, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    const ImageData fromScript{QPixmap(), image};
    QVERIFY(QMetaObject::invokeMethod(m_view, "setImage", Q_ARG(ImageData, fromScript)));
    QCOMPARE(m_view->movie(), nullptr);
    QCOMPARE(shownSize(*m_view), QSize(7, 3));
    QCOMPARE(m_view->lastPixmap().size(), QSize(7, 3));

    m_view->setImage(ImageData{filled(QSize(2, 9), Qt::red), image}); // the pixmap wins
    QCOMPARE(shownSize(*m_view), QSize(2, 9));
    m_view->setImage(ImageData{});
    QCOMPARE(shownSize(*m_view), QSize(2, 9));
}

void TestImageView::menu_data()
{
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("actions"); // empty: no menu

    const QStringList both = {::tr("Copy Picture"), ::tr("Save Picture")};
    const int right = Qt::RightButton;
    QTest::newRow("not offered") << false << false << "still" << QPoint() << right << QStringList();
    QTest::newRow("canSave") << true << false << "still" << QPoint() << right << both;
    QTest::newRow("autoSave alone") << false << true << "still" << QPoint() << right << both;
    QTest::newRow("no picture") << true << true << "none" << QPoint() << right << QStringList();
    QTest::newRow("animation only: nothing to copy")
        << true << false << "movie" << QPoint() << right << QStringList{::tr("Save Picture")};
    QTest::newRow("cleared: the picture is kept")
        << true << false << "cleared" << QPoint() << right << both;
    QTest::newRow("moved 961 px²") << true << false << "still" << QPoint(31, 0) << right << both;
    QTest::newRow("moved 1600 px²")
        << true << false << "still" << QPoint(40, 0) << right << QStringList();
    QTest::newRow("left click") << true << false << "still" << QPoint() << int(Qt::LeftButton)
                                << QStringList();
}

void TestImageView::menu()
{
    QFETCH(bool, canSave);
    QFETCH(bool, autoSave);
    QFETCH(QString, content);
    QFETCH(QPoint, moved);
    QFETCH(int, button);
    QFETCH(QStringList, actions);

    m_view->setCanSave(canSave);
    if (autoSave)
        m_view->setAutoSave(true);
    if (content == QLatin1String("still") || content == QLatin1String("cleared"))
        m_view->setPixmap(filled(QSize(40, 30), Qt::red));
    if (content == QLatin1String("cleared"))
        m_view->clear();
    if (content == QLatin1String("movie"))
        m_view->setData(makeGif(QSize(4, 3), {Qt::red}), QStringLiteral("gif"));

    rightClick(m_view, moved, Qt::MouseButton(button));
    AppMenu* menu = testsupport::shownMenu<AppMenu>(m_view);
    if (actions.isEmpty()) {
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QCOMPARE(actionTexts(menu), actions);
    QVERIFY(menu->actions().first()->isSeparator());
}

void TestImageView::copyPicture()
{
    m_view->setCanSave(true);
    m_view->setPixmap(filled(QSize(100, 50), Qt::red), 200);
    QAction* copy = menuAction(m_view, ::tr("Copy Picture"));
    QVERIFY(copy);
    copy->trigger();
    // The picture as given, not as shown.
    const QImage copied = QApplication::clipboard()->image(QClipboard::Clipboard);
    QCOMPARE(copied.size(), QSize(100, 50));
    QCOMPARE(copied.pixelColor(50, 25), QColor(Qt::red));
}

void TestImageView::saveWithoutAutoSaveOnlySignals()
{
    m_view->setCanSave(true);
    m_view->setPixmap(filled(QSize(20, 20), Qt::red));
    QSignalSpy saved(m_view, &ImageView::onSave);
    SaveDialogAnswer answer(m_dir.filePath(QStringLiteral("second/never.png")));
    QAction* save = menuAction(m_view, ::tr("Save Picture"));
    QVERIFY(save);
    save->trigger();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!answer.seen);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("second/never.png"))));
}

void TestImageView::saveShownPicture()
{
    m_view->setAutoSave(true);
    m_view->setPixmap(filled(QSize(100, 50), Qt::red), 200);
    QSignalSpy saved(m_view, &ImageView::onSave);

    // Cancelled: nothing written, the folder not remembered.
    {
        SaveDialogAnswer cancel{QString()};
        menuAction(m_view, ::tr("Save Picture"))->trigger();
        QVERIFY(cancel.seen);
        QCOMPARE(cancel.caption, ::tr("Save Picture"));
        QCOMPARE(cancel.directory, m_dir.filePath(QStringLiteral("first")));
        QCOMPARE(QFileInfo(cancel.suggested).fileName(), QStringLiteral("image.png"));
        QCOMPARE(lastDir, m_dir.filePath(QStringLiteral("first")));
    }

    const QString target = m_dir.filePath(QStringLiteral("second/shown.png"));
    SaveDialogAnswer answer(target);
    menuAction(m_view, ::tr("Save Picture"))->trigger();
    QVERIFY(answer.seen);
    QCOMPARE(saved.count(), 0);
    const QImage written(target);
    QCOMPARE(written.size(), QSize(200, 100)); // what is shown, scaled
    QCOMPARE(written.pixelColor(0, 0), QColor(Qt::red));
    // The folder is remembered and stored at once.
    QCOMPARE(lastDir, m_dir.filePath(QStringLiteral("second")));
    QCOMPARE(globalConfig.getString(QStringLiteral("lastDir")), lastDir);

    // The next dialog opens there.
    SaveDialogAnswer again{QString()};
    menuAction(m_view, ::tr("Save Picture"))->trigger();
    QCOMPARE(again.directory, m_dir.filePath(QStringLiteral("second")));
}

void TestImageView::saveAnimationUnchanged()
{
    const QByteArray gif = makeGif(QSize(4, 3), {Qt::red, Qt::blue});
    m_view->setAutoSave(true);
    QVERIFY(m_view->setData(gif, QStringLiteral("gif")));
    const QString target = m_dir.filePath(QStringLiteral("second/moving.gif"));
    SaveDialogAnswer answer(target);
    menuAction(m_view, ::tr("Save Picture"))->trigger();
    QVERIFY(answer.seen);
    QCOMPARE(QFileInfo(answer.suggested).fileName(), QStringLiteral("animator.gif"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), gif);
}

void TestImageView::stillPictureAfterMovieIsWhatIsSaved()
{
    m_view->setAutoSave(true);
    QVERIFY(m_view->setData(makeGif(QSize(4, 3), {Qt::red}), QStringLiteral("gif")));
    m_view->setPixmap(filled(QSize(30, 20), Qt::green));
    QCOMPARE(m_view->movie(), nullptr);

    const QString target = m_dir.filePath(QStringLiteral("second/still.png"));
    SaveDialogAnswer answer(target);
    menuAction(m_view, ::tr("Save Picture"))->trigger();
    QCOMPARE(QFileInfo(answer.suggested).fileName(), QStringLiteral("image.png"));
    const QImage written(target, "PNG");
    QCOMPARE(written.size(), QSize(30, 20));
    QCOMPARE(written.pixelColor(0, 0), QColor(Qt::green));
}

void TestImageView::saveAfterClearDoesNothing()
{
    m_view->setAutoSave(true);
    m_view->setPixmap(filled(QSize(30, 20), Qt::green));
    m_view->clear();
    SaveDialogAnswer answer(m_dir.filePath(QStringLiteral("second/cleared.png")));
    QAction* save = menuAction(m_view, ::tr("Save Picture"));
    QVERIFY(save);
    save->trigger();
    QVERIFY(!answer.seen);
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("second/cleared.png"))));

    // After clearing an animation there is nothing to offer at all.
    testsupport::closeMenus<AppMenu>(m_view);
    auto* animated = new ImageView;
    animated->setAutoSave(true);
    animated->show();
    QVERIFY(QTest::qWaitForWindowExposed(animated));
    animated->setData(makeGif(QSize(4, 3), {Qt::red}), QStringLiteral("gif"));
    animated->clear();
    rightClick(animated);
    QVERIFY(!testsupport::shownMenu<AppMenu>(animated));
    delete animated;
}

QObject* createImageViewTest()
{
    return new TestImageView;
}

#include "tst_imageview.moc"
