/*
 * Parses hexadecimal colour text into a QColor.
 */
#include "core/NamedColors.h"

namespace cutivo {

QColor NamedColors::colorFromHex(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
    }
    bool ok = false;
    // For example, "0x00ACA8" parses to 0xACA8, giving red 0, green 172 and blue 168; bits above
    // the low 24 are masked away.
    const quint64 value = digits.isEmpty() ? 0 : digits.toULongLong(&ok, 16);
    if (!ok) {
        return QColor(0, 0, 0);
    }
    return QColor(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF));
}

} // namespace cutivo
