#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <optional>

namespace cutivo {

// The framing of the device link: a header block (type and size as unsigned 64-bit
// little-endian values, then the terminator) followed by a payload block of `size` bytes
// whose last four bytes are the terminator. The reader keeps the state of one connection.
// A payload is read into a buffer of its own, straight from the device when it is read from
// one, so a large message is copied once on its way in.
class SocketFrameReader {
public:
    enum FrameType : quint64 { Text = 1, Dictionary = 2 };
    static constexpr quint64 kMaxPayloadSize = 9'999'999;
    static constexpr qsizetype kHeaderSize = 16;
    // Bytes searched for a terminator before the reader gives up on them.
    static constexpr qsizetype kMaxHeaderBlock = 64 * 1024;

    struct Event {
        enum class Kind { Frame, CorruptHeader };
        Kind kind = Kind::Frame;
        quint64 type = 0;
        quint64 size = 0;
        // The message bytes (terminator dropped) for a frame, the header block for a
        // corrupt header.
        QByteArray bytes;
    };

    static const QByteArray& terminator();
    // Header block plus payload block for a message.
    static QByteArray encode(quint64 type, const QByteArray& message);

    // Takes the next bytes of the stream; returns the frames and corrupt headers they complete.
    QList<Event> append(const QByteArray& bytes);
    // Reads at most `maxBytes` of what the device has; returns what `append` would.
    QList<Event> readFrom(QIODevice& device, qint64 maxBytes);
    qsizetype bufferedBytes() const { return buffer_.size() + payload_.size(); }

private:
    struct Header {
        quint64 type = 0;
        quint64 size = 0;
    };
    void consume(const char* bytes, qsizetype count, QList<Event>& events);
    bool takeHeader(QList<Event>& events);
    qsizetype payloadMissing() const;
    void finishPayload(QList<Event>& events);

    // Bytes not yet known to be payload: a header block in the making.
    QByteArray buffer_;
    std::optional<Header> header_;
    QByteArray payload_;
};

} // namespace cutivo
