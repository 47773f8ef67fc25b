#pragma once

// Sets the organisation name ("Corvel"), the application name ("Brimlet")
// and the version (appVersion). Call right after the application object
// exists: the application's local data folder, and with it the
// configuration backup, depends on these names.
void setAppIdentity();
