#pragma once

#include <QByteArray>
#include <QString>

namespace cutivo {

// Checks the raw bytes of a property list before libplist parses them, so a small
// input cannot make the parser build a huge tree or recurse without end: in binary form
// an object referenced many times is expanded once per reference by the parser.
class PlistGuard {
public:
    struct Bounds {
        int maxDepth = 64;
        qsizetype maxObjects = 200'000;
        // Nodes of the parsed tree, counting every reference again.
        qsizetype maxNodes = 1'000'000;
    };

    enum class Form { Binary, Xml, Unknown };

    static Form formOf(const QByteArray& bytes);
    // An empty text when the bytes are within bounds, else the reason they are not.
    static QString check(const QByteArray& bytes, const Bounds& bounds);

private:
    static QString checkBinary(const QByteArray& bytes, const Bounds& bounds);
    static QString checkXml(const QByteArray& bytes, const Bounds& bounds);
};

} // namespace cutivo
