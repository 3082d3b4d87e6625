#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace cutivo {

// What the link writes about messages in its log: the kind, the record class and the record
// and parent identifiers, never names, e-mails, birth dates, free text or picture bytes. Every
// text from the peer is escaped (control characters as \xNN) and shortened.
class LinkLogText {
public:
    static constexpr qsizetype kMaxTextLength = 80;

    static QString escaped(const QString& text);
    // The escaped "socketDataType" of a message.
    static QString kindOf(const QVariantMap& message);
    // One line: kind, class, identifiers, and for queries the query.
    static QString summary(const QVariantMap& message);
};

} // namespace cutivo
