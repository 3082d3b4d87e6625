// libFuzzer target: any bytes given to the unarchiver end in a result, never a crash.
// Seed corpus: tests/data/archive.
#include <cstddef>
#include <cstdint>

#include "archive/KeyedUnarchiver.h"
#include "log/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        cutivo::Log::setLevel(cutivo::Log::Level::Error);
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto result = cutivo::KeyedUnarchiver::unarchive(bytes);
    if (result.ok && !result.value.isValid() && !result.error.isEmpty())
        __builtin_trap();
    return 0;
}
