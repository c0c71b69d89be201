#pragma once

// korva-server still ends on SIGINT, SIGTERM and SIGHUP as any program does,
// but first removes the database folder it was building. Call before any
// thread starts (the signals are blocked in every thread but one that waits
// for them).
void removeUnfinishedWorkOnSignals();
