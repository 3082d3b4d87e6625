#pragma once

#include <QColor>
#include <QString>

namespace cutivo {

// The named colours of the screens.
class NamedColors {
public:
    static QColor lightGrayBorder() { return {225, 225, 225}; }
    static QColor lighterSelectionGray() { return {235, 235, 235}; }
    static QColor grayBackgroundColor() { return {246, 246, 246}; }
    static QColor turquoiseColor() { return {0, 172, 168}; }
    static QColor redNevaloColor() { return {220, 104, 91}; }
    static QColor darkBlue() { return {52, 73, 94}; }

    // Hexadecimal RRGGBB, with an optional "0x" prefix; anything unreadable gives black.
    static QColor colorFromHex(const QString& text);
};

} // namespace cutivo
