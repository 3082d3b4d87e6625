/*
 * Gives the entry's platform id: the search result's, else the store patient's, else -1.
 */
#include "ui/PatientListEntry.h"

#include "model/entities/Patient.h"

namespace cutivo {

qint64 PatientListEntry::ssid() const {
    if (result_) {
        return result_->ssid;
    }
    return patient_ != nullptr ? patient_->ssid() : -1;
}

} // namespace cutivo
