// ViewHelper: file, folder and colour dialogs, colour texts.
#include "script/objects/viewhelper.h"

#include "core/data/fileutil.h"
#include "core/data/globals.h"
#include "core/data/translations.h"
#include "core/runtime/globalconfig.h"
#include "script/host/deletionhold_p.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPalette>
#include <QPointer>
#include <QTreeView>
#include <QtDebug>

namespace {

QString orDefault(const QString& caption, const char* key)
{
    return caption.isEmpty() ? ::tr(key) : caption;
}

// A chosen path (the first of several) makes its folder the last-used one.
QString remembered(const QString& path)
{
    if (!path.isEmpty())
        rememberLastDir(QFileInfo(path).absolutePath());
    return path;
}

QStringList remembered(const QStringList& paths)
{
    if (!paths.isEmpty())
        remembered(paths.first());
    return paths;
}

} // namespace

QString ViewHelper::getSaveFileName(const QString& caption, const QString& dir,
                                    const QString& filter)
{
    const ToolWindowsHold hold;
    return remembered(
        QFileDialog::getSaveFileName(nullptr, caption, pathInLastDir(dir, lastDir), filter));
}

QString ViewHelper::getSelectFileName(const QString& caption, const QString& dir,
                                      const QString& filter)
{
    const ToolWindowsHold hold;
    return remembered(QFileDialog::getOpenFileName(nullptr, orDefault(caption, "Select File"),
                                                   pathInLastDir(dir, lastDir), filter));
}

QStringList ViewHelper::getSelectFileNames(const QString& caption, const QString& dir)
{
    const ToolWindowsHold hold;
    return remembered(QFileDialog::getOpenFileNames(nullptr, orDefault(caption, "Select File"),
                                                    pathInLastDir(dir, lastDir)));
}

QString ViewHelper::getSelectDirName(const QString& caption, const QString& dir)
{
    const ToolWindowsHold hold;
    return remembered(QFileDialog::getExistingDirectory(
        nullptr, orDefault(caption, "Select Folder"), pathInLastDir(dir, lastDir)));
}

QStringList ViewHelper::getSelectDirNames(const QString&, const QString&)
{
    // Qt's own dialog: the only one whose views can select several folders.
    QPointer<QFileDialog> dialog = new QFileDialog;
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setPalette(QPalette());
    dialog->setStyleSheet(QStringLiteral("QWidget{}"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (auto* tree = dialog->findChild<QTreeView*>())
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bool accepted = false;
    {
        const ToolWindowsHold hold;
        accepted = dialog->exec() == QDialog::Accepted;
    }
    if (!dialog)
        return QStringList();
    const QStringList folders = accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    return remembered(folders);
}

QColor ViewHelper::parseColor(uint color)
{
    return ::parseColor(color);
}

QColor ViewHelper::parseColor(const QString& color)
{
    return ::parseColor(color);
}

QString ViewHelper::getColorText(int role)
{
    // QPalette indexes its table with the role unchecked.
    if (role < 0 || role >= QPalette::NColorRoles)
        return QString();
    return colorToText(QApplication::palette().color(QPalette::ColorRole(role)));
}

QColor ViewHelper::getColor(const QString& initColor)
{
    const QColor start = initColor.isEmpty() ? QColor(Qt::white) : ::parseColor(initColor);
    QColor chosen;
    {
        const ToolWindowsHold hold;
        chosen = QColorDialog::getColor(start, nullptr);
    }
    if (chosen.isValid())
        qDebug() << "color" << chosen.redF() << chosen.greenF() << chosen.blueF();
    return chosen;
}

QString pathInLastDir(const QString& dir, const QString& lastDir)
{
    if (dir.contains(QLatin1Char('/')) || dir.contains(QLatin1Char('\\')))
        return dir;
    if (dir.isEmpty())
        return lastDir;
    if (lastDir.endsWith(QLatin1Char('/')) || lastDir.endsWith(QLatin1Char('\\')))
        return lastDir + dir;
    return lastDir + QLatin1Char('/') + dir;
}

void rememberLastDir(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const bool changed = folder != lastDir;
    lastDir = folder;
    if (changed) {
        globalConfig.put("lastDir", folder);
        saveGlobalConfig();
    }
}
