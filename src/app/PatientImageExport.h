#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace cutivo {

class Image;
class ManagedObjectContext;
class Mole;
class Patient;

// The export of a patient's checkup images into a folder: one folder named after the patient,
// inside it one folder per mole with a checkup, and each image as a best-quality JPEG. The
// store is read on the main thread only (`collect`, `loadPicture`); making folders and writing
// files touch no record and may run on any thread.
class PatientImageExport {
public:
    struct Entry {
        QString moleFolder;
        QString fileName;
        qint64 imageId = 0; // the Image record, looked up again when its picture is read
        QImage picture;     // null until loaded, and when the image has no data
    };
    struct Plan {
        QString patientFolder;
        QStringList moleFolders;
        QList<Entry> entries;
    };
    enum class Outcome { Written, Failed, WithoutData };
    struct Result {
        int written = 0;
        int failed = 0;
        int withoutData = 0;
        void add(Outcome outcome);
    };
    // Called after each image with the number of images handled so far.
    using Progress = std::function<void(int done)>;

    // The folders and file names of the patient's moles and images, without reading pictures.
    static Plan collect(const Patient& patient);
    // Decrypts one entry's picture; null when the image or its data is gone.
    static QImage loadPicture(ManagedObjectContext& context, const Entry& entry);

    // The patient's folder inside the destination, and the mole folders inside that; a folder
    // that cannot be made is logged and the export goes on.
    static QString makeFolders(const Plan& plan, const QString& destination);
    static Outcome writeEntry(const QString& patientFolderPath, const Entry& entry);
    // The whole export in the calling thread: pictures, folders and files.
    static Result exportAll(ManagedObjectContext& context, const Plan& plan,
                            const QString& destination, const Progress& progress = {});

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
