/*
 * Copies log output into memory so tests can search it. The constructor attaches an ostream sink
 * to Log and the destructor detaches it. text() flushes first, so buffered lines are included.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "log/Log.h"

namespace cutivo {

// Collects every log line written while it exists.
class LogCapture {
public:
    LogCapture()
        : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        Log::addSink(sink_);
    }
    ~LogCapture() { Log::removeSink(sink_); }

    std::string text() {
        Log::flush();
        return stream_.str();
    }
    bool contains(const std::string& part) { return text().find(part) != std::string::npos; }

private:
    // Declared before sink_, so the stream is built before the sink that writes to it and is
    // destroyed after it.
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

} // namespace cutivo
