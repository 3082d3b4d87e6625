#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "log/Log.h"
#include "model/CutivoModel.h"
#include "model/transform/ImageToDataTransformer.h"
#include "model/transform/SecureTransformer.h"

namespace cutivo {

QString LocalStore::defaultFolder() {
    QString name = QCoreApplication::instance() != nullptr
                       ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                       : QString();
    if (name.isEmpty()) {
        name = QStringLiteral("Cutivo");
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(name);
}

LocalStore::LocalStore(QString folder, AtRestPassword password)
    : folder_(std::move(folder))
    , password_(std::move(password)) {}

LocalStore::~LocalStore() = default;

QString LocalStore::storePath() const { return QDir(folder_).filePath(QString::fromLatin1(kFileName)); }

bool LocalStore::open() {
    if (context_) {
        return true;
    }
    QDir folder(folder_);
    if (!folder.exists() && !QDir().mkdir(folder_)) {
        LOG_ERROR("Could not create the store folder {}", folder_.toStdString());
    }
    LOG_INFO("Store folder: {}", folder_.toStdString());
    store_ = std::make_unique<PersistentStore>(CutivoModel::current());
    QString error;
    if (!store_->open(storePath(), &error)) {
        LOG_ERROR("Unresolved error {}, {}", error.toStdString(), storePath().toStdString());
        LOG_ERROR("Deleting the store");
        store_.reset();
        setUnreadableFileAside();
        return false;
    }
    context_ = std::make_unique<ManagedObjectContext>(*store_);
    CutivoModel::registerClasses(*context_);
    context_->setTransformer(AttributeType::Picture,
                             std::make_shared<ImageToDataTransformer>(password_));
    context_->setTransformer(AttributeType::Secure, std::make_shared<SecureTransformer>(password_));
    return true;
}

void LocalStore::setUnreadableFileAside() {
    const QString path = storePath();
    if (!QFileInfo::exists(path)) {
        return;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QDir(folder_).filePath(QStringLiteral("nevalo.unreadable-%1.sqlite").arg(stamp));
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = QDir(folder_).filePath(QStringLiteral("nevalo.unreadable-%1-%2.sqlite").arg(stamp).arg(n));
    }
    if (!QFile::rename(path, aside)) {
        LOG_ERROR("Could not move the unreadable store aside");
        return;
    }
    for (const char* sidecar : {"-wal", "-shm"}) {
        QFile::rename(path + QLatin1String(sidecar), aside + QLatin1String(sidecar));
    }
    setAsidePath_ = aside;
    LOG_WARNING("The unreadable store was moved to {}", aside.toStdString());
}

} // namespace cutivo
