#pragma once

#include <QString>

// Writes the JSON text of a settings document as its storage file (a
// compressed container) and reads the file back: true only when the file now
// decodes to exactly that text. Text that does not parse back as JSON is
// refused, so a bad document never replaces a good file. Failures are logged.
bool writeSettingsFile(const QString& text, const QString& path);
