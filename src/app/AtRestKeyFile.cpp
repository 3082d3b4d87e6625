/*
 * Writes and reads a text file holding the store's at-rest key: a warning comment line followed by
 * the key on its own line. Parsing skips blank and '#' lines and judges only the first remaining
 * line, so a file whose first key line is not acceptable yields no key even if a later line would
 * be. Writing replaces any existing file, creates it owner-only before any bytes go in, and
 * deletes it again when the write fails partway.
 */
#include "app/AtRestKeyFile.h"

#include <QFile>
#include <QList>

#include "model/store/OwnerOnlyFiles.h"
#include "security/AtRestKey.h"

namespace cutivo {
namespace {

constexpr const char* kWarning =
    "# Cutivo store key. Anyone holding this file and a copy of the store can read its patient "
    "data: keep it offline, apart from the computer.\n";

void setError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
}

} // namespace

QByteArray AtRestKeyFile::contents(const QString& key) {
    return QByteArray(kWarning) + key.toUtf8() + '\n';
}

std::optional<QString> AtRestKeyFile::parse(const QByteArray& text) {
    // Text over 4096 bytes yields no key. read asks for kMaxFileBytes + 1 bytes, so an oversized
    // file is caught here rather than quietly cut to 4096.
    if (text.size() > kMaxFileBytes) {
        return std::nullopt;
    }
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QString key = QString::fromUtf8(line);
        return AtRestKey::isAcceptableKey(key) ? std::optional<QString>(key) : std::nullopt;
    }
    return std::nullopt;
}

bool AtRestKeyFile::write(const QString& path, const QString& key, QString* error) {
    if (!AtRestKey::isAcceptableKey(key)) {
        setError(error, QStringLiteral("there is no key to export"));
        return false;
    }
    // The old file is removed so that OwnerOnlyFiles::makeFile starts from no file at the path.
    QFile::remove(path);
    if (!OwnerOnlyFiles::makeFile(path)) {
        setError(error, QStringLiteral("the file cannot be created"));
        return false;
    }
    QFile file(path);
    const QByteArray bytes = contents(key);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, file.errorString());
        file.close();
        QFile::remove(path);
        return false;
    }
    file.close();
    // The result is that of restricting the permissions again after writing. A failure here leaves
    // the written file in place and sets no error text.
    return OwnerOnlyFiles::restrictFile(path);
}

std::optional<QString> AtRestKeyFile::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    const QByteArray text = file.read(kMaxFileBytes + 1);
    auto key = parse(text);
    if (!key) {
        setError(error, QStringLiteral("the file holds no store key"));
    }
    return key;
}

} // namespace cutivo
