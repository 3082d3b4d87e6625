/*
 * Routes every log line through one distributing sink whose built-in member wraps a coloured
 * standard-error sink in ScrubbingSink, so that sink prints only text that has passed through
 * LogScrubber. Two loggers share that distributing sink: a synchronous one for errors and an
 * asynchronous one for the other levels, fed through a queue served by one worker thread. Both are
 * built on the first call to loggers(), together with the thread pool the async logger needs.
 * flush() drains the queue before flushing the sinks, and removeSink flushes first so the
 * departing sink still gets lines queued before its removal.
 */
#include "Log.h"

#include "LogScrubber.h"

#include <chrono>
#include <thread>

#include <spdlog/async.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace cutivo {
namespace {

// Date and time with milliseconds, the level coloured between %^ and %$, then source file, line
// and function from the call's source_loc, then the message.
constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %^%l%$ [%s:%# %!] %v";

// Writes to the console what the inner sink would, with each line's text scrubbed first.
class ScrubbingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit ScrubbingSink(std::shared_ptr<spdlog::sinks::sink> inner)
        : inner_(std::move(inner)) {}

protected:
    // The payload is only a view into the caller's buffer, so the scrubbed text is kept in a local
    // string and a copy of the message points at it; the copy must not outlive this call.
    // base_sink already holds its mutex here.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string scrubbed =
            LogScrubber::scrub(std::string_view(msg.payload.data(), msg.payload.size()));
        spdlog::details::log_msg copy = msg;
        copy.payload = spdlog::string_view_t(scrubbed.data(), scrubbed.size());
        inner_->log(copy);
    }
    // Formatting happens in the inner sink, so pattern and formatter changes are passed through to
    // it instead of to base_sink's own formatter.
    void flush_() override { inner_->flush(); }
    void set_pattern_(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
        inner_->set_formatter(std::move(formatter));
    }

private:
    std::shared_ptr<spdlog::sinks::sink> inner_;
};

struct Loggers {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
    std::shared_ptr<spdlog::logger> sync;
    std::shared_ptr<spdlog::logger> async;
};

Loggers& loggers() {
    // A function-local static is initialised once, even with concurrent first calls, so the sinks
    // and the thread pool are created exactly once.
    static Loggers instance = [] {
        Loggers l;
        l.sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
        l.sinks->add_sink(std::make_shared<ScrubbingSink>(
            std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
        l.sinks->set_pattern(kPattern);
        l.sync = std::make_shared<spdlog::logger>("cutivo-sync", l.sinks);
        // A queue of 8192 messages and one worker thread; with the block policy a writer waits
        // when the queue is full instead of losing the line.
        spdlog::init_thread_pool(8192, 1);
        l.async = std::make_shared<spdlog::async_logger>(
            "cutivo", l.sinks, spdlog::thread_pool(), spdlog::async_overflow_policy::block);
        for (auto* logger : {l.sync.get(), l.async.get()}) {
            logger->set_level(spdlog::level::info);
            // Both loggers start at info and flush their sinks after every error line.
            logger->flush_on(spdlog::level::err);
        }
        return l;
    }();
    return instance;
}

} // namespace

// Added sinks get the same pattern, so every sink prints the same fields.
void Log::addSink(std::shared_ptr<spdlog::sinks::sink> sink) {
    sink->set_pattern(kPattern);
    loggers().sinks->add_sink(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
    flush();
    loggers().sinks->remove_sink(sink);
}

void Log::setLevel(Level level) {
    loggers().sync->set_level(toSpdlog(level));
    loggers().async->set_level(toSpdlog(level));
}

void Log::flush() {
    loggers().async->flush();
    // The async flush is only queued: wait for the queue to drain, then take the sinks' lock,
    // which the worker holds while it writes the last line.
    while (spdlog::thread_pool()->queue_size() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loggers().sinks->flush();
}

// Errors go through the synchronous logger, so they are written before the call returns and cannot
// be lost in the queue.
spdlog::logger* Log::loggerFor(Level level) {
    return level == Level::Error ? loggers().sync.get() : loggers().async.get();
}

spdlog::level::level_enum Log::toSpdlog(Level level) {
    switch (level) {
    case Level::Verbose:
        return spdlog::level::trace;
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warning:
        return spdlog::level::warn;
    case Level::Error:
        return spdlog::level::err;
    }
    // Reached only for a value outside the enum, which is mapped to info.
    return spdlog::level::info;
}

} // namespace cutivo
