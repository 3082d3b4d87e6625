/*
 * Lets a test check what the application logged: while a LogCapture is alive it adds its own sink
 * to Log and keeps the text of every message in memory, then removes the sink when destroyed.
 * lines() flushes the log first and returns a copy taken under the sink's lock, and count() counts
 * the lines that contain a given substring.
 */
#pragma once

#include <mutex>
#include <spdlog/sinks/base_sink.h>
#include <string>
#include <vector>

#include "log/Log.h"

namespace cutivo::test {

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<Sink>()) { Log::addSink(sink_); }
    ~LogCapture() { Log::removeSink(sink_); }

    std::vector<std::string> lines() {
        Log::flush();
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    int count(const std::string& text) {
        int n = 0;
        for (const auto& line : lines()) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        std::vector<std::string> lines;
        std::mutex mutex;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(mutex);
            lines.emplace_back(msg.payload.data(), msg.payload.size());
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};

} // namespace cutivo::test
