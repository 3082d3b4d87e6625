/*
 * Builds the one-line log text for link messages. escaped caps a peer's text at kMaxTextLength
 * characters and writes control, format and line-separator characters as hexadecimal escapes.
 * valueText renders allowed values, giving containers and byte arrays only as counts. summary
 * joins the kind, allow-listed top-level keys, five keys inside data and the size of the object
 * list.
 */
#include "link/LinkLogText.h"

#include <QStringList>

namespace cutivo {
namespace {

// Keys whose values say which record a message is about, and nothing about the patient.
const QStringList& identifierKeys() {
    // Built once on first use; this order is the order the keys appear in a summary.
    static const QStringList keys{QStringLiteral("class"),       QStringLiteral("object_ssid"),
                                  QStringLiteral("object_uuid"), QStringLiteral("owner_ssid"),
                                  QStringLiteral("owner_uuid"),  QStringLiteral("success"),
                                  QStringLiteral("reason"),      QStringLiteral("doctor_ssid"),
                                  QStringLiteral("app_version"), QStringLiteral("sendDiagnosis")};
    return keys;
}

// Strings are escaped and capped, and numbers and booleans are printed as they are; a list of
// three entries prints as "[3 items]", and any other type as "<value>" or "null", so its content
// never reaches the log.
QString valueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return LinkLogText::escaped(value.toString());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QVariantMap:
        return QStringLiteral("{%1 keys}").arg(value.toMap().size());
    case QMetaType::QVariantList:
        return QStringLiteral("[%1 items]").arg(value.toList().size());
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    default:
        return value.isNull() ? QStringLiteral("null") : QStringLiteral("<value>");
    }
}

} // namespace

QString LinkLogText::escaped(const QString& text) {
    QString result;
    result.reserve(std::min(text.size(), kMaxTextLength) + 8);
    for (qsizetype i = 0; i < text.size() && i < kMaxTextLength; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            // Zero-padded to at least two hex digits: a line feed becomes \x0a, a line separator
            // \x2028.
            result += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else if (c == QLatin1Char('\\')) {
            // Doubling backslashes keeps a peer's own "\x" apart from an escape made here.
            result += QStringLiteral("\\\\");
        } else {
            result += c;
        }
    }
    // Only longer texts get the mark: 100 characters come out as the first 80 plus "...".
    if (text.size() > kMaxTextLength) {
        result += QStringLiteral("...");
    }
    return result;
}

QString LinkLogText::kindOf(const QVariantMap& message) {
    return escaped(message.value(QStringLiteral("socketDataType")).toString());
}

// For example, kind "object" with class "Mole", object_ssid 12 and data {uuid: "a"} gives
// "kind=object class=Mole object_ssid=12 data.uuid=a"; kind comes first even when it is empty.
QString LinkLogText::summary(const QVariantMap& message) {
    QStringList parts{QStringLiteral("kind=") + kindOf(message)};
    for (const QString& key : identifierKeys()) {
        if (message.contains(key)) {
            parts << key + QLatin1Char('=') + valueText(message.value(key));
        }
    }
    const QVariant data = message.value(QStringLiteral("data"));
    if (data.typeId() == QMetaType::QVariantMap) {
        const QVariantMap values = data.toMap();
        for (const char* key : {"ssid", "uuid", "object_ssid", "object_uuid", "class"}) {
            const QString name = QString::fromLatin1(key);
            if (values.contains(name)) {
                parts << QStringLiteral("data.") + name + QLatin1Char('=') +
                             valueText(values.value(name));
            }
        }
    } else if (data.isValid()) {
        // A query names what it asks for; other kinds' texts are left out.
        parts << QStringLiteral("data=") +
                     (message.value(QStringLiteral("socketDataType")) == QLatin1String("query")
                          ? valueText(data)
                          : QStringLiteral("<%1>").arg(QString::fromLatin1(data.typeName())));
    }
    if (message.value(QStringLiteral("object")).typeId() == QMetaType::QVariantList) {
        parts << QStringLiteral("objects=%1")
                     .arg(message.value(QStringLiteral("object")).toList().size());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace cutivo
