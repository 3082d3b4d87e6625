/*
 * Runs index-based jobs on a lazily created QThreadPool plus the calling thread. Helpers and
 * caller take indices from one atomic counter until count is reached, and a latch makes forEach
 * wait for every helper before returning.
 */
#include "security/CryptoWorkers.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>

namespace cutivo {

namespace {

std::atomic<QThreadPool*> started{nullptr};

QThreadPool& pool() {
    // The static local is initialised once and thread-safely. `started` lets release reach the
    // pool without creating it, and the post routine runs when the application object ends.
    static QThreadPool* workers = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(std::max(1, CryptoWorkers::helperThreads()));
        made->setExpiryTimeout(30000);
        started.store(made);
        qAddPostRoutine(&CryptoWorkers::release);
        return made;
    }();
    return *workers;
}

} // namespace

void CryptoWorkers::release() {
    if (QThreadPool* workers = started.load()) {
        workers->waitForDone();
    }
}

int CryptoWorkers::helperThreads() {
    return std::clamp(QThread::idealThreadCount() - 1, 0, kMaxThreads - 1);
}

void CryptoWorkers::forEach(int count, const std::function<void(int index)>& job) {
    if (count <= 0) {
        return;
    }
    // The caller takes part, so at most count - 1 helpers are used: a count of 1 runs inline.
    const int helpers = std::min(helperThreads(), count - 1);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            job(i);
        }
    };
    if (helpers <= 0) {
        work();
        return;
    }
    std::latch done(helpers);
    for (int h = 0; h < helpers; ++h) {
        // The lambdas capture locals by reference; this holds because done.wait() keeps the frame
        // alive until every helper has counted down.
        pool().start([&] {
            work();
            done.count_down();
        });
    }
    work();
    done.wait();
}

} // namespace cutivo
