#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace cutivo {

// Copies the write-ahead log back into the store file on a thread of its own, so a commit on
// the store's thread only appends to the log.
//
// The writer's connection stops checkpointing by itself; after each of its commits the log's
// length is handed here. From `startFrames` on, the checkpointer thread runs a passive
// checkpoint on a second connection: it never blocks the writer and copies only committed
// pages, so a crash or kill at any moment leaves the store as SQLite's own checkpoint would.
// The log starts again from its beginning at the first write after it has been copied whole.
// While the writer commits without a pause that moment may not come, so at `boundFrames` the
// commit waits for the checkpointer to catch up; if it does not within `catchUpWait` (or the
// thread is not running), the writer checkpoints itself (restart mode), as SQLite would have.
class WalCheckpointer {
public:
    struct Limits {
        int startFrames = 1000; // SQLite's own automatic checkpoint length
        int boundFrames = 16384;
        int catchUpWaitMs = 2000;
    };
    // Counts since start(), for the log line at close and for tests.
    struct Stats {
        int passes = 0;       // checkpoints run on the checkpointer thread
        int waits = 0;        // commits that waited at the bound
        qint64 waitedMs = 0;  // how long they waited, together
        int writerPasses = 0; // checkpoints the writer ran itself
        int failures = 0;     // checkpoints that failed (busy excepted)
        int longestLog = 0;   // the most frames the log held after a commit
    };

    WalCheckpointer() = default;
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Opens the second connection and starts the thread, then takes over the writer's
    // checkpoints. False (the writer keeps checkpointing itself) when the connection cannot be
    // opened.
    bool start(sqlite3* writer, const QString& path, Limits limits);
    // Gives the checkpoints back to the writer and joins the thread. Idempotent.
    void stop();
    bool isRunning() const { return writer_ != nullptr; }
    Stats stats() const;

private:
    static int onCommit(void* self, sqlite3* db, const char* name, int frames);
    void committed(sqlite3* db, int frames);
    void run(sqlite3* connection);
    // Waits until a pass asked for now has run and left no more than `frames` uncopied.
    bool waitForCatchUp(int frames);

    sqlite3* writer_ = nullptr;
    Limits limits_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable passDone_;
    bool stopping_ = false;
    quint64 requested_ = 0; // passes asked for
    quint64 finished_ = 0;  // the request number the last finished pass served
    int lastLog_ = 0;       // frames in the log at the last pass
    int lastCopied_ = 0;    // frames copied by the last pass
    Stats stats_;
};

} // namespace cutivo
