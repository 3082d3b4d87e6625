#pragma once

#include <functional>

namespace cutivo {

class ManagedObject;

// Fetches the full-size picture of a photograph whose store holds only the thumbnail: the
// platform's picture is stored in the record, the thumbnail made again and the store saved.
// Reports once on the main thread with the outcome.
class FullSizeImageDownload {
public:
    using Done = std::function<void(bool success)>;
    // Starts a download for `record`; how the viewers reach the platform.
    using Downloader = std::function<void(ManagedObject* record, Done done)>;

    // The platform download (full version, no size suffix).
    static void start(ManagedObject* record, Done done);
    static Downloader platform() { return &FullSizeImageDownload::start; }
};

} // namespace cutivo
