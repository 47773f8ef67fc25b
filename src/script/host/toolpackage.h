#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class JSON;

// A downloaded tool as stored on disk: one storage container holding a JSON
// header and named entries (scripts, layouts, images).
struct ToolPackage
{
    qint32 id = 0;
    qint32 time = 0;
    qint32 require = 0; // lowest build code of the program that runs it
    QString name;
    QString desc;
    QString ver;
    QString icon;
    QString author;
    QString email;
    QStringList tag;
    QMap<QString, QByteArray> files; // entry name -> data

    void clear();
};

// Reads the package file at `path` (a missing file reads as empty) and parses
// it. With `appId` above 0 the header must name that app: a package stored
// under one tool's name never runs as another. A damaged or foreign package
// is logged and refused.
bool loadToolPackage(ToolPackage& package, const QString& path, int appId = 0);

// Decodes `bytes` in place and fills the package. True when every length
// field fitted the data; entries read before a damaged one stay in `files`.
// A container declaring more than a package's download cap (maxPackageBytes)
// is refused before it is inflated, and so is a package with more entries
// than its stored bytes can carry.
bool parseToolPackage(ToolPackage& package, QByteArray& bytes);

// Fills the header fields from a parsed header object; always true.
bool readPackageHeader(ToolPackage& package, const JSON& header);

// The entry named by the last part of `path` (after its last "/"), compared
// with case. Only entry names are looked up: nothing here reaches the file
// system. Logged and empty when there is none.
const QByteArray& findPackageFile(const ToolPackage& package, const QString& path);

// Whether downloaded package bytes (still encoded) hold a whole package for
// `appId`: every length fits, the header names that app and at least one
// entry exists. The shell checks a download with it before it stores it.
bool isCompleteToolPackage(const QByteArray& fileBytes, int appId);
