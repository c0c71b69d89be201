/*
 * Asks the local CUPS server for its jobs over IPP and looks on disk for the PDF written for a
 * job. Nothing is cached: jobs() sends a new request at each call, and waitForEnd() polls it,
 * together with output(), until one job is finished or time runs out. The two sources meet only
 * through the job id, which is both the key in the list and part of the file name.
 */
#include "PrintQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cups/cups.h>

namespace printqueue {

namespace {

// waitForEnd() compares these exact spellings, so a change here must be made there too.
QString stateName(int state)
{
    switch (state) {
    case IPP_JSTATE_PENDING: return QStringLiteral("pending");
    case IPP_JSTATE_HELD: return QStringLiteral("held");
    case IPP_JSTATE_PROCESSING: return QStringLiteral("processing");
    case IPP_JSTATE_STOPPED: return QStringLiteral("stopped");
    case IPP_JSTATE_CANCELED: return QStringLiteral("canceled");
    case IPP_JSTATE_ABORTED: return QStringLiteral("aborted");
    case IPP_JSTATE_COMPLETED: return QStringLiteral("completed");
    }
    return QStringLiteral("unknown");
}

} // namespace

QString folder()
{
    return qEnvironmentVariable("KORVA_CUPS_TEST");
}

QList<Job> jobs()
{
    QList<Job> out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-id", "job-name", "job-state", "copies", "orientation-requested"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
    // cupsDoRequest() frees the request itself, so only the response is deleted below.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return out;
    Job job;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) { // the end of one job's group
            // The response's leading operation attributes hold no job-id, so that group ends with
            // id 0 and is dropped.
            if (job.id)
                out << job;
            job = Job();
            continue;
        }
        const QByteArray n(name);
        if (n == "job-id")
            job.id = ippGetInteger(a, 0);
        else if (n == "job-name")
            job.title = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (n == "job-state")
            job.state = stateName(ippGetInteger(a, 0));
        else if (n == "copies")
            job.copies = ippGetInteger(a, 0);
        else if (n == "orientation-requested")
            job.orientation = ippGetInteger(a, 0);
    }
    // No separator need follow the last group, so its job is added here.
    if (job.id)
        out << job;
    ippDelete(response);
    std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return out;
}

Job waitForEnd(int id, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        for (const Job& j : jobs()) {
            // A completed job counts as ended only once its PDF is found; a canceled or aborted
            // one needs no file.
            if (j.id == id && (j.state == "completed" || j.state == "canceled" || j.state == "aborted")
                && (j.state != "completed" || !output(id).isEmpty()))
                return j;
        }
        // Tested after the poll, so even a timeout of 0 looks at the queue once.
        if (clock.elapsed() > timeoutMs)
            return Job{id, QString(), QStringLiteral("timeout")};
        QThread::msleep(100);
    }
}

QString output(int id)
{
    const QFileInfoList files = QDir(folder() + QStringLiteral("/out"))
                                    .entryInfoList({QStringLiteral("*-job_%1.pdf").arg(id)}, QDir::Files);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

} // namespace printqueue
