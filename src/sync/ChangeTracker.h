#pragma once

namespace cutivo {

struct ObjectsChange;

// Change detection: a synced record whose wire attributes changed locally becomes due for
// upload and for the phone; new records get their identity and bookkeeping.
class ChangeTracker {
public:
    static void handleDataModelChange(const ObjectsChange& change);
};

} // namespace cutivo
