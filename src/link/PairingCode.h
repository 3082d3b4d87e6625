#pragma once

#include <QString>

namespace cutivo {

class DataStorage;

// The four-digit pairing code kept in the preference "fourDigitNumber".
class PairingCode {
public:
    static constexpr int kLowest = 1000;
    static constexpr int kHighest = 9999;

    // Draws a code from 1000 to 9999 when the stored one is less than 1.
    static void generateFourDigitCode(DataStorage& storage);
    static void resetFourDigitCode(DataStorage& storage);
    // The stored code; 0 when none was made yet.
    static int getFourDigitCode(const DataStorage& storage);

    // The DNS-SD service type that carries the code: "_Nevalo1234._tcp".
    static QString serviceType(int code);
};

} // namespace cutivo
