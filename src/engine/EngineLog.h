#pragma once

#include <functional>
#include <string>

namespace cutivo {

// Where the engine's error lines go. The engine links no logging library; by default the lines
// go to standard error, and the application may route them into its own log.
class EngineLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Replaces the sink; an empty sink restores standard error. Set it before any engine runs.
    static void setSink(Sink sink);
    // Writes "MyError <where>: <what>" to the sink.
    static void error(const std::string& where, const std::string& what);

private:
    static Sink& sink();
};

} // namespace cutivo
