/*
 * Keeps the four-digit pairing code in the preference store and builds the announced service type
 * from it. A new code is drawn only when the stored one is missing or less than 1.
 */
#include "link/PairingCode.h"

#include <QRandomGenerator>

#include "core/DataStorage.h"
#include "log/Log.h"

namespace cutivo {

void PairingCode::generateFourDigitCode(DataStorage& storage) {
    if (getFourDigitCode(storage) < 1) {
        // The upper end of bounded is exclusive, hence the +1, so that 9999 can be drawn.
        storage.setFourDigitNumber(int(QRandomGenerator::system()->bounded(kLowest, kHighest + 1)));
    }
    LOG_INFO("My four digit code: {}", getFourDigitCode(storage));
}

void PairingCode::resetFourDigitCode(DataStorage& storage) {
    storage.setFourDigitNumber(0);
}

int PairingCode::getFourDigitCode(const DataStorage& storage) {
    return storage.fourDigitNumber().value_or(0);
}

QString PairingCode::serviceType(int code) {
    return QStringLiteral("_Nevalo%1._tcp").arg(code);
}

} // namespace cutivo
