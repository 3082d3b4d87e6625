/*
 * Splits one connection's byte stream into frames of a header block and a payload block, and
 * builds such frames with encode(). The reader is a state machine: while header_ is empty, bytes
 * collect in buffer_ until a terminator ends a header block; once a valid header is taken, bytes
 * go straight into payload_ until it holds `size` bytes, and then finishPayload() emits a Frame
 * event and clears header_. append() and readFrom() both feed this machine, so they may be mixed
 * on one reader. Bad header blocks become CorruptHeader events, and reading goes on with the bytes
 * after them.
 */
#include "link/SocketFrameReader.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace cutivo {
namespace {

// Writes exactly eight bytes, lowest byte first, whatever the host byte order.
QByteArray littleEndian64(quint64 value) {
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

const QByteArray& SocketFrameReader::terminator() {
    static const QByteArray bytes("\r\n\r\n", 4);
    return bytes;
}

// The terminator is counted in the payload size. For example, "hi" gives a 6-byte payload ("hi"
// plus four terminator bytes), so the frame is 16 header bytes, 4 terminator bytes and 6 payload
// bytes, 26 in all.
QByteArray SocketFrameReader::encode(quint64 type, const QByteArray& message) {
    const QByteArray payload = message + terminator();
    QByteArray frame = littleEndian64(type) + littleEndian64(quint64(payload.size()));
    frame += terminator();
    frame += payload;
    return frame;
}

QList<SocketFrameReader::Event> SocketFrameReader::append(const QByteArray& bytes) {
    QList<Event> events;
    consume(bytes.constData(), bytes.size(), events);
    return events;
}

QList<SocketFrameReader::Event> SocketFrameReader::readFrom(QIODevice& device, qint64 maxBytes) {
    QList<Event> events;
    // The loop ends when the byte budget is spent, the device is empty, or a read returns nothing
    // or fails.
    while (maxBytes > 0 && device.bytesAvailable() > 0) {
        if (header_) {
            const qsizetype had = payload_.size();
            const qint64 wanted = std::min<qint64>(payloadMissing(), maxBytes);
            // The buffer grows before the read so the device writes into payload_ directly. The
            // second resize trims it back to what was actually read, and a failed read (-1) leaves
            // it as it was.
            payload_.resize(had + qsizetype(wanted));
            const qint64 got = device.read(payload_.data() + had, wanted);
            payload_.resize(had + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0) {
                break;
            }
            maxBytes -= got;
            if (payloadMissing() == 0) {
                finishPayload(events);
            }
            continue;
        }
        // A header block is small: a bounded read finds it, and what follows it goes on to
        // the payload.
        const QByteArray bytes = device.read(std::min<qint64>(maxBytes, kMaxHeaderBlock));
        if (bytes.isEmpty()) {
            break;
        }
        maxBytes -= bytes.size();
        consume(bytes.constData(), bytes.size(), events);
    }
    return events;
}

// `spill` owns the bytes that followed a header block, because buffer_ is emptied while `bytes`
// still points into them. The loop goes on until the input is used up, so one call can complete
// several frames or several corrupt headers.
void SocketFrameReader::consume(const char* bytes, qsizetype count, QList<Event>& events) {
    QByteArray spill; // what followed a header block, on its way to the payload
    for (;;) {
        if (header_) {
            const qsizetype taken = std::min(count, payloadMissing());
            payload_.append(bytes, taken);
            bytes += taken;
            count -= taken;
            if (payloadMissing() > 0) {
                return;
            }
            finishPayload(events);
            continue;
        }
        buffer_.append(bytes, count);
        count = 0;
        // If this returns true with no header set, the block was corrupt. The loop then runs again
        // with count 0, so the rest of buffer_ is searched for the next header block.
        if (!takeHeader(events)) {
            return;
        }
        if (header_) {
            // The size is bounded by kMaxPayloadSize; reserving does not touch the memory yet.
            payload_.reserve(qsizetype(header_->size));
            spill = std::exchange(buffer_, {});
            bytes = spill.constData();
            count = spill.size();
        }
    }
}

// Returns false only when no terminator has arrived yet. A block shorter than 16 bytes, an unknown
// type or a size above kMaxPayloadSize is reported and skipped, and bytes in a block past the
// first 16 are ignored.
bool SocketFrameReader::takeHeader(QList<Event>& events) {
    const qsizetype end = buffer_.indexOf(terminator());
    if (end < 0) {
        // A peer that never sends a terminator must not make the buffer grow without bound.
        if (buffer_.size() > kMaxHeaderBlock) {
            events.append({Event::Kind::CorruptHeader, 0, 0, buffer_.left(kHeaderSize)});
            // Three bytes are kept, one fewer than the terminator, so a terminator split across
            // two reads is still found.
            buffer_ = buffer_.right(terminator().size() - 1);
        }
        return false;
    }
    const QByteArray block = buffer_.left(end);
    buffer_.remove(0, end + terminator().size());
    if (block.size() < kHeaderSize) {
        events.append({Event::Kind::CorruptHeader, 0, 0, block});
        return true;
    }
    const Header header{qFromLittleEndian<quint64>(block.constData()),
                        qFromLittleEndian<quint64>(block.constData() + 8)};
    const bool knownType = header.type == Text || header.type == Dictionary;
    if (!knownType || header.size > kMaxPayloadSize) {
        events.append({Event::Kind::CorruptHeader, header.type, header.size, block});
        return true;
    }
    header_ = header;
    return true;
}

// Needs header_ to be set. A header of size 0 gives 0 here, so the frame is finished at once with
// empty bytes.
qsizetype SocketFrameReader::payloadMissing() const {
    return qsizetype(header_->size) - payload_.size();
}

void SocketFrameReader::finishPayload(QList<Event>& events) {
    // A payload shorter than the terminator yields empty bytes instead of a negative length.
    const qsizetype kept = std::max<qsizetype>(0, payload_.size() - terminator().size());
    QByteArray bytes = std::exchange(payload_, {});
    bytes.truncate(kept);
    events.append({Event::Kind::Frame, header_->type, header_->size, std::move(bytes)});
    header_.reset();
}

} // namespace cutivo
