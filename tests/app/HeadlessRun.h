#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "model/LocalStore.h"
#include "model/store/SqliteDatabase.h"

namespace cutivo::test {

// The headless program on one store folder, and plain reads of that store's file and of the
// reference platform's file (counts and checks that need no key).
class HeadlessRun {
public:
    HeadlessRun(QString baseUrl, QString platformData)
        : baseUrl_(std::move(baseUrl))
        , platformData_(std::move(platformData)) {}

    QString folder() const { return data_.path(); }

    // cutivo --headless with the arguments on this folder, started and not waited for.
    std::unique_ptr<QProcess> start(QStringList arguments, const QByteArray& input = {}) const {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(CUTIVO_EXE));
        arguments << "--headless"
                  << "--data-dir" << data_.path() << "--base-url" << baseUrl_;
        process->setArguments(arguments);
        process->start();
        process->waitForStarted(10000);
        process->write(input);
        process->closeWriteChannel();
        return process;
    }

    // Runs to the end: exit code (-1 when it did not end) and standard output.
    std::pair<int, QString> run(QStringList arguments, const QByteArray& input = {}) const {
        auto process = start(std::move(arguments), input);
        if (!process->waitForFinished(180000)) {
            process->kill();
            process->waitForFinished();
            return {-1, {}};
        }
        return {process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()).trimmed()};
    }

    std::pair<int, QString> login(const QString& email, const QString& password) const {
        return run({"--login", email, "--password-stdin"}, password.toUtf8() + "\n");
    }

    // One value of a query on the store file; none when it cannot be read.
    std::optional<QVariant> store(const QString& sql, const QVariantList& binds = {}) const {
        return query(QDir(data_.path()).filePath(QString::fromLatin1(LocalStore::kFileName)), sql,
                     binds);
    }
    bool storeExecute(const QString& sql) const {
        SqliteDatabase db;
        return db.open(QDir(data_.path()).filePath(QString::fromLatin1(LocalStore::kFileName)),
                       false) &&
               db.execute(sql);
    }
    std::optional<QVariant> platform(const QString& sql, const QVariantList& binds = {}) const {
        return query(QDir(platformData_).filePath(QStringLiteral("platform.sqlite")), sql, binds);
    }
    qint64 storeCount(const QString& sql, const QVariantList& binds = {}) const {
        return store(sql, binds).value_or(QVariant(-1)).toLongLong();
    }
    qint64 platformCount(const QString& sql, const QVariantList& binds = {}) const {
        return platform(sql, binds).value_or(QVariant(-1)).toLongLong();
    }

private:
    // The program may be writing: a busy file is read again a little later.
    static std::optional<QVariant> query(const QString& path, const QString& sql,
                                         const QVariantList& binds) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            SqliteDatabase db;
            if (db.open(path, false)) {
                if (auto value = db.scalar(sql, binds);
                    value || !db.lastError().contains("locked")) {
                    return value;
                }
            }
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    QString baseUrl_;
    QString platformData_;
    QTemporaryDir data_;
};

} // namespace cutivo::test
