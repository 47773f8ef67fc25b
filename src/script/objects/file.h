#pragma once

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// The file and path interface of tool scripts: an object that names one file
// (a script's `new File(name)`), and the program's shared file functions as
// static members around the core file operations. Failures are results
// (false, 0, empty), never exceptions.
class File final : public QObject
{
    Q_OBJECT

public:
    // A File passed alone is copied (a script's copy: the object is no
    // value), without a parent; any other object becomes the parent.
    Q_INVOKABLE explicit File(QObject* parent);
    Q_INVOKABLE File();
    // A "file://" URL text names its local path.
    Q_INVOKABLE File(const QString& fileName, QObject* parent);
    Q_INVOKABLE explicit File(const QString& fileName);
    ~File() override;

    QString fileName() const { return m_file.fileName(); }

public Q_SLOTS:
    // On the object's own file.
    void setFileName(const QString& fileName);
    QString getName();
    QString getPath();
    QString getBaseName();
    QString getFullBaseName();
    QString getFormat();
    QString getSuffix();
    QString getFullFormat();
    QString getFullSuffix();
    QString getBundleName();
    QString getDir();
    QString upDir();
    qlonglong size();
    bool isFile();
    bool isDir();
    bool exists();
    uint count();
    QString get(int index);
    bool removeRecursively();
    bool rename(const QString& path, bool force);
    bool rename(const QString& path);
    bool copy(const QString& path, bool force);
    bool copy(const QString& path);
    bool link(const QString& path);
    bool deleteFile();
    QString symLinkTarget();
    QPixmap getIcon();
    qlonglong getTime(const QString& type);
    // The birth time of a file cannot be set here: asking for one (above 0)
    // gives false, though the other two times are set.
    bool setTime(qlonglong create, qlonglong modify, qlonglong access);
    QByteArray getInfo(const QString& type);
    QByteArray readAll();

    // Paths; the object's own file plays no part.
    static QString getBaseNameOfName(const QString& name);
    static QString getName(const QString& path);
    static QString getDisplayName(const QString& path);
    static bool canRead(const QString& path);
    static bool canWrite(const QString& path);
    static QString getDir(const QString& path);
    static QString upDir(const QString& path);
    static bool isFile(const QString& path);
    static bool isDir(const QString& path);
    static bool exists(const QString& path);
    static bool rename(const QString& oldName, const QString& newName, bool force);
    static bool rename(const QString& oldName, const QString& newName);
    static bool copy(const QString& oldName, const QString& newName, bool force);
    static bool copy(const QString& oldName, const QString& newName);
    static bool link(const QString& oldName, const QString& newName);
    static bool deleteDir(const QString& path);
    static bool deleteFile(const QString& fileName);
    static QString symLinkTarget(const QString& fileName);
    static QByteArray getInfo(const QString& type, const QByteArray& data);
    static QString getPath(const QString& path);
    static QString getPath(const QUrl& url);
    static QString getPathWithNoSeparator(const QString& path);
    static QString getStandardPath(int type);
    static QString rootPath();
    static QString currentPath();
    static QString homePath();
    static QString tempPath();
    static QChar separator();
    static QString appDirPath();
    static QString appFilePath();
    // Runs a program as the administrator once the user allowed it in a
    // dialog naming the tool; the arguments reach it as they are.
    bool runAdmin(const QString& path, const QStringList& args, const QString& workPath);
    bool runAdmin(const QString& path, const QStringList& args);
    bool runAdmin(const QString& path);
    static bool requestRead(QWidget* parent, const QString& path);
    static bool requestWrite(QWidget* parent, const QString& path);
    static bool addSandboxFile(const QString& path, const QString& tag);
    static bool addSandboxFile(const QString& path);
    static bool readSandboxFile(const QString& path, const QString& tag);
    static bool readSandboxFile(const QString& path);

private:
    QFile m_file;
};
