#pragma once

#include <QByteArray>
#include <QString>

// Removes the entry `name` of the open folder `folder` and, for a folder,
// everything in it, following no link. However deep the tree, it holds a
// few descriptors at a time: a folder is entered by a descriptor opened
// without following a link, and left through its ".." once that is checked
// to be the folder it came from, so neither a swap nor a move leads it
// elsewhere. It goes on past what it cannot remove; false then, with the
// first such entry in `error`, named under `shown` (how `name` is shown).
bool removeEntry(int folder, const QByteArray& name, const QByteArray& shown, QString* error);
