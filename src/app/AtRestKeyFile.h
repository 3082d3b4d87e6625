#pragma once

#include <QString>
#include <optional>

namespace cutivo {

// A copy of the at-rest key in a file the doctor keeps apart from the machine, to open the store
// after a key store reset or on a new machine. Written owner-only; read with a size bound.
class AtRestKeyFile {
public:
    static constexpr qint64 kMaxFileBytes = 4096;

    // The file's text: a warning comment line, then the key.
    static QByteArray contents(const QString& key);
    // The key of a file's text; none when it holds no acceptable key.
    static std::optional<QString> parse(const QByteArray& text);

    // Writes the file (replacing one that is there) readable by its owner alone.
    static bool write(const QString& path, const QString& key, QString* error = nullptr);
    // Reads at most kMaxFileBytes; none (with the reason) when the file holds no key.
    static std::optional<QString> read(const QString& path, QString* error = nullptr);
};

} // namespace cutivo
