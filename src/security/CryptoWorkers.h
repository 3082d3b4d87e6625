#pragma once

#include <functional>

namespace cutivo {

// A small process-wide pool for work on many independent values (decrypting a screen full of
// thumbnails): forEach runs the job for every index, the calling thread taking part, and
// returns when all are done. The job must not touch the store or any widget.
class CryptoWorkers {
public:
    static constexpr int kMaxThreads = 4;

    static void forEach(int count, const std::function<void(int index)>& job);
    // Threads the pool runs besides the caller (ideal thread count less one, at most 3).
    static int helperThreads();
    // Ends the helper threads; the next job starts them again. The application's end calls it,
    // so that no helper outlives the application object.
    static void release();
};

} // namespace cutivo
