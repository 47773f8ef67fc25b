#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

class Image;
class NetHelper;
class QBoxLayout;
class QJSEngine;
class QLayout;
class QScreen;
class QWidget;

// The toolbox object of script tools, the globals "ViewHelper" and "Native"
// of every script window. Many of its functions also serve the program's own
// code (clipboard, pictures, colours, dialogs, the calculator); those are
// static and keep no state. The methods are defined by topic in the
// viewhelper*.cpp files.
class ViewHelper final : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE ViewHelper(QJSEngine* engine, QObject* parent);
    Q_INVOKABLE explicit ViewHelper(QJSEngine* engine);
    Q_INVOKABLE ViewHelper();

    QJSEngine* engine = nullptr; // not owned; binds setOnClick and setOnChange

public Q_SLOTS:
    // Layout and view glue; a target of another class is left alone.
    static void addWidget(QBoxLayout* layout, QWidget* widget, int stretch = 0);
    static void addLayout(QBoxLayout* layout, QLayout* child, int stretch = 0);
    static void addStretch(QBoxLayout* layout, int stretch);
    static void setsSpacing(QLayout* layout, int spacing);
    static void setSpacing(QLayout* layout, const QString& spacing);
    static void setMargins(QObject* target, const QString& margin);
    static void setMargins(QObject* target, const QString& left, const QString& top,
                           const QString& right, const QString& bottom);
    static void setWidth(QObject* target, const QString& value);
    static void setHeight(QObject* target, const QString& value);
    static void setSize(QObject* target, const QString& width, const QString& height);
    static void setText(QWidget* widget, const QString& text);
    static void setHint(QWidget* widget, const QString& text);
    static void setAcceptRichText(QWidget* widget, bool on);
    static void setStyleSheet(QWidget* widget, const QString& style);
    void setOnClick(QWidget* widget, const QString& text);
    void setOnChange(QWidget* widget, const QString& text);

    // Clipboard and messages.
    static void setClipboardData(const QString& valueStr);
    static void copy(const QString& valueStr);
    static void copy(const QPixmap& pixmap);
    static void copyImage(const QPixmap& pixmap);
    static QPixmap pastePixmap(int maxSize = 0);
    static void toast(const QString& text, QWidget* parent = nullptr, int duration = 1500);

    // Texts.
    static QString getAppRes(const QString& key);
    static QString getRes(const QString& text);

    // Whole numbers of any length as digit texts.
    static QString add(const QString& var1, const QString& var2);
    static QString multiply(const QString& var1, const QString& var2String);
    static QString multiply(const QString& var1, int var2String);
    static QString toHex(const QString& valueStr, const QString& hexStr);
    static QString toHex10(const QString& valueStr, const QString& hexStr);

    // QR codes; codes above 64 megapixels are neither made nor searched.
    static QImage getQRImage(const QString& text, int size);
    static QPixmap getQRPixmap(const QString& text, int size);
    static QString getQRString(const QImage& image);
    static QString getQRString(const QPixmap& pixmap);

    // Colours.
    static QColor parseColor(uint color);
    static QColor parseColor(const QString& color);
    static QString getColorText(int role);
    static QColor getColor(const QString& initColor = QString());

    // Images.
    static QPixmap getPixmap(const QString& fileName, int maxSize = 0);
    static Image* getImage(const QString& fileName, int maxSize = 0);
    // A result above 64 megapixels is refused: a null pixmap.
    static QPixmap scaleToSize(const QPixmap& pixmap, int maxSize, bool autoScale = false);
    static QPixmap scaleToSize(const QPixmap& pixmap);
    static int getWidth(const QPixmap& pixmap);
    static int getWidth(const QImage& image);
    static int getHeight(const QPixmap& pixmap);
    static int getHeight(const QImage& image);
    static bool isNull(const QPixmap& pixmap);
    // Written through a temporary file: an old file stays whole when the
    // save fails.
    static bool saveImage(const QPixmap& pixmap, const QString& path,
                          const QString& format = QString(), int quality = -1);

    // Modal dialogs; they start in pathInLastDir(dir) and remember the folder.
    static QString getSaveFileName(const QString& caption = QString(),
                                   const QString& dir = QString(),
                                   const QString& filter = QString());
    static QString getSelectFileName(const QString& caption = QString(),
                                     const QString& dir = QString(),
                                     const QString& filter = QString());
    static QStringList getSelectFileNames(const QString& caption = QString(),
                                          const QString& dir = QString());
    static QString getSelectDirName(const QString& caption = QString(),
                                    const QString& dir = QString());
    static QStringList getSelectDirNames(const QString& caption = QString(),
                                         const QString& dir = QString());

    // Units and input state.
    static int getPX(const QString& str, QWidget* widget = nullptr);
    static int getPT(const QString& str, QWidget* widget = nullptr);
    static double getPX(int pt);
    static double getPX();
    static double getPT(int px);
    static double getPT();
    static QPoint getCursorPos();
    static Qt::KeyboardModifiers keyboardModifiers();
    static Qt::KeyboardModifiers queryKeyboardModifiers();
    static Qt::MouseButtons mouseButtons();

    // Data, paths and system.
    static QByteArray getInfo(const QString& type, const QByteArray& data);
    static QByteArray getBase64(const QByteArray& data);
    static QByteArray fromBase64(const QByteArray& data);
    static QString getPath(const QUrl& url);
    static QString getPath(const QString& path);
    static QByteArray parseCodec(const QByteArray& data, const QString& source,
                                 const QString& target);
    static bool openUrl(const QUrl& url, QWidget* parent = nullptr);
    // It deletes itself once it has reported; without a parent it goes with
    // the tool's window at the latest.
    NetHelper* getNetHelper(QObject* parent = nullptr);
    static qint64 getElapsedTime();
    static QStringList allAddressesString();
    static QList<QScreen*> screens();
    static QScreen* primaryScreen();
    static QScreen* focusedScreen();
    // Blocks the GUI thread; the runaway-script watchdog does not count it.
    static void sleep(int ms);
    // Waits while events go on being handled; the tool's window, closed
    // meanwhile, goes once the wait is over.
    void sleepAsync(int ms);
    // Asks the user first, naming the tool.
    bool updateVersion();
    bool startApp(int id);

    // The calculator; safe on any thread.
    static QString formatExpression(const QString& expression);
    static QString evalExpression(const QString& expression, int f = -1, bool* ok = nullptr);
};

// The start folder of a file dialog: a text holding a separator as it
// stands, nothing the last-used folder, a bare name inside that folder.
QString pathInLastDir(const QString& dir, const QString& lastDir);

// Makes `folder` the last-used folder; a change is saved with the global
// configuration. An empty folder changes nothing.
void rememberLastDir(const QString& folder);

// The image rule: a picture whose longer side exceeds `maxSize` (above 0) is
// scaled down so that side becomes `maxSize`; otherwise it stays.
QPixmap scaleDownToMax(const QPixmap& pixmap, int maxSize);
QImage scaleDownToMax(const QImage& image, int maxSize);
