#include "security/CryptoWorkers.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>

namespace cutivo {

namespace {

QThreadPool& pool() {
    static QThreadPool* workers = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(std::max(1, CryptoWorkers::helperThreads()));
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *workers;
}

} // namespace

int CryptoWorkers::helperThreads() {
    return std::clamp(QThread::idealThreadCount() - 1, 0, kMaxThreads - 1);
}

void CryptoWorkers::forEach(int count, const std::function<void(int index)>& job) {
    if (count <= 0) {
        return;
    }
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
        pool().start([&] {
            work();
            done.count_down();
        });
    }
    work();
    done.wait();
}

} // namespace cutivo
