#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace cutivo {

// Finds a link service by its DNS-SD type, the way the companion phone does: browse the
// local domain, resolve the first service found, and return its IPv4 addresses and port.
class LinkServiceFinder {
public:
    struct Resolved {
        QString name;
        QString host;
        QStringList addresses;
        quint16 port = 0;
    };

    // Blocks for at most `timeoutMs`; none (with the reason in `error`) when nothing resolves.
    static std::optional<Resolved> find(const QString& type, int timeoutMs,
                                        QString* error = nullptr);
};

} // namespace cutivo
