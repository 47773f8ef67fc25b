#pragma once

#include "core/data/appinfo.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

class JSON;

// The documents of the catalogue as the service sends them: the init
// document, the ext document (pages, languages) and the apps pages. All of
// them are outside input: a document beyond these limits is refused whole.
constexpr int maxCataloguePages = 1000;
constexpr int maxPageEntries = 20000;
constexpr int maxCatalogueText = 16 * 1024; // characters of one name, description or tag

// The member `key` of a service document as text (a number written out);
// empty when missing.
QString memberText(const JSON& object, const char* key);

// The revision a document carries under "id"; -1 for a root without one.
int documentRevision(const JSON& document);

// Parses decoded document bytes; false for anything but a JSON object.
bool parseCatalogueDocument(const QByteArray& text, JSON& document);

// Decodes a document container from the service in place. One that holds
// more than a document's download cap (maxDocumentBytes) is refused from its
// header, before anything is inflated; false, with the bytes cleared.
bool decodeServiceDocument(QByteArray& bytes);
// Decodes a catalogue document container and parses it.
bool readServiceDocument(const QByteArray& container, JSON& document);

// Where the cached copy of the document `name` lives: the data folder's
// "edb", the name's first part encoded, its extension kept.
QString edbCachePath(const QString& name);

// The "appsId" list of an ext document: one expected revision per apps
// page (0 for an element that is no number). False, with the reason, when
// the list is absurd (more than maxCataloguePages pages).
bool readAppsIds(const JSON& ext, QList<int>& ids, QString* error = nullptr);

// h = h * 31 + id over the list, in 32-bit arithmetic that wraps.
qint32 appsIdHash(const QList<int>& ids);

// The catalogue language: the first "lang" element equal to the locale name
// or the language code (exact text), else "en".
QString catalogueLanguage(const JSON& ext, const QString& localeName, const QString& languageCode);

// An entry's icon reference: empty gives "<id>.svg"; "@" the built-in
// ":res/svg/<id>.svg" when the program has it, else "<id>.svg".
QString appIconReference(const QString& icon, int id);

// The records of an apps page, entries for another platform left out. False, with the
// reason, when the page is no page (no "group" whose first element holds an
// "apps" array) or breaks a limit; then `apps` is left as it was.
bool parseAppsPage(const JSON& page, QVector<AppInfo>& apps, QString* error = nullptr);
