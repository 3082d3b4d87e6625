/*
 * Runs passive checkpoints of an SQLite write-ahead log on a thread with its own connection,
 * driven by the writer's commit hook. Each commit from startFrames on bumps requested_ and wakes
 * run(), which records the request it served in finished_, along with the log and copied frame
 * counts. A commit at boundFrames waits for such a pass in waitForCatchUp() and, if the log is not
 * copied whole in time, checkpoints on the writer's connection. mutex_ guards the fields the two
 * threads share, and start() launches the thread before installing the hook.
 */
#include "model/store/WalCheckpointer.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sqlite3.h>
#include <system_error>

#include "log/Log.h"

namespace cutivo {
namespace {

// SQLite's own automatic checkpoint length, given back to the writer when the thread stops.
constexpr int kWriterAutoCheckpoint = 1000;

} // namespace

WalCheckpointer::~WalCheckpointer() {
    stop();
}

bool WalCheckpointer::start(sqlite3* writer, const QString& path, Limits limits) {
    // Any earlier thread and hook are torn down first.
    stop();
    sqlite3* connection = nullptr;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        LOG_WARNING("The log checkpointer cannot open the store: {}",
                    connection != nullptr ? sqlite3_errmsg(connection) : "out of memory");
        // A handle can come back even when opening fails, so it is closed either way.
        sqlite3_close_v2(connection);
        return false;
    }
    sqlite3_extended_result_codes(connection, 1);
    {
        // Counters are reset before the thread starts, so no stale request or pass numbers carry
        // over.
        std::lock_guard lock(mutex_);
        stopping_ = false;
        requested_ = finished_ = 0;
        lastLog_ = lastCopied_ = 0;
        stats_ = {};
    }
    limits_ = limits;
    try {
        thread_ = std::thread([this, connection] { run(connection); });
    } catch (const std::system_error& e) {
        LOG_WARNING("The log checkpointer thread cannot start: {}", e.what());
        sqlite3_close_v2(connection);
        return false;
    }
    // The hook goes in only once the thread runs, so a failed start leaves the writer's automatic
    // checkpoints as they were.
    writer_ = writer;
    // Setting the hook replaces the writer's automatic checkpoints.
    sqlite3_wal_autocheckpoint(writer_, 0);
    sqlite3_wal_hook(writer_, &WalCheckpointer::onCommit, this);
    return true;
}

void WalCheckpointer::stop() {
    if (writer_ == nullptr) {
        return;
    }
    // Removing the hook first means no commit requests a pass while the thread stops.
    sqlite3_wal_hook(writer_, nullptr, nullptr);
    sqlite3_wal_autocheckpoint(writer_, kWriterAutoCheckpoint);
    writer_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    const Stats done = stats();
    if (done.passes == 0 && done.writerPasses == 0 && done.failures == 0) {
        return;
    }
    LOG_INFO("Log checkpoints: {} in the background, {} waits at the bound ({} ms), {} by the "
             "writer, {} failed; longest log {} frames",
             done.passes, done.waits, done.waitedMs, done.writerPasses, done.failures,
             done.longestLog);
}

WalCheckpointer::Stats WalCheckpointer::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

int WalCheckpointer::onCommit(void* self, sqlite3* db, const char*, int frames) {
    static_cast<WalCheckpointer*>(self)->committed(db, frames);
    // The commit itself succeeded whatever happens to the checkpoint.
    return SQLITE_OK;
}

void WalCheckpointer::committed(sqlite3* db, int frames) {
    {
        std::lock_guard lock(mutex_);
        stats_.longestLog = std::max(stats_.longestLog, frames);
        // Shorter logs only update longestLog.
        if (frames < limits_.startFrames) {
            return;
        }
        ++requested_;
    }
    wake_.notify_one();
    if (frames < limits_.boundFrames) {
        return;
    }
    // The writer committed again before the log was copied whole: it waits for the copy, so
    // that its next write starts the log from the beginning.
    const auto waitStart = std::chrono::steady_clock::now();
    const bool caughtUp = waitForCatchUp(frames);
    {
        std::lock_guard lock(mutex_);
        ++stats_.waits;
        stats_.waitedMs += std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - waitStart)
                               .count();
    }
    if (caughtUp) {
        return;
    }
    // Restart mode on the writer's own connection; a failure is counted and logged, but the commit
    // still reports success.
    int log = 0;
    int copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, &log, &copied);
    std::lock_guard lock(mutex_);
    ++stats_.writerPasses;
    if (rc != SQLITE_OK) {
        ++stats_.failures;
        LOG_WARNING("The store's log could not be checkpointed ({}); it holds {} frames", rc,
                    frames);
    }
}

bool WalCheckpointer::waitForCatchUp(int frames) {
    std::unique_lock lock(mutex_);
    // This is the number committed() just added, so only a pass that read it after this commit
    // satisfies the wait; with requested_ at 7, a pass still serving 6 does not.
    const quint64 request = requested_;
    const bool served = passDone_.wait_for(lock, std::chrono::milliseconds(limits_.catchUpWaitMs),
                                           [this, request] { return finished_ >= request; });
    // A pass that saw fewer frames than this commit left, or copied only part of them, sends the
    // writer to checkpoint itself.
    return served && lastLog_ >= frames && lastCopied_ == lastLog_; // -1: not checkpointed
}

void WalCheckpointer::run(sqlite3* connection) {
    pthread_setname_np(pthread_self(), "store-log");
    // A new connection knows the store keeps a log only once it has read from it: until then
    // a checkpoint on it does nothing.
    if (sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        LOG_WARNING("The log checkpointer cannot read the store: {}", sqlite3_errmsg(connection));
    }
    for (;;) {
        quint64 serving = 0;
        {
            std::unique_lock lock(mutex_);
            // A pass serves the latest request number, so several commits made during one pass are
            // served by a single following pass.
            wake_.wait(lock, [this] { return stopping_ || requested_ > finished_; });
            if (stopping_) {
                break;
            }
            serving = requested_;
        }
        int log = -1;
        int copied = -1;
        const int rc = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 &log, &copied);
        bool firstFailure = false;
        {
            std::lock_guard lock(mutex_);
            finished_ = serving;
            lastLog_ = log;
            lastCopied_ = copied;
            // Busy results, compared on the primary code since extended codes are on, count as
            // neither passes nor failures; only the first failure is logged.
            if (rc == SQLITE_OK && log >= 0) {
                ++stats_.passes;
            } else if ((rc & 0xff) != SQLITE_BUSY) {
                firstFailure = stats_.failures++ == 0;
            }
        }
        // Notified after the lock is released; waiters recheck finished_ under it.
        passDone_.notify_all();
        if (firstFailure) {
            LOG_WARNING("A background checkpoint of the store's log failed ({}): {}", rc,
                        sqlite3_errmsg(connection));
        }
    }
    // Closed on the thread that used it, once stopping_ has been seen.
    sqlite3_close_v2(connection);
}

} // namespace cutivo
