/*
 * Checks the at-rest key file helper: a written file is readable by its owner only, starts with a
 * warning comment and reads back as the same key, while parse accepts only a single plain key
 * line.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/AtRestKeyFile.h"

namespace cutivo {
namespace {

TEST(AtRestKeyFile, WritesOwnerOnlyWithAWarningAndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("store.key");
    // The umask is cleared while writing so that the 0600 mode seen afterwards comes from the
    // writer itself and not from the process mask; the old mask is restored straight after.
    const mode_t previous = ::umask(0);
    const bool written = AtRestKeyFile::write(path, "c2VjcmV0LWtleS1ieXRlcw==");
    ::umask(previous);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("# Cutivo store key. Anyone holding this file"));
    EXPECT_EQ(AtRestKeyFile::read(path), QStringLiteral("c2VjcmV0LWtleS1ieXRlcw=="));
}

TEST(AtRestKeyFile, HostileOrEmptyFilesHoldNoKey) {
    struct Case {
        const char* name;
        QByteArray text;
        bool accepted;
    };
    // Only the first case holds a key, with comments and blank lines skipped and spaces trimmed; a
    // control character, an inner space, a 600-character key or a file over kMaxFileBytes each
    // give no key.
    const Case cases[] = {
        {"key after comments and blank lines", "# c\n\n  abc=  \n", true},
        {"only comments", "# a\n# b\n", false},
        {"empty", "", false},
        {"control character",
         QByteArray("ab\x01"
                    "cd\n"),
         false},
        {"space inside", "ab cd\n", false},
        {"too long a key", QByteArray(600, 'a'), false},
        {"a huge file", QByteArray(AtRestKeyFile::kMaxFileBytes + 1, 'a'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AtRestKeyFile::parse(c.text).has_value(), c.accepted) << c.name;
    }
    EXPECT_EQ(AtRestKeyFile::parse("# c\n\n  abc=  \n"), QStringLiteral("abc="));
    QTemporaryDir dir;
    QString error;
    // A missing file gives no key and fills the error text.
    EXPECT_FALSE(AtRestKeyFile::read(dir.filePath("absent.key"), &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace cutivo
