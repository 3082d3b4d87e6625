#pragma once

#include <QCoreApplication>

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace cutivo {

class Checkup;
class Image;
class ManagedObjectContext;
class Mole;
class Patient;

// The decisions of the molebox, free of widgets: the profile summary, the patient's moles and
// their one platform download per screen, the default mole, which images the two viewers show,
// where uploaded pictures are stored, the compare the phone asks for, the mole a refresh
// notification names, the rotation labels of the compare and the one-time template download.
class MoleboxController {
    Q_DECLARE_TR_FUNCTIONS(MoleboxController)

public:
    using Done = std::function<void()>;
    struct Dependencies {
        // Pulls the patient's moles chain from the platform; `done` runs once, failed or not.
        std::function<void(Patient* patient, Done done)> pullMoles;
        // Pulls the doctor's note templates; reports success and the platform's content.
        std::function<void(std::function<void(bool success, const QString& content)>)>
            pullTemplates;
        // Starts the upload pass to the platform.
        std::function<void()> pushSync;
        // Saves the store; false when that failed.
        std::function<bool()> saveStore;
        // The clock (tests move it).
        std::function<QDateTime()> now;
    };

    struct ProfileItem {
        QString title;
        QString value;
    };

    // What the two viewers show; none for a placeholder.
    struct ViewerChoice {
        Image* left = nullptr;
        Image* right = nullptr;
    };

    struct ComparePair {
        Image* first = nullptr;
        Image* second = nullptr;
    };

    // Images named by the phone: the platform id (-1 or less for none) and the local id.
    struct ImageReference {
        qint64 ssid = -1;
        QString uuid;
    };

    // Pictures handed over by the upload panel, index by index.
    struct Upload {
        QList<QImage> images;
        int imageType = 0;
        QStringList metadata;
        QList<QDateTime> creationDates;
    };

    MoleboxController(ManagedObjectContext& context, Patient* patient, Dependencies dependencies);

    Patient* patient() const { return patient_; }

    // The six items of the summary at the top of the screen.
    static QList<ProfileItem> profileSummary(const Patient& patient);

    // Reads the moles from the store; the first call also starts the platform download, after
    // which the moles are read again and `downloaded` runs. Later calls only read.
    void createMoleListForPatient(Done downloaded);
    void reloadMoles();
    const QList<Mole*>& moleList() const { return moleList_; }
    bool autoFetched() const { return autoFetched_; }
    // The mole to show: the list's selection when it is still listed, else the first mole.
    Mole* defaultMole(Mole* listSelection) const;
    bool contains(const Mole* mole) const;

    // The selected mole's checkups (store order) and its images, newest first.
    QList<Checkup*> checkupsOf(const Mole* mole) const;
    static QList<Image*> carouselImages(const Mole* mole);

    // The viewer rules. Without `override`, viewers that already show an image keep it (none
    // is returned). Otherwise the left takes the newest clinical image with data, the right the
    // newest dermoscopic one; a missing kind is replaced by the second image of the other.
    static std::optional<ViewerChoice> chooseViewerImages(const QList<Image*>& newestFirst,
                                                          bool leftShowsImage, bool rightShowsImage,
                                                          bool override);

    // Stores the pictures in the mole's checkup of today, or in a new one, saves, starts the
    // upload and returns the checkup; none when nothing was stored.
    Checkup* storeUploadedImages(Mole* mole, const Upload& upload);

    // Both images of the patient, or none when either is not found.
    std::optional<ComparePair> compareImages(const ImageReference& first,
                                             const ImageReference& second);
    // The listed mole a refresh notification names ("class", "object_ssid", "object_uuid").
    Mole* moleNamedBy(const QVariantMap& userInfo);

    static QString rotationLabel(double degrees);
    static double radiansFromDegrees(double degrees);

    // Downloads the note templates the first time it is asked on this screen; true then.
    bool pullDiagnosisTemplateOnce();
    void pullDiagnosisTemplate();
    bool diagnosisTemplatesPulled() const { return templatesPulled_; }

    void rememberScrollPosition(int offset) { scrollPosition_ = offset; }
    int scrollPosition() const { return scrollPosition_; }

    // The mole list column's height in the scrolling content. While the body map is enlarged
    // for placing or moving a marker, the column fills what shows under the profile bar (the
    // visible height less `margin` above and below), so the map takes all the room a precise
    // click needs; never less than kMinEnlargedListHeight, the content then scrolls. At normal
    // size none: the column keeps its natural height.
    static constexpr int kMinEnlargedListHeight = 360;
    static std::optional<int> moleListHeight(bool mapEnlarged, int visibleHeight, int margin);

private:
    Image* imageOfPatient(const ImageReference& reference);

    ManagedObjectContext& context_;
    QPointer<ManagedObjectContext> contextGuard_;
    Patient* patient_ = nullptr;
    Dependencies deps_;
    QList<Mole*> moleList_;
    bool autoFetched_ = false;
    bool templatesPulled_ = false;
    int scrollPosition_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>(); // outlived by late downloads
};

} // namespace cutivo
