#pragma once

#include <QString>

// A byte count as the progress views show it: "512B", "1.5KB", "1024.0KB",
// "2.3MB", "1.0GB". The unit follows the integer count; the value is cut to
// one decimal only when written.
QString formatByteSize(quint64 bytes);
