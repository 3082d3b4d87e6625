#include "link/SocketFrameReader.h"

#include <QtEndian>

namespace cutivo {
namespace {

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

QByteArray SocketFrameReader::encode(quint64 type, const QByteArray& message) {
    const QByteArray payload = message + terminator();
    QByteArray frame = littleEndian64(type) + littleEndian64(quint64(payload.size()));
    frame += terminator();
    frame += payload;
    return frame;
}

QList<SocketFrameReader::Event> SocketFrameReader::append(const QByteArray& bytes) {
    buffer_ += bytes;
    QList<Event> events;
    while (header_ ? takePayload(events) : takeHeader(events)) {
    }
    return events;
}

bool SocketFrameReader::takeHeader(QList<Event>& events) {
    const qsizetype end = buffer_.indexOf(terminator());
    if (end < 0) {
        // A peer that never sends a terminator must not make the buffer grow without bound.
        if (buffer_.size() > kMaxHeaderBlock) {
            events.append({Event::Kind::CorruptHeader, 0, 0, buffer_.left(kHeaderSize)});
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

bool SocketFrameReader::takePayload(QList<Event>& events) {
    const auto size = qsizetype(header_->size);
    if (buffer_.size() < size) {
        return false;
    }
    const qsizetype kept = std::max<qsizetype>(0, size - terminator().size());
    events.append({Event::Kind::Frame, header_->type, header_->size, buffer_.left(kept)});
    buffer_.remove(0, size);
    header_.reset();
    return true;
}

} // namespace cutivo
