#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>

class NetHelper;
class QJSEngine;
class QWidget;

// The toolbox object of script tools, the globals "ViewHelper" and "Native"
// of every script window. Some of its functions also serve the program's own
// code (the clipboard, pictures).
class ViewHelper final : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE ViewHelper(QJSEngine* engine, QObject* parent);
    Q_INVOKABLE explicit ViewHelper(QJSEngine* engine);
    Q_INVOKABLE ViewHelper();

    QJSEngine* engine = nullptr; // not owned; binds setOnClick and setOnChange

public Q_SLOTS:
    // Layout and view glue.
    void setOnClick(QWidget* widget, const QString& text);
    void setOnChange(QWidget* widget, const QString& text);

    // Clipboard and messages.
    static void setClipboardData(const QString& valueStr);
    void copy(const QString& valueStr);
    void toast(const QString& text, QWidget* parent = nullptr, int duration = 1500);

    // Texts.
    QString getAppRes(const QString& key);
    QString getRes(const QString& text);

    // Images.
    static QPixmap getPixmap(const QString& fileName, int maxSize = 0);

    // Dialogs.
    QString getSelectFileName(const QString& caption = QString(), const QString& dir = QString(),
                              const QString& filter = QString());

    // Data, paths and system.
    QString getPath(const QUrl& url);
    QString getPath(const QString& path);
    NetHelper* getNetHelper(QObject* parent = nullptr);
    qint64 getElapsedTime();
    // Blocks the GUI thread; the runaway-script watchdog does not count it.
    void sleep(int ms);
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
