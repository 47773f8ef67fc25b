#include "core/runtime/programpath.h"

#include <QCoreApplication>
#include <QFileInfo>

QString programFilePath()
{
    const QString front = QCoreApplication::applicationDirPath() + QStringLiteral("/brimlet");
    const QFileInfo info(front);
    return info.isFile() && info.isExecutable() ? front : QCoreApplication::applicationFilePath();
}
