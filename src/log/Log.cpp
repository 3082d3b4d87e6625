#include "Log.h"

#include <chrono>
#include <thread>

#include <spdlog/async.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace cutivo {
namespace {

constexpr const char* kPattern = "%Y-%m-%d %H:%M:%S.%e %^%l%$ [%s:%# %!] %v";

struct Loggers {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
    std::shared_ptr<spdlog::logger> sync;
    std::shared_ptr<spdlog::logger> async;
};

Loggers& loggers() {
    static Loggers instance = [] {
        Loggers l;
        l.sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
        l.sinks->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        l.sinks->set_pattern(kPattern);
        l.sync = std::make_shared<spdlog::logger>("cutivo-sync", l.sinks);
        spdlog::init_thread_pool(8192, 1);
        l.async = std::make_shared<spdlog::async_logger>(
            "cutivo", l.sinks, spdlog::thread_pool(), spdlog::async_overflow_policy::block);
        for (auto* logger : {l.sync.get(), l.async.get()}) {
            logger->set_level(spdlog::level::info);
            logger->flush_on(spdlog::level::err);
        }
        return l;
    }();
    return instance;
}

} // namespace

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
    return spdlog::level::info;
}

} // namespace cutivo
