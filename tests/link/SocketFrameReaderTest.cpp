/*
 * Tests SocketFrameReader, which frames link messages and splits an incoming byte stream back into
 * Frame and CorruptHeader events. A frame is a 16-byte header holding the type and size as
 * little-endian 64-bit values and a terminator, then a payload block that ends with the same
 * terminator, with the size counting the payload plus that terminator. The reader keeps unfinished
 * bytes between append or readFrom calls, recovers at the next terminator after a bad header, and
 * bounds how much it buffers.
 */
#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

#include "link/SocketFrameReader.h"

namespace cutivo {
namespace {

using Kind = SocketFrameReader::Event::Kind;

// Builds a raw header directly, so tests can give types and sizes that encode would never produce.
QByteArray header(quint64 type, quint64 size) {
    QByteArray bytes(16, '\0');
    qToLittleEndian(type, bytes.data());
    qToLittleEndian(size, bytes.data() + 8);
    return bytes + SocketFrameReader::terminator();
}

TEST(SocketFrameReaderTest, EncodesHeaderAndPayloadBlocks) {
    const QByteArray frame = SocketFrameReader::encode(2, "abc");
    // "abc" is 3 bytes plus the 4-byte terminator, hence a declared size of 7.
    EXPECT_EQ(frame, header(2, 7) + QByteArray("abc\r\n\r\n"));
}

TEST(SocketFrameReaderTest, ReadsFramesSplitAtEveryByte) {
    const QByteArray stream =
        SocketFrameReader::encode(2, "first") + SocketFrameReader::encode(1, "second");
    SocketFrameReader reader;
    QList<SocketFrameReader::Event> events;
    // Feeding one byte at a time hits every split point; the reader must still yield two frames
    // and end with nothing buffered.
    for (char byte : stream) {
        events += reader.append(QByteArray(1, byte));
    }
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, Kind::Frame);
    EXPECT_EQ(events[0].type, 2u);
    EXPECT_EQ(events[0].bytes, "first");
    EXPECT_EQ(events[1].type, 1u);
    EXPECT_EQ(events[1].bytes, "second");
    EXPECT_EQ(reader.bufferedBytes(), 0);
}

struct BadHeader {
    const char* name;
    QByteArray block;
};

class SocketFrameReaderBadHeaderTest : public ::testing::TestWithParam<BadHeader> {};

TEST_P(SocketFrameReaderBadHeaderTest, IsReportedAndTheNextFrameStillArrives) {
    SocketFrameReader reader;
    // The bad header comes first with no payload after it; the reader reports it and then finds
    // the good frame that follows.
    const auto events = reader.append(GetParam().block + SocketFrameReader::encode(2, "good"));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, Kind::CorruptHeader);
    EXPECT_EQ(events[1].kind, Kind::Frame);
    EXPECT_EQ(events[1].bytes, "good");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketFrameReaderBadHeaderTest,
    ::testing::Values(BadHeader{"UnknownType", header(3, 8)}, BadHeader{"TypeZero", header(0, 8)},
                      BadHeader{"SizeAboveBound", header(2, 10'000'000)},
                      BadHeader{"ShortHeader",
                                QByteArray("short") + SocketFrameReader::terminator()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SocketFrameReaderTest, AcceptsThePayloadAtTheBound) {
    SocketFrameReader reader;
    // The declared size is exactly kMaxPayloadSize, which covers the payload plus the 4-byte
    // terminator, so this is the largest payload accepted.
    const QByteArray payload(qsizetype(SocketFrameReader::kMaxPayloadSize) - 4, 'x');
    auto events = reader.append(header(2, SocketFrameReader::kMaxPayloadSize));
    // A header alone gives no event; the reader waits for its payload.
    EXPECT_TRUE(events.isEmpty());
    events = reader.append(payload + SocketFrameReader::terminator());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, Kind::Frame);
    EXPECT_EQ(events[0].bytes.size(), payload.size());
}

TEST(SocketFrameReaderTest, KeepsWaitingForAnIncompletePayload) {
    SocketFrameReader reader;
    const QByteArray frame = SocketFrameReader::encode(2, "payload");
    // All but the last byte gives nothing, and the last byte completes the frame.
    EXPECT_TRUE(reader.append(frame.left(frame.size() - 1)).isEmpty());
    EXPECT_EQ(reader.append(frame.right(1)).size(), 1);
}

TEST(SocketFrameReaderTest, BoundsGarbageWithoutTerminator) {
    SocketFrameReader reader;
    // More than kMaxHeaderBlock bytes without a terminator are reported once as corrupt and
    // dropped, keeping fewer than 4 bytes so that a terminator starting in them can still be
    // matched.
    const auto events = reader.append(QByteArray(SocketFrameReader::kMaxHeaderBlock + 10, 'g'));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, Kind::CorruptHeader);
    EXPECT_LT(reader.bufferedBytes(), 4);
    // A terminator split across the discarded part and the next bytes is still found.
    const auto next = reader.append(QByteArray("\r\n\r\n") + SocketFrameReader::encode(2, "ok"));
    ASSERT_FALSE(next.isEmpty());
    EXPECT_EQ(next.last().bytes, "ok");
}

// Frames read from a device in steps of every size arrive as the same frames, each payload
// whole: small ones, one larger than a read step, an empty one, and a corrupt header between.
TEST(SocketFrameReaderTest, ReadingFromADeviceInStepsOfAnySizeGivesTheSameFrames) {
    QByteArray large(300'000, '\0');
    for (qsizetype i = 0; i < large.size(); ++i) {
        // Values of i * 7 % 251 make a varying pattern, so a misplaced or lost chunk changes the
        // payload.
        large[i] = char(i * 7 % 251);
    }
    // header(9, 4) has an unknown type and no payload after it; header(1, 0) declares size 0 and
    // becomes an empty frame with no payload block.
    const QByteArray stream = SocketFrameReader::encode(2, "first") + header(9, 4) +
                              SocketFrameReader::encode(2, large) + header(1, 0) +
                              SocketFrameReader::encode(1, "last");
    // Steps run from one byte to the whole stream; 256 KiB is less than the 300,000-byte payload,
    // so that frame spans two reads.
    for (const qint64 step : {qint64(1), qint64(7), qint64(21), qint64(4096), qint64(256 * 1024),
                              qint64(stream.size())}) {
        SCOPED_TRACE(step);
        QBuffer device;
        device.setData(stream);
        device.open(QIODevice::ReadOnly);
        SocketFrameReader reader;
        QList<SocketFrameReader::Event> events;
        while (!device.atEnd()) {
            events += reader.readFrom(device, step);
        }
        ASSERT_EQ(events.size(), 5);
        EXPECT_EQ(events[0].bytes, "first");
        EXPECT_EQ(events[1].kind, Kind::CorruptHeader);
        EXPECT_EQ(events[2].bytes, large);
        EXPECT_EQ(events[3].kind, Kind::Frame);
        EXPECT_TRUE(events[3].bytes.isEmpty());
        EXPECT_EQ(events[4].bytes, "last");
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

TEST(SocketFrameReaderTest, ReadsNoMoreThanAskedFromTheDevice) {
    QBuffer device;
    // The whole frame is 1024 bytes: a 16-byte header, a 4-byte terminator, a 1000-byte payload
    // and another 4-byte terminator.
    device.setData(SocketFrameReader::encode(2, QByteArray(1000, 'p')));
    device.open(QIODevice::ReadOnly);
    SocketFrameReader reader;
    // readFrom reads at most the given count: 100 bytes, then 500 up to position 600, and the
    // frame comes out only once the rest has been read.
    EXPECT_TRUE(reader.readFrom(device, 100).isEmpty());
    EXPECT_EQ(device.pos(), 100);
    EXPECT_TRUE(reader.readFrom(device, 500).isEmpty());
    EXPECT_EQ(device.pos(), 600);
    EXPECT_EQ(reader.readFrom(device, 10'000).size(), 1);
}

} // namespace
} // namespace cutivo
