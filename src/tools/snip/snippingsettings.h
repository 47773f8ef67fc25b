#pragma once

#include <QString>

class JSON;

// The snipping tool's options, in its configuration document. Booleans are
// stored as 0 and 1; "hex" is written apart, at once, by the key that
// toggles it.
struct SnippingSettings
{
    bool hex = true;
    bool upperHex = false;
    bool hideSharp = false;
    bool detectWindow = true;
    bool detectChildWindow = true;
    QString saveName = defaultSaveName();

    static QString defaultSaveName();

    // Reads every key; a missing key, or one without an integer (a text)
    // form, gives its default.
    static SnippingSettings load(const JSON& config);
    // Writes all but "hex" into `config`.
    void save(JSON& config) const;
    static void saveHex(JSON& config, bool hex);
};
