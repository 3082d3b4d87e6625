#pragma once

#include <memory>

#include <plist/plist.h>

namespace cutivo {

struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};

// Owns a libplist tree (frees the root and everything below it).
using PlistHandle = std::unique_ptr<void, PlistFree>;

} // namespace cutivo
