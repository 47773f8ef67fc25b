#pragma once

// Sets the organisation and application names ("Brimlet") and the version
// (appVersion). Call right after the application object exists: the
// application's local data folder, and with it the configuration backup,
// depends on these names.
void setAppIdentity();
