#include "script/objects/file.h"

#include "core/data/fileops.h"
#include "core/data/fileutil.h"
#include "core/runtime/programpath.h"
#include "script/host/deletionhold_p.h"
#include "script/host/scriptpermission_p.h"
#include "script/objects/digest_p.h"
#include "widget/windows/appwindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

#include <limits>

namespace {

// A QByteArray holds less than 2 GiB; a bigger file cannot be read whole.
constexpr qint64 maxWholeRead = std::numeric_limits<int>::max() - 64;

// "file:///home/a" names "/home/a": the scheme goes, the path's "/" stays.
QString withoutFileScheme(const QString& name)
{
    return name.startsWith(QLatin1String("file:///")) ? name.mid(7) : name;
}

qlonglong msecs(const QDateTime& time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

File::File(QObject* parent) : QObject(qobject_cast<File*>(parent) ? nullptr : parent)
{
    setObjectName(QStringLiteral("File"));
    if (const auto* other = qobject_cast<File*>(parent))
        m_file.setFileName(other->fileName());
}

File::File() : File(static_cast<QObject*>(nullptr)) {}

File::File(const QString& fileName, QObject* parent) : File(parent)
{
    m_file.setFileName(withoutFileScheme(fileName));
}

File::File(const QString& fileName) : File(fileName, nullptr) {}

File::~File() = default;

void File::setFileName(const QString& fileName)
{
    m_file.close();
    m_file.setFileName(fileName);
}

QString File::getName()
{
    return QFileInfo(m_file).fileName();
}

QString File::getPath()
{
    return QFileInfo(m_file).absoluteFilePath();
}

QString File::getBaseName()
{
    return QFileInfo(m_file).baseName();
}

QString File::getFullBaseName()
{
    return QFileInfo(m_file).completeBaseName();
}

QString File::getFormat()
{
    return QFileInfo(m_file).suffix();
}

QString File::getSuffix()
{
    return getFormat();
}

QString File::getFullFormat()
{
    return QFileInfo(m_file).completeSuffix();
}

QString File::getFullSuffix()
{
    return getFullFormat();
}

QString File::getBundleName()
{
    return QFileInfo(m_file).bundleName();
}

QString File::getDir()
{
    return getDir(fileName());
}

QString File::upDir()
{
    return upDir(fileName());
}

qlonglong File::size()
{
    return QFileInfo(m_file).size();
}

bool File::isFile()
{
    return isFile(fileName());
}

bool File::isDir()
{
    return isDir(fileName());
}

bool File::exists()
{
    return exists(fileName());
}

uint File::count()
{
    // An empty name would list the working folder.
    if (fileName().isEmpty() || !QFileInfo::exists(fileName()))
        return 0;
    return QDir(fileName()).count();
}

QString File::get(int index)
{
    if (fileName().isEmpty())
        return QString();
    const QDir dir(fileName());
    if (index < 0 || uint(index) >= dir.count())
        return QString();
    return dir[index];
}

bool File::removeRecursively()
{
    // QDir("") is the working folder: a File without a name removes nothing.
    if (fileName().isEmpty())
        return false;
    return QDir(fileName()).removeRecursively();
}

bool File::rename(const QString& path, bool force)
{
    if (fileName() == path)
        return true;
    m_file.close();
    if (!renamePath(fileName(), path, force))
        return false;
    m_file.setFileName(path);
    return true;
}

bool File::rename(const QString& path)
{
    return rename(path, true);
}

bool File::copy(const QString& path, bool force)
{
    return copyPath(fileName(), path, force);
}

bool File::copy(const QString& path)
{
    return copy(path, true);
}

bool File::link(const QString& path)
{
    return m_file.link(path);
}

bool File::deleteFile()
{
    return m_file.remove();
}

QString File::symLinkTarget()
{
    return m_file.symLinkTarget();
}

QPixmap File::getIcon()
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(fileName()));
    QSize largest;
    for (const QSize& size : icon.availableSizes()) {
        if (size.width() <= 1024 && size.height() <= 1024 &&
            size.width() * size.height() > largest.width() * largest.height())
            largest = size;
    }
    if (!largest.isValid())
        largest = icon.actualSize(QSize(1024, 1024));
    return icon.pixmap(largest);
}

qlonglong File::getTime(const QString& type)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return 0;
    qlonglong time = 0;
    if (type.compare(QLatin1String("access"), Qt::CaseInsensitive) == 0)
        time = msecs(m_file.fileTime(QFileDevice::FileAccessTime));
    else if (type.compare(QLatin1String("create"), Qt::CaseInsensitive) == 0)
        time = msecs(m_file.fileTime(QFileDevice::FileBirthTime));
    else if (type.compare(QLatin1String("modify"), Qt::CaseInsensitive) == 0)
        time = msecs(m_file.fileTime(QFileDevice::FileModificationTime));
    m_file.close();
    return time;
}

bool File::setTime(qlonglong create, qlonglong modify, qlonglong access)
{
    if (!m_file.open(QIODevice::ReadWrite))
        return false;
    const bool modified = m_file.setFileTime(QDateTime::fromMSecsSinceEpoch(modify),
                                             QFileDevice::FileModificationTime);
    const bool accessed =
        m_file.setFileTime(QDateTime::fromMSecsSinceEpoch(access), QFileDevice::FileAccessTime);
    m_file.close();
    return modified && accessed && create <= 0;
}

QByteArray File::getInfo(const QString& type)
{
    return hexFileDigest(type, fileName());
}

QByteArray File::readAll()
{
    if (!QFileInfo(fileName()).isFile() || QFileInfo(fileName()).size() > maxWholeRead)
        return QByteArray();
    if (!m_file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = m_file.readAll();
    m_file.close();
    return data;
}

QString File::getBaseNameOfName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return name;
    return name.section(QLatin1Char('.'), 0, 0);
}

QString File::getName(const QString& path)
{
    return lastPathComponent(path);
}

QString File::getDisplayName(const QString& path)
{
    return lastPathComponent(path);
}

bool File::canRead(const QString& path)
{
    return canReadPath(path);
}

bool File::canWrite(const QString& path)
{
    return QFileInfo(path).isWritable();
}

QString File::getDir(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString File::upDir(const QString& path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
}

bool File::isFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

bool File::isDir(const QString& path)
{
    return QFileInfo(path).isDir();
}

bool File::exists(const QString& path)
{
    return pathExists(path);
}

bool File::rename(const QString& oldName, const QString& newName, bool force)
{
    return renamePath(oldName, newName, force);
}

bool File::rename(const QString& oldName, const QString& newName)
{
    return renamePath(oldName, newName, true);
}

bool File::copy(const QString& oldName, const QString& newName, bool force)
{
    return copyPath(oldName, newName, force);
}

bool File::copy(const QString& oldName, const QString& newName)
{
    return copyPath(oldName, newName, true);
}

bool File::link(const QString& oldName, const QString& newName)
{
    return QFile::link(oldName, newName);
}

bool File::deleteDir(const QString& path)
{
    return ::deleteDir(path);
}

bool File::deleteFile(const QString& fileName)
{
    return QFile::remove(fileName);
}

QString File::symLinkTarget(const QString& fileName)
{
    return QFile::symLinkTarget(fileName);
}

QByteArray File::getInfo(const QString& type, const QByteArray& data)
{
    return hexDigest(type, data);
}

QString File::getPath(const QString& path)
{
    return pathFromUrlText(path);
}

QString File::getPath(const QUrl& url)
{
    return pathFromUrl(url);
}

QString File::getPathWithNoSeparator(const QString& path)
{
    return pathWithoutSeparator(path);
}

QString File::getStandardPath(int type)
{
    if (type < QStandardPaths::DesktopLocation || type > QStandardPaths::AppConfigLocation)
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::StandardLocation(type));
}

QString File::rootPath()
{
    return QDir::rootPath();
}

QString File::currentPath()
{
    return QDir::currentPath();
}

QString File::homePath()
{
    return QDir::homePath();
}

QString File::tempPath()
{
    return QDir::tempPath();
}

QChar File::separator()
{
    return QDir::separator();
}

QString File::appDirPath()
{
    return QCoreApplication::applicationDirPath();
}

QString File::appFilePath()
{
    return programFilePath();
}

bool File::runAdmin(const QString& path, const QStringList& args, const QString& workPath)
{
    const QString command = (QStringList(path) + args).join(QLatin1Char(' '));
    const DeletionHold hold(toolWindowOf(this));
    if (!askForTool(this, "tip_tool_run_admin", command))
        return false;
    return ::runAdmin(path, args, workPath);
}

bool File::runAdmin(const QString& path, const QStringList& args)
{
    return runAdmin(path, args, QString());
}

bool File::runAdmin(const QString& path)
{
    return runAdmin(path, QStringList(), QString());
}

bool File::requestRead(QWidget* parent, const QString& path)
{
    return requestReadAccess(parent, path);
}

bool File::requestWrite(QWidget*, const QString&)
{
    return true;
}

bool File::addSandboxFile(const QString&, const QString&)
{
    return true;
}

bool File::addSandboxFile(const QString&)
{
    return true;
}

bool File::readSandboxFile(const QString&, const QString&)
{
    return true;
}

bool File::readSandboxFile(const QString&)
{
    return true;
}
