#pragma once

#include "model/entities/SyncEntity.h"

namespace cutivo {

class Connection;
class Image;
class JPGImageData;
class PNGImageData;

// Base of patients and doctors.
class User : public SyncEntity {
public:
    static constexpr const char* kEntityName = "User";

    CUTIVO_ATTR_TEXT(username, setUsername)
    CUTIVO_ATTR_TEXT(email, setEmail)
    CUTIVO_ATTR_TEXT(password, setPassword)
    CUTIVO_ATTR_TEXT(firstName, setFirstName)
    CUTIVO_ATTR_TEXT(lastName, setLastName)
    CUTIVO_ATTR_INT(gender, setGender, -1)
    CUTIVO_ATTR_DATE(birthDate, setBirthDate)
    CUTIVO_ATTR_TEXT(personalPhone, setPersonalPhone)
    CUTIVO_ATTR_TEXT(workPhone, setWorkPhone)
    CUTIVO_ATTR_BOOL(totalBodyAvailable, setTotalBodyAvailable)
    CUTIVO_ATTR_DATE(selfLastSync, setSelfLastSync)
    CUTIVO_ATTR_DATE(connectionLastSync, setConnectionLastSync)
    CUTIVO_ATTR_DATE(microImageLastSync, setMicroImageLastSync)
    CUTIVO_TO_ONE(JPGImageData, picture, setPicture)
    CUTIVO_TO_ONE(PNGImageData, signature, setSignature)

    // The profile picture resized to 100 by 100; computed from the picture on first read when
    // absent, and stored without counting as an edit.
    QImage pictureThumbnail() const;
    void setPictureThumbnail(const QImage& thumbnail);

    QList<Connection*> connectionsFrom() const;
    QList<Connection*> connectionsTo() const;
    QList<Image*> images() const;

    // Updates the connection from this user to the other one, or creates it; no time means now.
    Connection* addOrUpdateConnectionToUser(User* other, qint64 status,
                                            const QDateTime& time = {});
};

} // namespace cutivo
