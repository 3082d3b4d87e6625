/*
 * Declares the entity that holds a photograph's bytes, linked one-to-one with an image, a
 * body-part image, a diagnosis attachment or a user. Static factories build it from a picture for
 * an image or a user's profile, or as a placeholder from a URL for an image or body-part image
 * owner.
 */
#pragma once

#include "model/entities/ImageData.h"

namespace cutivo {

class BodyPartImage;
class DiagnosisAttachment;
class Image;
class ManagedObjectContext;

// Photograph bytes (stored as TIFF inside the encryption whatever the name says).
class JPGImageData : public ImageData {
public:
    static constexpr const char* kEntityName = "JPGImageData";

    CUTIVO_TO_ONE(Image, image, setImage)
    CUTIVO_TO_ONE(BodyPartImage, bodyPartImage, setBodyPartImage)
    CUTIVO_TO_ONE(DiagnosisAttachment, diagnosisAttachmentImage, setDiagnosisAttachmentImage)
    CUTIVO_TO_ONE(User, user, setUser)

    static JPGImageData* imageDataWithNSImage(const QImage& picture, Image* image);
    static JPGImageData* profilePictureWithNSImage(const QImage& picture, User* user);
    static JPGImageData* imageDataPlaceholderImage(Image* owner, const QString& url);
    static JPGImageData* imageDataPlaceholderBodyPartImage(BodyPartImage* owner, const QString& url);

private:
    static JPGImageData* create(ManagedObjectContext& context, const QImage& picture);
};

} // namespace cutivo
