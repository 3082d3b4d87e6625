#pragma once

namespace cutivo {

// Why the last save of a context did not reach the store. Callers that answer someone (the
// phone, the doctor) turn it into their own words.
enum class SaveFailure {
    None,
    // A picture or secure value could not be encrypted: the key store is locked, unreachable,
    // or no longer holds the store's key.
    KeyStoreLocked,
    // A picture or secure value could not be turned into bytes at all.
    ValueNotStorable,
    // The disk (or the file system's quota) is full.
    DiskFull,
    // Another connection holds the store's lock longer than the busy timeout.
    StoreBusy,
    // Any other store error.
    StoreError,
};

} // namespace cutivo
