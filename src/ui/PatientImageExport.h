#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace cutivo {

class Image;
class Mole;
class Patient;

// The export of a patient's checkup images into a folder: one folder named after the patient,
// inside it one folder per mole with a checkup, and each image as a best-quality JPEG. The
// records are read on the main thread (`collect`, `loadPictures`); `write` touches only files
// and may run on any thread.
class PatientImageExport {
public:
    struct Entry {
        QString moleFolder;
        QString fileName;
        Image* record = nullptr; // cleared by loadPictures
        QImage picture;          // null when the image has no data
    };
    struct Plan {
        QString patientFolder;
        QStringList moleFolders;
        QList<Entry> entries;
    };
    struct Result {
        int written = 0;
        int failed = 0;
        int withoutData = 0;
    };
    // Called after each image with the number of images handled so far.
    using Progress = std::function<void(int done)>;

    // The folders and file names of the patient's moles and images, without reading pictures.
    static Plan collect(const Patient& patient);
    // Decrypts every entry's picture; afterwards the plan no longer refers to the store.
    static void loadPictures(Plan& plan);
    // Creates the folders inside `destination` and writes the pictures.
    static Result write(const Plan& plan, const QString& destination, const Progress& progress);

    // A text usable as exactly one folder or file name: path separators and characters that
    // file systems refuse become "_", as do leading dots, so that no name is empty, "." or
    // "..", or hidden.
    static QString safeFileName(const QString& name);
    // "mole" and the platform id when it is 1 or more, else the uuid.
    static QString moleFolderName(const Mole& mole);
    // "checkup date <medium date>--clinical_image<id>.jpg" or "...--microscopic_image<id>.jpg".
    static QString imageFileName(const Image& image);

private:
    static bool makeFolder(const QString& path);
};

} // namespace cutivo
