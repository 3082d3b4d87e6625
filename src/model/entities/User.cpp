/*
 * Implements the user's picture thumbnail, relationship lists and connection upkeep. The thumbnail
 * comes from its stored value, or is made from the full picture and cached.
 * addOrUpdateConnectionToUser reuses an outgoing connection to the same user before creating a new
 * one.
 */
#include "model/entities/User.h"

#include "model/entities/Connection.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/PNGImageData.h"
#include "picture/UtilMac.h"

namespace cutivo {

CUTIVO_TO_ONE_IMPL(User, JPGImageData, picture, setPicture)
CUTIVO_TO_ONE_IMPL(User, PNGImageData, signature, setSignature)

QImage User::pictureThumbnail() const {
    const QImage stored = value(QStringLiteral("pictureThumbnail")).value<QImage>();
    if (!stored.isNull()) {
        return stored;
    }
    const JPGImageData* bytes = picture();
    const QImage full = bytes != nullptr ? bytes->data() : QImage();
    // With no picture record or an empty picture, a null image is returned and nothing is cached,
    // so the next read tries again.
    if (full.isNull()) {
        return {};
    }
    const QImage thumbnail =
        UtilMac::imageResize(full, QSize(UtilMac::kThumbnailSide, UtilMac::kThumbnailSide));
    const_cast<User*>(this)->setPrimitiveValue(QStringLiteral("pictureThumbnail"), thumbnail);
    return thumbnail;
}

void User::setPictureThumbnail(const QImage& thumbnail) {
    // A null image is stored as an empty value, which pictureThumbnail reads as absent and
    // recomputes.
    setValue(QStringLiteral("pictureThumbnail"), thumbnail.isNull() ? QVariant() : QVariant(thumbnail));
}

QList<Connection*> User::connectionsFrom() const {
    return castObjects<Connection>(objects(QStringLiteral("connectionsFrom")));
}

QList<Connection*> User::connectionsTo() const {
    return castObjects<Connection>(objects(QStringLiteral("connectionsTo")));
}

QList<Image*> User::images() const { return castObjects<Image>(objects(QStringLiteral("images"))); }

Connection* User::addOrUpdateConnectionToUser(User* other, qint64 status, const QDateTime& time) {
    const QDateTime when = time.isValid() ? time : QDateTime::currentDateTimeUtc();
    for (Connection* connection : connectionsFrom()) {
        // Only connections from this user are searched, so one from the other user to this one is
        // not reused.
        if (connection->toUser() == other) {
            connection->updateStatus(status, when);
            return connection;
        }
    }
    Connection* connection = Connection::connectionForUser(this, other, status, *context());
    // The new connection's lastModified is set to the given time, or to now when none was given.
    connection->setLastModified(when);
    return connection;
}

} // namespace cutivo
