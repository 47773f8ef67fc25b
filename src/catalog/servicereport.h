#pragma once

#include <QString>

#include <functional>

class JSON;
class NetHelper;

// The device-information report: a POST of a JSON object, packed in the
// storage container, to "msg/<type>" under the host address. Until the
// service hands out a token the body describes the machine ("client");
// afterwards the token stands in for it. The token is kept in memory only.
//
// Type 1 is sent once per run after the init document; type 2 at each start
// of a tool.

using ReportCallback = std::function<void(int code, JSON& reply)>;

// Sends a report with the caller's fields; untilSuccess, attempts and
// retryDelay go to NetHelper::get. The callback gets the error code and an
// empty object, or 0 and the parsed reply.
NetHelper* sendReport(int type, const JSON& fields, const ReportCallback& callback,
                      bool untilSuccess, int attempts, int retryDelay);

// The tool-start report (type 2: 3 attempts, 1800 ms apart), as the
// ReportHook seam sends it.
void sendToolStartReport(int type, const JSON& fields);

// The body of one attempt: the fields, then "client" or "token".
QByteArray buildReportBody(const JSON& fields);

// What a report says of the machine and the program.
void putClientInfo(JSON& client);

// The token of this run; empty until a reply handed one out.
QString reportToken();
// Forgets the token, as a new run would; for tests.
void resetReportToken();

// Applies the "_ext" member of a decoded reply (token, host address, gid,
// ext, message) and returns whether the reply was a JSON object.
bool applyReportReply(const QByteArray& payload, JSON& reply);
