#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace cutivo::test {

// Picture bytes as Qt's own reader reads them, without applying a stored turn: what the store
// and the link's decoder read before they had readers of their own. The store let the content
// tell the format; the link's decoder names it (`format`) and never guesses from the content.
inline QImage readWithQt(const QByteArray& bytes, const QByteArray& format = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    return reader.read();
}

} // namespace cutivo::test
