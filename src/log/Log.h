#pragma once

#include <memory>
#include <string_view>

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

namespace cutivo {

// The one logging facility. Five levels; every line carries file, function and line.
// Errors are written synchronously, the rest through a background queue.
class Log {
public:
    enum class Level { Verbose, Debug, Info, Warning, Error };

    // Adds a sink that receives every line (remote logger, test capture).
    static void addSink(std::shared_ptr<spdlog::sinks::sink> sink);
    static void removeSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
    // Lowest level written; Verbose writes everything.
    static void setLevel(Level level);
    // Waits until queued lines have reached every sink.
    static void flush();

    template <typename... Args>
    static void write(Level level, const char* file, int line, const char* function,
                      spdlog::format_string_t<Args...> format, Args&&... args) {
        loggerFor(level)->log(spdlog::source_loc{file, line, function}, toSpdlog(level), format,
                              std::forward<Args>(args)...);
    }

    static spdlog::logger* loggerFor(Level level);
    static spdlog::level::level_enum toSpdlog(Level level);
};

} // namespace cutivo

#define CUTIVO_LOG(level, ...)                                                                     \
    ::cutivo::Log::write(level, __FILE__, __LINE__, static_cast<const char*>(__func__), __VA_ARGS__)
#define LOG_ERROR(...) CUTIVO_LOG(::cutivo::Log::Level::Error, __VA_ARGS__)
#define LOG_WARNING(...) CUTIVO_LOG(::cutivo::Log::Level::Warning, __VA_ARGS__)
#define LOG_INFO(...) CUTIVO_LOG(::cutivo::Log::Level::Info, __VA_ARGS__)
#define LOG_DEBUG(...) CUTIVO_LOG(::cutivo::Log::Level::Debug, __VA_ARGS__)
#define LOG_VERBOSE(...) CUTIVO_LOG(::cutivo::Log::Level::Verbose, __VA_ARGS__)
