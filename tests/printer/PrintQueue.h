#pragma once

// The tests' private print queue (queue.sh), seen through the print system's
// own client library: the jobs it holds and what the PDF printer wrote.

#include <QString>
#include <QList>

namespace printqueue {

struct Job {
    int id = 0;
    QString title;
    QString state;        // "pending", "processing", "completed", "canceled", "aborted", ...
    int copies = 1;
    int orientation = 0;  // orientation-requested: 3 portrait, 4 landscape; 0 when not set
};

// The folder queue.sh made ($KORVA_CUPS_TEST); empty when the run has none.
QString folder();
// Every job the queue knows, finished ones included, oldest first.
QList<Job> jobs();
// Waits until the job has ended (completed, cancelled or aborted); its final state.
Job waitForEnd(int id, int timeoutMs = 30000);
// The PDF the printer wrote for the job; empty when there is none (yet).
QString output(int id);

} // namespace printqueue
