/*
 * Builds test material for the image viewer. It provides pictures, their encoded bytes, and JPEGs
 * with a hand-made EXIF orientation segment that are written to disk. It also provides a patient,
 * mole and checkup in a store context on which images and body-part photographs are created. Every
 * record carries the same fixed UTC date from fixtureDate, so tests can compare dates exactly.
 */
#pragma once

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTimeZone>

#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"

namespace cutivo::test {

// A picture whose halves differ, so turns and mirrors show.
inline QImage twoTonePicture(QSize size) {
    // The coloured top-left block spans a third of the width and half the height, for example 33
    // by 37 pixels in a 100 by 75 picture, so every turn or mirror moves it somewhere else.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 3; ++x) {
            picture.setPixelColor(x, y, QColor(230, 60, 40));
        }
    }
    return picture;
}

// Encodes into memory with the given writer quality; the bytes hold whatever the writer produced
// for the format.
inline QByteArray encoded(const QImage& picture, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

// A TIFF block with one directory holding the orientation tag.
inline QByteArray tiffWithOrientation(int orientation, bool bigEndian = true) {
    // Writes 16-bit values in the chosen byte order; the 32-bit helper builds on it, putting the
    // high half first only in big-endian order.
    auto put16 = [bigEndian](QByteArray& out, int v) {
        if (bigEndian) {
            out.append(char(v >> 8)).append(char(v & 0xFF));
        } else {
            out.append(char(v & 0xFF)).append(char(v >> 8));
        }
    };
    auto put32 = [&](QByteArray& out, quint32 v) {
        if (bigEndian) {
            put16(out, int(v >> 16));
            put16(out, int(v & 0xFFFF));
        } else {
            put16(out, int(v & 0xFFFF));
            put16(out, int(v >> 16));
        }
    };
    // The byte-order mark, a 16-bit value, then the offset 8, which points to the directory right
    // after this 8-byte header.
    QByteArray tiff(bigEndian ? "MM" : "II");
    put16(tiff, 42);
    put32(tiff, 8);
    put16(tiff, 1);      // one entry
    put16(tiff, 0x0112); // orientation
    put16(tiff, 3);      // SHORT
    put32(tiff, 1);      // one value
    // The short value fills the first two bytes of the entry's four-byte value field; the zero
    // pads the rest.
    put16(tiff, orientation);
    put16(tiff, 0);
    put32(tiff, 0); // no next directory
    return tiff;
}

// A JPEG of the picture with an EXIF segment carrying the orientation right after its start.
inline QByteArray jpegWithOrientation(const QImage& picture, int orientation,
                                      bool bigEndian = true) {
    QByteArray jpeg = encoded(picture, "jpg");
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiffWithOrientation(orientation, bigEndian);
    QByteArray segment("\xFF\xE1", 2);
    // The length counts the body plus its own two bytes; with the 26-byte TIFF block the body is
    // 32 bytes, so the length is 34.
    const int length = int(body.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(body);
    // The segment goes after the first two bytes of the encoded JPEG, ahead of everything the
    // encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // An empty path means the file could not be opened or was written short, so callers can test
    // for isEmpty.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

inline const QDateTime& fixtureDate() {
    // A function-local static, so every call returns the same object without any setup order
    // between files.
    static const QDateTime date(QDate(2024, 3, 4), QTime(12, 30), QTimeZone::utc());
    return date;
}

// A patient with one mole and one checkup, to hang images on.
struct PhotographRecords {
    // Built in dependency order, since the mole needs the patient and the checkup needs the mole.
    // The context is held by reference and must outlive the records.
    explicit PhotographRecords(ManagedObjectContext& context)
        : context(context) {
        patient = Patient::patientWithEmail(QStringLiteral("viewer@clinic.test"), {}, context);
        mole =
            Mole::moleWithBodySite(QStringLiteral("Back"), QStringLiteral("1"), patient, context);
        checkup = Checkup::checkupWithDate(fixtureDate(), mole, context);
    }

    // A clinical image on the checkup with its thumbnail made from the full picture.
    Image* image(const QImage& picture, const QString& specs = {}) {
        Image* image = Image::imageWithNSImage(picture, fixtureDate(), specs, {}, checkup,
                                               Image::Clinical, context);
        image->createThumbnail();
        return image;
    }
    // An image whose full-size picture is still on the platform.
    Image* thumbnailOnly(const QString& url) {
        // Starts from a null picture and gets only a URL and a 100 by 75 two-tone thumbnail, so
        // any full-size view must come from the URL.
        Image* image = Image::imageWithNSImage(QImage(), fixtureDate(), {}, {}, checkup,
                                               Image::Clinical, context);
        image->image()->setUrl(url);
        image->setThumbnail(twoTonePicture(QSize(100, 75)));
        return image;
    }
    BodyPartImage* photograph(const QImage& picture) {
        BodyPartImage* photograph =
            BodyPartImage::bodyPartImageForPatient(patient, {1, 0, 0, "Back"});
        photograph->setDate(fixtureDate());
        // A null picture leaves a photograph with neither data nor thumbnail.
        if (!picture.isNull()) {
            photograph->image()->setData(picture);
            photograph->createThumbnail();
        }
        return photograph;
    }

    ManagedObjectContext& context;
    Patient* patient = nullptr;
    Mole* mole = nullptr;
    Checkup* checkup = nullptr;
};

} // namespace cutivo::test
