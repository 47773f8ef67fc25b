#pragma once

#include <QString>

// File names are bytes. Qt decodes them as UTF-8 and, by itself, lists no
// file whose name is not UTF-8 and cannot name one. With this installed as
// the codec for the locale (when the locale's is UTF-8), a byte that is not
// part of UTF-8 decodes to a lone surrogate U+DC80..U+DCFF that encodes back
// to that byte: QFile::encodeName(QFile::decodeName(bytes)) == bytes, so such
// a file is listed, and its QString path opens it. Call once, right after
// the application object is made.
void useReversibleFileNames();

// A name or path as people see it: each kept byte shown as U+FFFD.
QString displayFileName(const QString& name);

// Whether a name holds a byte that is not UTF-8.
bool hasKeptBytes(const QString& name);
