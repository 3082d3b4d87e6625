#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace cutivo::test {

// Picture bytes as Qt's own reader reads them, format told by the content, without applying a
// stored turn: what the store read before it had readers of its own.
inline QImage readWithQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return reader.read();
}

} // namespace cutivo::test
