#pragma once

#include "core/data/appinfo.h"

#include <QMutex>
#include <QString>
#include <QVector>

#include <memory>

// The tool catalogue: the records of every tool, in page order and, within a
// page, in entry order. The pages of a catalogue being loaded collect in a
// pending list; a commit makes it current. Records are values in immutable
// lists: a reader holds a snapshot for as long as it needs one, and a record
// pointer handed out by appInfoById stays valid until the second commit after
// the one that made it current.
//
// Writers (addAppInfo, commitAppList) run on the GUI thread; readers on other
// threads take snapshots, never pointers into the lists.

using AppRecords = QVector<AppInfo>;
using AppSnapshot = std::shared_ptr<const AppRecords>;

// Guards the current and the previous catalogue.
QMutex& appListMutex();

// Adds a record to the pending catalogue; a record with a negative id is
// refused with the warning "app id < 0". A later record with the id of an
// earlier one is listed too, and answers appInfoById after the commit.
void addAppInfo(const AppInfo& info);
int pendingAppCount();
// A copy of the pending records, for showing a first catalogue page by page.
AppSnapshot pendingApps();
// Forgets the pending records (a page chain that did not complete).
void discardPendingApps();

// Makes the pending catalogue current; the current one becomes the previous
// one, still alive, and the one before it goes.
void commitAppList();

// The current catalogue; never null.
AppSnapshot currentApps();
int appCount();

// The current record of `id`, null when there is none; see above for how
// long it lives. Takes the lock itself.
AppInfo* catalogueAppInfo(int id);
// The current record's name; empty when there is none.
QString appNameById(int id);

// Empties every list; for a fresh start of the catalogue in tests.
void resetCatalogue();
