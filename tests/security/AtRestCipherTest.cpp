/*
 * Tests the at-rest cipher, its derived-key cache and the crypto worker pool. The cipher is
 * checked against the value layout: byte 0 is the version (3), byte 1 the options (1), bytes 2–9
 * and 10–17 the two PBKDF2 salts, bytes 18–33 the IV, then AES-256-CBC ciphertext and a 32-byte
 * HMAC-SHA256 over everything before it. An AtRestCipher keeps one salt pair per password and
 * caches the two derived keys. So every value of a session must share bytes 2–17, yet each value
 * must still read with EncryptedData::decrypt and with a decryptor built on OpenSSL alone. The
 * cache tests count derivations to prove hits, misses and evictions, and the worker tests check
 * index coverage and the release/restart cycle of the helper threads.
 */
#include "security/AtRestCipher.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <thread>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "../support/ProcessInfo.h"
#include "security/CryptoWorkers.h"
#include "security/DerivedKeyCache.h"
#include "security/EncryptedData.h"

namespace cutivo {
namespace {

// A 44-character password, the length of a device key, shared by the cipher and cache tests.
const QString kPassword = QStringLiteral("qkB6e9gKo3w7h1u4i3d4e9s5u0i2q7o0f5t0t2z7a6b=");

// A decryptor of the format written from its description with OpenSSL alone: nothing of
// EncryptedData or the key cache is used, so values that read here read anywhere.
std::optional<QByteArray> independentDecrypt(const QByteArray& value, const QString& password,
                                             int iterations) {
    // 82 bytes is the shortest value: 34 header bytes, one padded block and the MAC. Any other
    // version or options byte is refused before any key is derived.
    if (value.size() < 34 + 16 + 32 || value.at(0) != 3 || value.at(1) != 1) {
        return std::nullopt;
    }
    const QByteArray utf8 = password.toUtf8();
    // Each 8-byte salt gets its own 32-byte PBKDF2-HMAC-SHA1 key at the given count, so a wrong
    // count gives wrong keys and the MAC check below fails.
    auto derive = [&](const QByteArray& salt) {
        QByteArray key(32, '\0');
        PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha1(), 32,
                          reinterpret_cast<unsigned char*>(key.data()));
        return key;
    };
    const QByteArray aesKey = derive(value.mid(2, 8));
    const QByteArray hmacKey = derive(value.mid(10, 8));
    // The MAC covers the header, both salts, the IV and the ciphertext, so a change to any of them
    // is caught before decryption starts.
    const QByteArray signedPart = value.left(value.size() - 32);
    QByteArray mac(32, '\0');
    unsigned int macSize = 0;
    HMAC(EVP_sha256(), hmacKey.constData(), int(hmacKey.size()),
         reinterpret_cast<const unsigned char*>(signedPart.constData()), size_t(signedPart.size()),
         reinterpret_cast<unsigned char*>(mac.data()), &macSize);
    // Authentication comes first: ciphertext is only decrypted once the recomputed MAC equals the
    // last 32 bytes.
    if (mac != value.right(32)) {
        return std::nullopt;
    }
    const QByteArray iv = value.mid(18, 16);
    const QByteArray ciphertext = signedPart.mid(34);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // One extra block of room, because OpenSSL may write up to a block more than the input between
    // the update and final calls.
    QByteArray plain(ciphertext.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const bool ok =
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(aesKey.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
        EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &written,
                          reinterpret_cast<const unsigned char*>(ciphertext.constData()),
                          int(ciphertext.size())) == 1 &&
        EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + written,
                            &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        return std::nullopt;
    }
    // Keeps only the bytes OpenSSL reported, dropping the padding and the spare block.
    plain.truncate(written + last);
    return plain;
}

TEST(AtRestCipherTest, ValuesOfOneSessionShareSaltsYetEachReadsWithAnyDecryptor) {
    AtRestCipher cipher;
    // Covers an empty value, a one-byte value, one spanning many blocks and binary bytes including
    // zero and 0xff.
    const QList<QByteArray> plains{QByteArray(), QByteArray("x"), QByteArray(1000, 'a'),
                                   QByteArray::fromHex("00ff10ef")};
    QList<QByteArray> values;
    for (const QByteArray& plain : plains) {
        const auto value = cipher.encrypt(plain, kPassword);
        ASSERT_TRUE(value.has_value());
        values << *value;
    }
    QSet<QByteArray> ivs;
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray& value = values.at(i);
        // Bytes 2–17 are the two salts, and within one session they must match the first value's.
        EXPECT_EQ(value.mid(2, 16), values.first().mid(2, 16)) << "one salt pair per session";
        ivs.insert(value.mid(18, 16));
        // Each value must read at 1,000 iterations here and at kCurrentIterations through
        // EncryptedData, so the two counts must agree.
        EXPECT_EQ(independentDecrypt(value, kPassword, 1000), plains.at(i)) << i;
        EXPECT_EQ(EncryptedData::decrypt(value, kPassword, EncryptedData::kCurrentIterations),
                  plains.at(i))
            << i;
        EXPECT_FALSE(independentDecrypt(value, kPassword + "x", 1000).has_value());
    }
    EXPECT_EQ(ivs.size(), values.size()) << "a fresh vector for every value";
    // 82 = 34 header bytes + 16 bytes of padding for the empty input + 32 MAC bytes.
    EXPECT_EQ(values.first().size(), 82) << "the empty value keeps the format's length";
    // The whole session derived its two keys once.
    EXPECT_EQ(cipher.keys().derivations(), 2u);
    for (const QByteArray& value : values) {
        ASSERT_TRUE(cipher.decrypt(value, kPassword, EncryptedData::kCurrentIterations));
    }
    // Decrypting values whose salts the cache already holds must not derive again.
    EXPECT_EQ(cipher.keys().derivations(), 2u);
}

TEST(AtRestCipherTest, AnotherPasswordGetsItsOwnSalts) {
    AtRestCipher cipher;
    const auto first = cipher.encrypt("a", kPassword);
    const auto second = cipher.encrypt("a", QStringLiteral("another key"));
    ASSERT_TRUE(first && second);
    // A second password gets a different salt pair, so its keys never come from the first
    // password's entries.
    EXPECT_NE(first->mid(2, 16), second->mid(2, 16));
    EXPECT_FALSE(cipher.decrypt(*second, kPassword, 1000).has_value());
    EXPECT_EQ(cipher.decrypt(*second, QStringLiteral("another key"), 1000), QByteArray("a"));
}

// Values written before keys were cached: the published vectors (10,000 iterations) and
// values from the per-value-salt path at 1,000 iterations.
TEST(AtRestCipherTest, ValuesWrittenBeforeStillRead) {
    // Records in this file start at a "title:" line, and each holds hex fields for the password,
    // plaintext and ciphertext.
    QFile file(QStringLiteral(CUTIVO_TEST_DATA_DIR "/security/v3_password"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> record;
    QList<QMap<QString, QString>> records;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Comment lines and lines without a colon are skipped. A colon inside the value is kept,
        // because only the first one splits.
        if (line.startsWith(QLatin1Char('#')) || colon < 0) {
            continue;
        }
        const QString key = line.left(colon).trimmed();
        // A new title closes the record built so far. The last record is appended after the loop,
        // and ASSERT_EQ then expects six of them.
        if (key == QLatin1String("title") && !record.isEmpty()) {
            records << record;
            record.clear();
        }
        record.insert(key, line.mid(colon + 1).trimmed());
    }
    records << record;
    ASSERT_EQ(records.size(), 6);
    AtRestCipher cipher;
    for (const auto& vector : records) {
        auto hex = [&](const char* key) {
            return QByteArray::fromHex(vector.value(key).remove(QLatin1Char(' ')).toLatin1());
        };
        const QByteArray value = hex("ciphertext_hex");
        const QByteArray plain = hex("plaintext_hex");
        const QString password = vector.value("password");
        // The published values use the legacy count, so reading them at the current count must
        // fail rather than return wrong bytes.
        EXPECT_FALSE(cipher.decrypt(value, password, EncryptedData::kCurrentIterations))
            << vector.value("title").toStdString();
        EXPECT_EQ(cipher.decrypt(value, password, EncryptedData::kLegacyIterations), plain)
            << vector.value("title").toStdString();
    }
    for (int i = 0; i < 3; ++i) {
        const QByteArray plain = QByteArray::number(i).repeated(40);
        // EncryptedData::encrypt draws fresh salts per value, and these still read through the
        // cipher, whose cache has no entry for them yet.
        const auto old = EncryptedData::encrypt(plain, kPassword);
        ASSERT_TRUE(old.has_value());
        EXPECT_EQ(cipher.decrypt(*old, kPassword, EncryptedData::kCurrentIterations), plain);
    }
}

TEST(AtRestCipherTest, CachedKeysStillRefuseTamperedValues) {
    AtRestCipher cipher;
    const auto value = cipher.encrypt(QByteArray(40, 'p'), kPassword);
    ASSERT_TRUE(value && cipher.decrypt(*value, kPassword, 1000));
    // Offsets hit the version, the options, the encryption salt, the HMAC salt, the IV, the
    // ciphertext and the last MAC byte in turn.
    for (int offset : {0, 1, 2, 12, 20, 40, int(value->size()) - 1}) {
        QByteArray tampered = *value;
        tampered[offset] = char(tampered.at(offset) ^ 0x01);
        EXPECT_FALSE(cipher.decrypt(tampered, kPassword, 1000).has_value()) << offset;
    }
    // Dropping the last byte removes part of the MAC, so the value must be refused whatever the
    // cache holds.
    EXPECT_FALSE(cipher.decrypt(value->left(value->size() - 1), kPassword, 1000).has_value());
}

// The cache answers only for the very same password, salt and iteration count.
TEST(DerivedKeyCacheTest, NeverAnswersForAnotherPasswordSaltOrCount) {
    DerivedKeyCache cache;
    const QByteArray salt = QByteArray::fromHex("0102030405060708");
    // Primes the cache, so the "same" case below is a hit and adds no derivation.
    ASSERT_TRUE(cache.key(kPassword, salt, 1000));
    struct Case {
        const char* name;
        QString password;
        QByteArray salt;
        int iterations;
    };
    // Each case differs from the primed entry in exactly one of password, salt or count, including
    // a prefix of the password and a salt one byte shorter.
    const QList<Case> cases{
        {"same", kPassword, salt, 1000},
        {"other password", kPassword + "1", salt, 1000},
        {"password prefix", kPassword.left(10), salt, 1000},
        {"empty password", QString(), salt, 1000},
        {"other salt", kPassword, QByteArray::fromHex("0102030405060709"), 1000},
        {"shorter salt", kPassword, salt.left(7), 1000},
        {"other count", kPassword, salt, 10000},
    };
    for (const Case& c : cases) {
        // Asked twice: the cached answer must equal a fresh derivation each time.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(cache.key(c.password, c.salt, c.iterations),
                      EncryptedData::deriveKey(c.password, c.salt, c.iterations))
                << c.name << " round " << round;
        }
    }
    // 7 = the priming derivation + one for each of the six other cases. The second round of every
    // case is served from the cache.
    EXPECT_EQ(cache.derivations(), quint64(cases.size())) << "one derivation per distinct key";
}

TEST(DerivedKeyCacheTest, StaysWithinItsCapacityAndDerivesEvictedKeysAgain) {
    // Capacity 4 with ten distinct salts (bytes 0 to 9) forces six evictions.
    DerivedKeyCache cache(4);
    for (char i = 0; i < 10; ++i) {
        ASSERT_TRUE(cache.key(kPassword, QByteArray(8, i), 1000));
    }
    EXPECT_EQ(cache.size(), 4);
    EXPECT_EQ(cache.derivations(), 10u);
    // The salt of byte 9 was added last, so it is still held and the derivation count stays at 10.
    ASSERT_TRUE(cache.key(kPassword, QByteArray(8, 9), 1000)); // still held
    EXPECT_EQ(cache.derivations(), 10u);
    // The salt of byte 0 was the first added and has been evicted, so asking again derives it
    // afresh: 10 becomes 11.
    EXPECT_EQ(cache.key(kPassword, QByteArray(8, 0), 1000),
              EncryptedData::deriveKey(kPassword, QByteArray(8, 0), 1000));
    EXPECT_EQ(cache.derivations(), 11u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
}

TEST(DerivedKeyCacheTest, GivesTheRightKeysUnderManyThreads) {
    // 64 jobs over 12 distinct salts with room for 8 entries, so lookups, insertions and evictions
    // overlap across threads. The low count of 100 keeps each derivation short.
    DerivedKeyCache cache(8);
    std::atomic<int> wrong{0};
    CryptoWorkers::forEach(64, [&](int i) {
        const QByteArray salt(8, char(i % 12));
        if (cache.key(kPassword, salt, 100) != EncryptedData::deriveKey(kPassword, salt, 100)) {
            // Atomic, because jobs run on several threads at once.
            ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.size(), 8);
}

TEST(CryptoWorkersTest, RunsEveryIndexExactlyOnce) {
    // 0 checks that an empty job runs nothing, and 300 checks that the indices spread over every
    // helper.
    for (int count : {0, 1, 2, 7, 300}) {
        // Atomic counters, since helpers may bump different slots at the same time.
        std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
        CryptoWorkers::forEach(count, [&](int i) { ++hits[static_cast<size_t>(i)]; });
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(hits[static_cast<size_t>(i)].load(), 1) << count << " " << i;
        }
    }
}

// No helper may outlive the application object, whose end releases them.
TEST(CryptoWorkersTest, ReleaseEndsTheHelpersAndTheNextJobStartsThemAgain) {
    // With no helper threads the caller runs every index itself, so there are no pooled threads to
    // watch.
    if (CryptoWorkers::helperThreads() == 0) {
        GTEST_SKIP() << "one core: the caller does every job alone";
    }
    const QString pooled = QStringLiteral("Thread (pooled)");
    // Helpers are recognised by their thread name through the test support's process listing.
    const auto helpersRunning = [&] { return test::threadsNamed(pooled) > 0; };
    std::atomic<int> ran{0};
    CryptoWorkers::forEach(64, [&](int) { ++ran; });
    EXPECT_TRUE(helpersRunning());

    CryptoWorkers::release();
    // A joined thread may take a moment to leave the system's list.
    for (int wait = 0; wait < 100 && helpersRunning(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(helpersRunning());

    CryptoWorkers::forEach(64, [&](int) { ++ran; });
    // 128 = 64 jobs before the release + 64 after, so the pool must run jobs again after a
    // release.
    EXPECT_EQ(ran.load(), 128);
    EXPECT_TRUE(helpersRunning());
}

} // namespace
} // namespace cutivo
