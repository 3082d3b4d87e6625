// The live camera pictures of the phone: decoded off the main thread, bounded, newest kept.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QtEndian>
#include <gtest/gtest.h>

#include "ui/LiveStreamDecoder.h"

namespace cutivo {
namespace {

// Encodes a flat-colour RGB32 picture through QImageWriter, so the decoder gets genuine encoded
// file bytes; the format defaults to PNG.
QByteArray encoded(QSize size, const char* format = "png") {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(120, 80, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// A PNG whose header claims the given size: a few bytes that would decode into gigabytes.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray bytes = encoded(QSize(4, 4));
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type.
    // Its big-endian width therefore sits at offset 16 and its height at 20. Overwriting them
    // changes only the claimed size, not the tiny pixel data.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

// Collects the frames emitted by frameDecoded while pumping the event loop. It stops once the
// expected count has arrived and the decoder is idle, or when the timeout passes. A last
// processEvents picks up any frame queued in between. On timeout it returns what it has instead of
// failing.
QList<QImage> collect(LiveStreamDecoder& decoder, int expected, int timeoutMs = 5000) {
    QList<QImage> frames;
    QObject::connect(&decoder, &LiveStreamDecoder::frameDecoded,
                     [&frames](const QImage& frame) { frames << frame; });
    QElapsedTimer timer;
    timer.start();
    // Waiting on isBusy as well lets a surplus frame still be collected, so it shows up in the
    // count.
    while (timer.elapsed() < timeoutMs && (frames.size() < expected || decoder.isBusy())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return frames;
}

TEST(LiveStreamDecoderTest, RefusesWhatIsNoPictureOrTooLarge) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case covers one refusal: no bytes, text that is no image, cut-off data, a header whose
    // size would need huge memory, and input one byte over kMaxPictureBytes.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", QByteArray("not a picture at all")},
        {"truncated png", encoded(QSize(64, 64)).left(40)},
        {"header claims 100000 x 100000", pngClaiming(100000, 100000)},
        {"over the byte bound", QByteArray(LiveStreamDecoder::kMaxPictureBytes + 1, '\x89')},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(LiveStreamDecoder::frameFrom(c.bytes).isNull()) << c.name;
    }
    LiveStreamDecoder decoder;
    // The asynchronous path must also emit nothing for bad input; collect waits only 500 ms for a
    // frame that must not come.
    decoder.decode(pngClaiming(100000, 100000));
    decoder.decode(QByteArray("junk"));
    EXPECT_TRUE(collect(decoder, 1, 500).isEmpty());
}

TEST(LiveStreamDecoderTest, LargeFramesAreReducedAndSmallOnesKeptAsTheyAre) {
    EXPECT_EQ(LiveStreamDecoder::frameFrom(encoded(QSize(640, 480), "jpg")).size(),
              QSize(640, 480));
    const QImage reduced = LiveStreamDecoder::frameFrom(encoded(QSize(4000, 1000)));
    // The 4:1 ratio of 4000x1000 is kept, so the long side is cut to kMaxFrameSide and the short
    // side to 400.
    EXPECT_EQ(reduced.size(), QSize(LiveStreamDecoder::kMaxFrameSide, 400));
}

TEST(LiveStreamDecoderTest, PicturesArrivingDuringADecodeKeepOnlyTheNewest) {
    LiveStreamDecoder decoder;
    decoder.decode(encoded(QSize(300, 200)));
    // The first picture is already being decoded when the next two arrive. Of those two, only the
    // newest waits, so 30x20 is replaced by 60x40.
    EXPECT_TRUE(decoder.isBusy());
    decoder.decode(encoded(QSize(30, 20)));
    decoder.decode(encoded(QSize(60, 40)));
    const QList<QImage> frames = collect(decoder, 2);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames.at(0).size(), QSize(300, 200));
    EXPECT_EQ(frames.at(1).size(), QSize(60, 40)) << "the older waiting picture was dropped";
}

TEST(LiveStreamDecoderTest, StoppingDropsTheDecodeUnderWay) {
    LiveStreamDecoder decoder;
    decoder.decode(encoded(QSize(300, 200)));
    // stop() right after decode must also discard the result of work already started, so no frame
    // arrives.
    decoder.stop();
    EXPECT_TRUE(collect(decoder, 1, 500).isEmpty());
}

} // namespace
} // namespace cutivo
