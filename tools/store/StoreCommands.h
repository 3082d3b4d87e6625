#pragma once

#include <QString>
#include <QTextStream>

namespace cutivo {

// The support commands of cutivo-store. Each returns the process exit code.
class StoreCommands {
public:
    explicit StoreCommands(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    int info(const QString& folder);
    // Integrity check plus a decryption attempt of every encrypted value.
    int check(const QString& folder, const QString& password);
    int encrypt(const QString& password, const QString& input, const QString& output);
    int decrypt(const QString& password, const QString& input, const QString& output);
    int sample(const QString& versionName, const QString& folder, const QString& password);

private:
    QTextStream& out_;
    QTextStream& err_;
};

} // namespace cutivo
