#pragma once

#include "platform/core/Errors.h"

#include <QtGlobal>

namespace report {

// Ends a long job the user stopped. Silent: the user asked for it; whatever
// the job was writing is left out (an output file is never put in place).
class Cancelled : public core::SilentAbort {
public:
    ~Cancelled() override;
};

// Told how a long job goes, between its steps, where it is safe to stop:
// a run is told before each step (a page's bands), a spreadsheet every
// hundred rows. Either may throw Cancelled, which ends the job there; a
// run stopped that way is left as it stood and goes on when asked again.
class Progress {
public:
    virtual ~Progress();
    virtual void pagesMade(int pages) = 0;
    virtual void rowsWritten(qint64 rows) = 0;
};

} // namespace report
