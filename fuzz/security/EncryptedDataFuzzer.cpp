// libFuzzer target: stored bytes of any shape are refused or decrypted, never a crash.
// Keys come from one iteration so the fuzzer spends its time on the format, not PBKDF2.
#include <cstddef>
#include <cstdint>

#include "security/EncryptedData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)cutivo::EncryptedData::decrypt(bytes, QStringLiteral("fuzz"), 1);
    const cutivo::EncryptedData::Keys keys{QByteArray(32, 'k'), QByteArray(32, 'h')};
    (void)cutivo::EncryptedData::decryptWithKeys(bytes, keys);
    return 0;
}
