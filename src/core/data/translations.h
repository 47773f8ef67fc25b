#pragma once

#include <QString>

// Reads a language table file (UTF-8 JSON object) into languageTable /
// fallbackLanguageTable. An unreadable or unparsable file leaves the table as
// it was.
void loadLanguageTable(const QString& path);
void loadFallbackLanguageTable(const QString& path);

// The text of a key: the user's table, then the English one, else the key.
// Inside a QObject subclass call it as ::tr(...).
QString tr(const char* key);
QString tr(const QString& key);

// tr(key) with every "S1" replaced by `arg`.
QString trWithArg(const QString& key, const QString& arg);
