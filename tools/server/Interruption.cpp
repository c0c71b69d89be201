#include "Interruption.h"

#include "platform/server/PgCluster.h"
#include "platform/server/StagingFolder.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

void removeUnfinishedWorkOnSignals()
{
    static sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopSignals, s);
    if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0)
        return;
    std::thread([] {
        int received = 0;
        if (sigwait(&stopSignals, &received) != 0)
            return;
        // A cluster being built runs in its half-made folder: down first.
        server::pg::stopClustersStartedHere();
        server::StagingFolder::abandonAll();
        // End the way the signal would have ended the program.
        std::signal(received, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, received);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(received);
        std::_Exit(128 + received);
    }).detach();
}
