/*
 * Sends engine error lines, prefixed with "MyError", to one process-wide sink kept in a
 * function-local static, or to standard error while that sink is empty.
 */
#include "engine/EngineLog.h"

#include <iostream>

namespace cutivo {

EngineLog::Sink& EngineLog::sink() {
    static Sink current;
    return current;
}

void EngineLog::setSink(Sink sink) {
    EngineLog::sink() = std::move(sink);
}

void EngineLog::error(const std::string& where, const std::string& what) {
    const std::string line = "MyError " + where + ": " + what;
    if (const Sink& current = sink()) {
        current(line);
    } else {
        std::cerr << line << std::endl;
    }
}

} // namespace cutivo
