#pragma once

#include <QString>

class JSON;

// Writes the JSON text of a settings document as its storage file (a
// compressed container) and reads the file back: true only when the file now
// decodes to exactly that text. Text that does not parse back as JSON is
// refused, so a bad document never replaces a good file; so is a file that
// readSettingsFile could neither read nor keep aside. Failures are logged.
bool writeSettingsFile(const QString& text, const QString& path);

// Reads the settings file at `path` into `config`: true when it holds a
// settings document (a JSON object); otherwise the root is null. A file that
// is there but gives no document (damaged, unreadable, foreign) is first kept
// aside next to it as "<name>.broken" (or .broken2, ...; never replaced,
// never deleted), so no later write takes the only copy of what it held. When
// even that fails, writeSettingsFile refuses `path` for the rest of the run.
bool readSettingsFile(JSON& config, const QString& path);

// Whether writeSettingsFile may write `path`: false for a file that could not
// be read nor kept aside. For code that replaces a settings file otherwise
// (the backup copy).
bool mayWriteSettingsFile(const QString& path);
