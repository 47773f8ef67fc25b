#pragma once

#include <QStringList>

class JSON;

// Removes every later repetition of an entry (case-sensitive), in place.
void removeDuplicates(QStringList& list);

// The catalogue's filter: false only for an object whose "match1" text
// names another platform ("@mac", "@win64").
bool matchesPlatform(const JSON& item);
