#pragma once

// A connection whose server went away (a restart, the administrator ending
// the session, the network) logs in again by itself when its next statement
// starts, provided no statement of the lost link is still open: a report
// that was reading ends with its error, the next one works. Whoever opened
// the connection says how to tell the link is lost and how to log in again;
// whoever set the session up (role, national settings, company) adds that
// set-up, which runs again, in order, on the new session. What the lost
// session held besides (its session-private rows) is gone with it.

#include "platform/core/Export.h"

#include <functional>
#include <memory>

namespace db {

class Connection;
class Driver;

// lost tells whether the driver's link is gone (it may look at what the
// server sent meanwhile); reopen makes a fresh driver logged in as the lost
// one was.
KORVA_EXPORT void setReopen(Connection& connection, std::function<bool(Driver&)> lost,
                            std::function<std::unique_ptr<Driver>(Driver& lost)> reopen);
// Returns a key for removeSessionSetup.
KORVA_EXPORT int addSessionSetup(Connection& connection, std::function<void()> setup);
KORVA_EXPORT void removeSessionSetup(Connection& connection, int key);
// How many times the connection logged in again.
KORVA_EXPORT int reconnections(const Connection& connection);

} // namespace db
