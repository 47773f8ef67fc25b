#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reading: empty when the file does not exist or cannot be read.
QByteArray readFile(const QString& path);
QString readTextFile(const QString& path);

// Replaces the file atomically (a crash mid-write leaves the old file);
// creates the folder when missing. False, with a warning, when it fails.
bool writeFile(const char* data, int size, const QString& path);
bool writeFile(const QByteArray& data, const QString& path);
