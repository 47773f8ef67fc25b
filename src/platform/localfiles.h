#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace platform {

// Local files named to other programs. A name is bytes; the program holds
// one that is not UTF-8 with a stand-in character for each such byte (see
// useReversibleFileNames), and QUrl encodes the stand-in's own UTF-8, which
// names a file that does not exist. These name the bytes on disk.

// "file://" and the path's bytes, percent-encoded.
QByteArray localFileUrl(const QString& path);

// Drag or clipboard data naming `paths`: their URLs as above in
// "text/uri-list", as other programs read it. Within the program urls()
// gives QUrl::fromLocalFile of each path, which toLocalFile() turns back
// into the path as the program holds it.
QMimeData* newLocalFilesMimeData(const QStringList& paths);

} // namespace platform
