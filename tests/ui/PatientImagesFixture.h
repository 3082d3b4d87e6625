#pragma once

#include <QImage>
#include <QTimeZone>

#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo::test {

// Moles of a patient for the image export:
//  - mole ssid 12, one checkup: a clinical image (ssid 5), a dermoscopic image without platform
//    id (uuid "DERMO-UUID"), an image without data (ssid 7) and a deleted image (ssid 8);
//  - a mole without platform id (uuid "MOLE-UUID") whose checkup has no images;
//  - a mole without checkups, and a deleted mole with a checkup and an image: no folders.
// Images are dated 4 March 2024 at noon UTC. Returns the number of images with data (2).
inline int addMolesWithImages(Patient* patient, ManagedObjectContext& context) {
    const QDateTime date(QDate(2024, 3, 4), QTime(12, 0), QTimeZone::utc());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(180, 120, 100));

    Mole* mole = Mole::moleWithBodySite("Back", "1", patient, context);
    mole->setSsid(12);
    Checkup* checkup = Checkup::checkupWithDate(date, mole, context);
    Image::imageWithNSImage(picture, date, {}, {}, checkup, Image::Clinical, context)->setSsid(5);
    Image::imageWithNSImage(picture, date, {}, {}, checkup, Image::Dermoscopic, context)
        ->setUuid("DERMO-UUID");
    Image::imageWithNSImage(QImage(), date, {}, {}, checkup, Image::Clinical, context)->setSsid(7);
    Image* deleted =
        Image::imageWithNSImage(picture, date, {}, {}, checkup, Image::Clinical, context);
    deleted->setSsid(8);
    deleted->setObjectDeleted(true);

    Mole* unsynced = Mole::moleWithBodySite("Chest", "2", patient, context);
    unsynced->setUuid("MOLE-UUID");
    Checkup::checkupWithDate(date, unsynced, context);

    Mole::moleWithBodySite("Left Arm", "3", patient, context)->setSsid(30);
    Mole* gone = Mole::moleWithBodySite("Right Arm", "4", patient, context);
    gone->setSsid(40);
    gone->setObjectDeleted(true);
    Image::imageWithNSImage(picture, date, {}, {}, Checkup::checkupWithDate(date, gone, context),
                            Image::Clinical, context);
    return 2;
}

} // namespace cutivo::test
