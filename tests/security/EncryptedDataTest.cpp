/*
 * Tests the EncryptedData value format: version and options bytes, two 8-byte salts, a 16-byte IV,
 * AES-256-CBC ciphertext and an HMAC-SHA256 over all of it. Published vector files pin the exact
 * bytes of password encryption, key derivation and raw-key encryption at the legacy count. Other
 * tests check the length rule, fresh salts, and that every flipped byte, truncation, wrong
 * password, wrong count or forged header is refused. A forked child checks that OpenSSL's
 * exit-time cleanup does not run.
 */
#include "security/EncryptedData.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace cutivo {
namespace {

using Record = QMap<QString, QString>;

// Reads a published vector file: "name: value" lines, records starting at "title:".
QList<Record> readVectors(const QString& name) {
    QFile file(QStringLiteral(CUTIVO_TEST_DATA_DIR "/security/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QList<Record> records;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine);
        // Unlike the cipher test's parser, this one drops any field that comes before the first
        // "title:" line.
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char(':')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString key = line.left(colon).trimmed();
        if (key == QLatin1String("title"))
            records.append(Record());
        if (!records.isEmpty())
            records.last().insert(key, line.mid(colon + 1).trimmed());
    }
    return records;
}

QByteArray hex(const Record& record, const char* key) {
    QString digits = record.value(QString::fromLatin1(key));
    // Vector files may break hex into groups with spaces or tabs, which fromHex would not skip.
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return QByteArray::fromHex(digits.toLatin1());
}

std::string titleOf(const Record& record) {
    return record.value("title").toStdString();
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    QByteArray mac(32, '\0');
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
         reinterpret_cast<unsigned char*>(mac.data()), &size);
    return mac;
}

TEST(EncryptedDataTest, PublishedPasswordVectorsEncryptAndDecryptAtTheLegacyCount) {
    const QList<Record> vectors = readVectors("v3_password");
    ASSERT_EQ(vectors.size(), 6);
    for (const Record& vector : vectors) {
        const QString password = vector.value("password");
        const QByteArray plain = hex(vector, "plaintext_hex");
        const QByteArray expected = hex(vector, "ciphertext_hex");
        // Fixed salts and IV from the vector make encryption repeatable, so the output can be
        // compared byte for byte.
        const EncryptedData::Salts salts{hex(vector, "enc_salt_hex"), hex(vector, "hmac_salt_hex"),
                                         hex(vector, "iv_hex")};

        const auto encrypted =
            EncryptedData::encrypt(plain, password, EncryptedData::kLegacyIterations, salts);
        ASSERT_TRUE(encrypted.has_value()) << titleOf(vector);
        EXPECT_EQ(encrypted->toHex(), expected.toHex()) << titleOf(vector);

        const auto decrypted =
            EncryptedData::decrypt(expected, password, EncryptedData::kLegacyIterations);
        ASSERT_TRUE(decrypted.has_value()) << titleOf(vector);
        EXPECT_EQ(*decrypted, plain) << titleOf(vector);
        // The published vectors use the legacy count, so the current count must fail to read them.
        EXPECT_FALSE(EncryptedData::decrypt(expected, password, EncryptedData::kCurrentIterations))
            << titleOf(vector);
    }
}

TEST(EncryptedDataTest, PublishedKeyDerivationVectors) {
    const QList<Record> vectors = readVectors("v3_kdf");
    ASSERT_EQ(vectors.size(), 6);
    for (const Record& vector : vectors) {
        const auto key = EncryptedData::deriveKey(vector.value("password"), hex(vector, "salt_hex"),
                                                  EncryptedData::kLegacyIterations);
        ASSERT_TRUE(key.has_value()) << titleOf(vector);
        EXPECT_EQ(key->toHex(), hex(vector, "key_hex").toHex()) << titleOf(vector);
    }
}

TEST(EncryptedDataTest, PublishedRawKeyVectors) {
    const QList<Record> vectors = readVectors("v3_key");
    ASSERT_EQ(vectors.size(), 4);
    for (const Record& vector : vectors) {
        const EncryptedData::Keys keys{hex(vector, "enc_key_hex"), hex(vector, "hmac_key_hex")};
        const QByteArray plain = hex(vector, "plaintext_hex");
        const QByteArray expected = hex(vector, "ciphertext_hex");

        // Raw keys skip PBKDF2, so these vectors check the cipher and MAC layout apart from key
        // derivation.
        const auto encrypted = EncryptedData::encryptWithKeys(plain, keys, hex(vector, "iv_hex"));
        ASSERT_TRUE(encrypted.has_value()) << titleOf(vector);
        EXPECT_EQ(encrypted->toHex(), expected.toHex()) << titleOf(vector);
        const auto decrypted = EncryptedData::decryptWithKeys(expected, keys);
        ASSERT_TRUE(decrypted.has_value()) << titleOf(vector);
        EXPECT_EQ(*decrypted, plain) << titleOf(vector);
    }
}

TEST(EncryptedDataTest, EmptyPlaintextGivesHeaderOneBlockAndHmac) {
    const auto encrypted = EncryptedData::encrypt(QByteArray(), QStringLiteral("key"));
    ASSERT_TRUE(encrypted.has_value());
    // 82 = 34 header bytes + one full block of padding + 32 MAC bytes, and bytes 0 and 1 are
    // version 3 and options 1.
    EXPECT_EQ(encrypted->size(), 82);
    EXPECT_EQ(encrypted->at(0), 3);
    EXPECT_EQ(encrypted->at(1), 1);
    const auto decrypted = EncryptedData::decrypt(*encrypted, QStringLiteral("key"),
                                                  EncryptedData::kCurrentIterations);
    ASSERT_TRUE(decrypted.has_value());
    EXPECT_TRUE(decrypted->isEmpty());
}

TEST(EncryptedDataTest, CiphertextLengthFollowsPaddingRule) {
    for (const int plainSize : {1, 15, 16, 17, 32, 1000}) {
        const auto encrypted = EncryptedData::encrypt(QByteArray(plainSize, 'x'), "key");
        ASSERT_TRUE(encrypted.has_value());
        // PKCS#7 padding always adds 1 to 16 bytes. For example, 15 bytes give one block (82 in
        // all), while 16 bytes give two blocks (98).
        EXPECT_EQ(encrypted->size(), 34 + (plainSize / 16 + 1) * 16 + 32) << plainSize;
    }
}

TEST(EncryptedDataTest, FreshSaltsMakeEachEncryptionDifferentYetReadable) {
    const QByteArray plain("a photograph's TIFF bytes");
    const QString password = QStringLiteral("pässwörd ✓");
    const auto first = EncryptedData::encrypt(plain, password);
    const auto second = EncryptedData::encrypt(plain, password);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Bytes 2–33 hold both salts and the IV, and all three must change between calls.
    EXPECT_NE(first->mid(2, 32), second->mid(2, 32)) << "salts and IV must be fresh";
    for (const QByteArray& encrypted : {*first, *second}) {
        const auto decrypted =
            EncryptedData::decrypt(encrypted, password, EncryptedData::kCurrentIterations);
        ASSERT_TRUE(decrypted.has_value());
        EXPECT_EQ(*decrypted, plain);
    }
}

class EncryptedDataTamperTest : public ::testing::Test {
protected:
    const QString password = QStringLiteral("device key");
    // Longer than 16 bytes, so the ciphertext spans more than one block and flips can land in any
    // of them.
    const QByteArray plain = QByteArray("two blocks of plain text, more than 16");
    // Encrypted once for each test object, so every test tampers with a valid value.
    QByteArray encrypted = *EncryptedData::encrypt(plain, password);

    bool decrypts(const QByteArray& bytes) const {
        return EncryptedData::decrypt(bytes, password, EncryptedData::kCurrentIterations)
            .has_value();
    }
};

TEST_F(EncryptedDataTamperTest, EveryFlippedByteIsRefused) {
    ASSERT_TRUE(decrypts(encrypted));
    // Walks every byte of header, salts, IV, ciphertext and MAC, and none may flip unnoticed.
    for (qsizetype at = 0; at < encrypted.size(); ++at) {
        QByteArray tampered = encrypted;
        tampered[at] = char(tampered[at] ^ 0x01);
        EXPECT_FALSE(decrypts(tampered)) << "byte " << at;
    }
}

TEST_F(EncryptedDataTamperTest, EveryTruncationAndAnExtensionAreRefused) {
    // Every shorter prefix, down to empty, must fail, as must one extra trailing byte.
    for (qsizetype size = 0; size < encrypted.size(); ++size)
        EXPECT_FALSE(decrypts(encrypted.left(size))) << "size " << size;
    EXPECT_FALSE(decrypts(encrypted + '\0'));
}

TEST_F(EncryptedDataTamperTest, WrongPasswordOrIterationCountIsRefused) {
    EXPECT_FALSE(
        EncryptedData::decrypt(encrypted, "device kez", EncryptedData::kCurrentIterations));
    EXPECT_FALSE(EncryptedData::decrypt(encrypted, "", EncryptedData::kCurrentIterations));
    EXPECT_FALSE(EncryptedData::decrypt(encrypted, password, EncryptedData::kLegacyIterations));
    // 999 and 0 are checked next to the legacy count: only the exact count used to encrypt may
    // work.
    EXPECT_FALSE(EncryptedData::decrypt(encrypted, password, 999));
    EXPECT_FALSE(EncryptedData::decrypt(encrypted, password, 0));
}

// A forger who knows the key can make the HMAC match; the header must still be checked.
TEST_F(EncryptedDataTamperTest, WrongVersionOrOptionsAreRefusedEvenWithAMatchingHmac) {
    // Derives the HMAC key from the value's own HMAC salt at bytes 10–17, the way a holder of the
    // password could.
    const QByteArray hmacKey = *EncryptedData::deriveKey(password, encrypted.mid(10, 8),
                                                         EncryptedData::kCurrentIterations);
    const QByteArray body = encrypted.left(encrypted.size() - 32);
    // Proves the recomputed MAC matches, so the forged values below differ only in their header.
    ASSERT_EQ(hmacSha256(hmacKey, body), encrypted.right(32));
    // Versions 2 and 4 and options 0 each get a freshly computed MAC, so only the header check can
    // refuse them.
    for (const auto& [at, value] : {std::pair{0, 2}, std::pair{0, 4}, std::pair{1, 0}}) {
        QByteArray forged = body;
        forged[at] = char(value);
        forged.append(hmacSha256(hmacKey, forged));
        EXPECT_FALSE(decrypts(forged)) << "byte " << at << " = " << value;
    }
}

// Worker threads may still be ending, and freeing their OpenSSL state, when the process exits:
// OpenSSL must not free that state at exit under them. A child process that uses OpenSSL and
// exits shows whether OpenSSL's cleanup (and so the handlers it runs) ran at exit.
TEST(EncryptedDataTest, OpenSslStateIsNotFreedAtProcessExit) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Flushes stdio first, so buffered output is not written twice by parent and child.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Static, because the handler passed to OPENSSL_atexit is a capture-free lambda and must
        // find the descriptor without capturing it.
        static int cleanupReport = -1;
        cleanupReport = pipeEnds[1];
        close(pipeEnds[0]);
        // The handler writes one byte only if OpenSSL's exit cleanup runs.
        OPENSSL_atexit([] { (void)!write(cleanupReport, "x", 1); });
        const bool used = EncryptedData::encrypt("plain", "password", 1000).has_value();
        // Exit status 3 tells the parent that the encryption itself failed.
        std::exit(used ? 0 : 3);
    }
    // The parent closes its write end, so read returns 0 once the child exits without writing.
    close(pipeEnds[1]);
    char report = 0;
    const ssize_t reported = read(pipeEnds[0], &report, 1);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 0 bytes read means the child exited and the cleanup handler never wrote.
    EXPECT_EQ(reported, 0) << "OpenSSL cleaned up at exit";
}

TEST(EncryptedDataTest, MalformedArgumentsAreRefused) {
    // The encryption salt is one byte short of eight, and encrypt must refuse it.
    const EncryptedData::Salts shortSalt{QByteArray(7, 'a'), QByteArray(8, 'b'),
                                         QByteArray(16, 'c')};
    EXPECT_FALSE(EncryptedData::encrypt("x", "key", 1000, shortSalt));
    EXPECT_FALSE(EncryptedData::encrypt("x", "key", 0));
    // A 31-byte encryption key, one short of AES-256's 32, with a valid HMAC key.
    const EncryptedData::Keys shortKeys{QByteArray(31, 'k'), QByteArray(32, 'h')};
    EXPECT_FALSE(EncryptedData::encryptWithKeys("x", shortKeys, QByteArray(16, 'i')));
    // 82 bytes is the smallest value size, and the short keys must still be refused.
    EXPECT_FALSE(EncryptedData::decryptWithKeys(QByteArray(82, '\3'), shortKeys));
}

} // namespace
} // namespace cutivo
