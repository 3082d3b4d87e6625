// Image uploads and downloads, and the plain (unmapped) requests of ServerRequest.
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "log/Log.h"
#include "model/CoreDataUtil.h"
#include "model/SaveBatch.h"
#include "model/entities/BodyPartImage.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "model/entities/Mole.h"
#include "model/entities/PNGImageData.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "model/store/ManagedObjectRef.h"
#include "picture/UtilMac.h"
#include "sync/HandleServerRequest.h"
#include "sync/PlatformClient.h"
#include "sync/RequestSupport.h"
#include "sync/ServerRequest.h"
#include "sync/WireMapping.h"

namespace cutivo {
using request::activeHandler;
using request::refuse;
using request::ssidOf;

namespace {

// A stored path that starts with this prefix holds a full web address after it. imageUrlForPath
// strips the prefix and uses that address instead of joining the path to the platform's base
// address.
constexpr const char* kCloudPrefix = "/media/cloud/";

// Pictures from the platform (or a cloud link) larger than this are refused before decoding.
constexpr qint64 kMaxDownloadedPixels = 60'000'000;

// Builds a multipart POST to the platform path. The record's JSON goes in as the body and the ids
// as the call's parameters. The file part is only named here: every caller hands the call to
// sendWithPicture, which fills fileBytes with the encoded picture.
PlatformCall multipartUpload(const QString& path, const QJsonObject& body, QVariantMap params,
                             const QString& filePart) {
    PlatformCall call;
    call.method = QStringLiteral("POST");
    call.path = path;
    call.form = PlatformCall::Form::Multipart;
    call.body = body;
    call.params = std::move(params);
    call.filePartName = filePart;
    return call;
}

// The handler is looked up by activeHandler() when the answer arrives, not when the call is sent.
// readBack stays empty for uploads that read nothing back into their record.
void send(const PlatformCall& call, const ServerRequest::Completion& completion,
          HandleServerRequest::ReadBack readBack = {}) {
    PlatformClient::shared().send(call, [completion, readBack](const PlatformAnswer& answer) {
        activeHandler().handleUploadResult(answer, completion, readBack);
    });
}

// The picture is encoded on a worker thread; the request leaves from the main thread when its
// bytes are ready, so a pass of many pictures never holds the main thread.
void sendWithPicture(PlatformCall call, const QImage& picture,
                     const ServerRequest::Completion& completion,
                     HandleServerRequest::ReadBack readBack = {}) {
    // The worker lambda holds its own copies of the call, the picture and both callbacks, since
    // the caller's may be gone by the time it runs. mutable lets it write fileBytes into its copy
    // of the call.
    QThreadPool::globalInstance()->start([call, picture, completion, readBack]() mutable {
        call.fileBytes = ServerRequest::jpegBytes(picture);
        // A queued invocation on the shared client object runs send in that object's thread's
        // event loop, not on the worker that encoded the bytes.
        QMetaObject::invokeMethod(
            &PlatformClient::shared(),
            [call = std::move(call), completion = std::move(completion),
             readBack = std::move(readBack)] { send(call, completion, readBack); },
            Qt::QueuedConnection);
    });
}

// Decodes a downloaded picture with its pixel count checked from the header first. Any
// thread.
QImage decodeDownloaded(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With auto-transform off, the header size is the stored one, before any orientation turn. The
    // pixel count is the same either way.
    reader.setAutoTransform(false);
    // size() reads only the header, so an oversized picture is refused before any pixel buffer is
    // allocated. An unreadable header gives an invalid size and is refused the same way.
    const QSize size = reader.size();
    if (!size.isValid() ||
        static_cast<qint64>(size.width()) * size.height() > kMaxDownloadedPixels) {
        LOG_ERROR("A downloaded picture was refused: its size is unknown or too large");
        return {};
    }
    return reader.read();
}

// Follows the owner's "image" relationship to its bytes record and reads that record's "data" as a
// QImage. A null owner, a missing bytes record, or data that is not a picture all give a null
// image, which the uploads below refuse as incomplete.
QImage pictureOf(const ManagedObject* owner) {
    const ManagedObject* bytes =
        owner != nullptr ? owner->object(QStringLiteral("image")) : nullptr;
    return bytes != nullptr ? bytes->value(QStringLiteral("data")).value<QImage>() : QImage();
}

// A plain GET whose answer carries the status in "response"."result".
void plainSearch(const QUrl& url, const ServerRequest::Completion& completion) {
    // The success flag and error text are not looked at. Any answer whose body is not a JSON
    // object with a string "response"."result" completes with false.
    PlatformClient::shared().get(url, [completion](bool, const QByteArray& data, const QString&) {
        const QJsonObject answer = QJsonDocument::fromJson(data).object();
        const QJsonValue result =
            answer.value(QStringLiteral("response")).toObject().value(QStringLiteral("result"));
        if (!result.isString()) {
            completion(false, QVariant());
            return;
        }
        // A string result other than "success" still completes with true, but with a null value.
        // Only "success" passes the top-level "object" on; for example, an array there arrives as
        // a QVariantList.
        completion(true, result.toString() == QLatin1String("success")
                             ? answer.value(QStringLiteral("object")).toVariant()
                             : QVariant());
    });
}

} // namespace

// Encodes at the highest quality setting into an in-memory buffer. A null picture or a failed
// write gives an empty array, never a partly written one.
QByteArray ServerRequest::jpegBytes(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    return writer.write(picture) ? bytes : QByteArray();
}

void ServerRequest::postImage(Image* image, Completion completion) {
    const auto user = userSsid();
    Checkup* checkup = image->checkup();
    const QImage picture = pictureOf(image);
    const QString incomplete = QStringLiteral("User not logged in or image is not complete");
    // An upload needs three things: a signed-in user, a checkup the platform already knows (unless
    // the image has a parent), and picture data. If any is missing, the completion goes to refuse
    // and nothing is sent.
    if (!user || (ssidOf(checkup) == -1 && !image->hasParent()) || picture.isNull()) {
        refuse(completion, "postImage", incomplete, {image});
        return;
    }
    Mole* mole = checkup != nullptr ? checkup->mole() : nullptr;
    // The mole's platform id goes into the request as mole_id, so a mole without one is refused
    // separately, with both records named.
    if (ssidOf(mole) == -1) {
        refuse(completion, "postImage",
               QStringLiteral("Dermoscopic image associated with a mole with an SSID of -1"),
               {image, mole});
        return;
    }
    // The image's fields go as the JSON body and the three platform ids as parameters. The picture
    // travels under the part name "mole_image".
    const PlatformCall call =
        multipartUpload(QStringLiteral("archive/image"), WireMapping::requestJson(*image),
                        {{QStringLiteral("user_id"), *user},
                         {QStringLiteral("checkup_id"), ssidOf(checkup)},
                         {QStringLiteral("mole_id"), ssidOf(mole)}},
                        QStringLiteral("mole_image"));
    sendWithPicture(
        call, picture, completion,
        [record = ManagedObjectRef(image)](const PlatformAnswer& answer) {
            auto* image = record.as<Image>();
            if (image == nullptr) {
                return; // deleted meanwhile: nothing to read the answer into
            }
            const QJsonObject object = answer.json.value(QStringLiteral("object")).toObject();
            // Set to 1 here. handleSyncResponse in UploadPass only turns a 2 back to 0, so this
            // mark survives it, and the Image selection there stops counting the record due.
            image->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 1);
            // The platform's addresses for the stored picture and its annotation are kept for
            // later downloads. A member missing from the answer stores an empty string.
            if (ManagedObject* bytes = image->image()) {
                bytes->setPrimitiveValue(QStringLiteral("url"),
                                         object.value(QStringLiteral("image")).toString());
            }
            if (ManagedObject* annotation = image->annotationImage()) {
                annotation->setPrimitiveValue(
                    QStringLiteral("url"),
                    object.value(QStringLiteral("annotation_image")).toString());
            }
        });
}

// Sends only the picture and the diagnosis id. The JSON body is empty and no read-back is given,
// so nothing from the answer is written into the attachment.
void ServerRequest::postDiagnosisAttachmentImage(DiagnosisAttachment* attachment,
                                                 Completion completion) {
    Diagnosis* diagnosis = attachment->diagnosis();
    const QImage picture = pictureOf(attachment);
    if (!userSsid() || ssidOf(diagnosis) == -1 || picture.isNull()) {
        refuse(completion, "postDiagnosisAttachmentImage",
               QStringLiteral("User not logged in or image is not complete"), {attachment});
        return;
    }
    sendWithPicture(multipartUpload(QStringLiteral("archive/v2/diagnosis/files"), {},
                                    {{QStringLiteral("diagnosis_id"), ssidOf(diagnosis)}},
                                    QStringLiteral("attachment")),
                    picture, completion);
}

// The checks run in order (sign-in, patient id, picture data), and each refusal carries its own
// message.
void ServerRequest::postBodyPartImage(BodyPartImage* photograph, Completion completion) {
    const auto user = userSsid();
    if (!user) {
        refuse(completion, "postBodyPartImage",
               QStringLiteral("User not logged in to post body part image"), {photograph});
        return;
    }
    if (ssidOf(photograph->patient()) == -1) {
        refuse(completion, "postBodyPartImage",
               QStringLiteral("Body part image does not have a valid patient"), {photograph});
        return;
    }
    const QImage picture = pictureOf(photograph);
    if (picture.isNull()) {
        refuse(completion, "postBodyPartImage", QStringLiteral("Body part image has nil data"),
               {photograph});
        return;
    }
    const PlatformCall call = multipartUpload(
        QStringLiteral("totalbody/v1/body_image"), WireMapping::requestJson(*photograph),
        {{QStringLiteral("user_id"), *user},
         {QStringLiteral("patient_id"), ssidOf(photograph->patient())}},
        QStringLiteral("body_part_image"));
    // Like postImage's read-back, but a body part image has no annotation, so only the picture's
    // address is kept.
    sendWithPicture(call, picture, completion,
                    [record = ManagedObjectRef(photograph)](const PlatformAnswer& answer) {
                        auto* photograph = record.as<BodyPartImage>();
                        if (photograph == nullptr) {
                            return; // deleted meanwhile: nothing to read the answer into
                        }
                        photograph->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 1);
                        if (ManagedObject* bytes = photograph->image()) {
                            bytes->setPrimitiveValue(QStringLiteral("url"),
                                                     answer.json.value(QStringLiteral("object"))
                                                         .toObject()
                                                         .value(QStringLiteral("image"))
                                                         .toString());
                        }
                    });
}

void ServerRequest::searchForPatientWithKeyword(const QString& keyword, bool healthNumber,
                                                bool exact, Completion completion) {
    // The keyword is percent-encoded so spaces or "&" cannot end the q value; for example, "Ann
    // Lee" becomes "Ann%20Lee".
    QString query = QStringLiteral("account/patient/search?q=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(keyword));
    if (healthNumber) {
        query += QStringLiteral("&fields=healthNo");
    }
    if (exact) {
        query += QStringLiteral("&exact=1");
    }
    // The query is joined to the base address by plain string concatenation, as imageUrlForPath
    // also does.
    plainSearch(QUrl(PlatformClient::shared().baseUrl().toString() + query), completion);
}

void ServerRequest::searchForDiagnosisTypeWithKeyword(const QString& keyword,
                                                      Completion completion) {
    plainSearch(QUrl(PlatformClient::shared().baseUrl().toString() +
                     QStringLiteral("archive/v1/app/diagnosis/types?q=") +
                     QString::fromLatin1(QUrl::toPercentEncoding(keyword))),
                completion);
}

QUrl ServerRequest::imageUrlForPath(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    if (path.startsWith(QLatin1String(kCloudPrefix))) {
        const QUrl url(path.mid(static_cast<qsizetype>(strlen(kCloudPrefix))));
        const bool web =
            url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
        // Only http or https addresses that name a host are followed. Anything else, such as a
        // file address, gives an empty URL.
        if (!url.isValid() || !web || url.host().isEmpty()) {
            LOG_WARNING("Not following a cloud reference that is not a web address");
            return {};
        }
        return url;
    }
    const QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    return QUrl(PlatformClient::shared().baseUrl().toString() + relative);
}

void ServerRequest::downloadImageWithPath(const QString& path, Completion completion) {
    const QUrl url = imageUrlForPath(path);
    if (url.isEmpty()) {
        completion(false, QVariant());
        return;
    }
    PlatformClient::shared().get(
        url, [completion](bool ok, const QByteArray& data, const QString& error) {
            QImage picture;
            // A failed request, empty data, or an unreadable or oversized picture all end in the
            // same false completion. Decoding runs inside the get callback itself, unlike the
            // overload below, which moves it to a worker.
            if (ok && !data.isEmpty()) {
                picture = decodeDownloaded(data);
            }
            if (picture.isNull()) {
                LOG_ERROR("Image download failed: {}", error.toStdString());
                completion(false, QVariant());
                return;
            }
            completion(true, picture);
        });
}

namespace {

// A record with local changes not yet uploaded (due, or in flight).
bool isDue(const ManagedObject* record) {
    // synced reads 0 for a change waiting to go and 2 while its upload travels (UploadPass sets 2
    // before sending). A 1, or a missing value read as -1, is not due.
    const qint64 synced = record->integerValue(QStringLiteral("synced"), -1);
    return synced == 0 || synced == 2;
}

// A picture the doctor put in place that has not reached the platform yet (a placeholder
// waiting for its download holds no data).
bool holdsLocalPicture(const ManagedObject* bytes) {
    // A bytes record counts only if it is due and holds data. A placeholder with no data, or a
    // picture already marked synced, does not.
    return bytes != nullptr && isDue(bytes) && !bytes->value(QStringLiteral("data")).isNull();
}

// The record holds its full-size picture and a thumbnail made from it: the platform's own
// thumbnail, when it arrives after them, is not the picture's and is not kept.
bool keepsItsThumbnail(ManagedObject* target, const ManagedObject* bytes) {
    // All of these must hold: the record has the attribute and it reads 1, a bytes record exists,
    // and the context reports a stored value for both its data and the record's thumbnail. If any
    // fails, the arriving thumbnail is written.
    ManagedObjectContext* context = target->context();
    return target->hasAttribute(QStringLiteral("fullSizeImageSynced")) &&
           target->integerValue(QStringLiteral("fullSizeImageSynced"), 0) == 1 &&
           bytes != nullptr && context->hasTransformedValue(bytes, QStringLiteral("data")) &&
           context->hasTransformedValue(target, QStringLiteral("thumbnail"));
}

// Versions that replace the record's picture (and so its thumbnail).
bool replacesPicture(ServerRequest::ImageVersion version) {
    return version == ServerRequest::ImageVersion::Full ||
           version == ServerRequest::ImageVersion::Medium;
}

// Stores a downloaded version of a picture in its record; true when it became the record's
// picture. The save is batched with those of the other pictures arriving.
bool storeVersion(ManagedObject* target, ServerRequest::ImageVersion version,
                  const QImage& picture) {
    // localPicture is read before anything changes, so it reflects the record as the download
    // found it.
    ManagedObject* bytes = target->object(QStringLiteral("image"));
    const bool localPicture = holdsLocalPicture(bytes);
    // Creates a JPGImageData bytes record and links it only when data is about to be written, so
    // the Thumbnail and Annotation cases never create one.
    auto ensureBytes = [&] {
        if (bytes == nullptr) {
            bytes = target->context()->insertNewObject(QStringLiteral("JPGImageData"));
            target->setPrimitiveObject(QStringLiteral("image"), bytes);
        }
        return bytes;
    };
    // The platform holds the full picture: a later upload pass must not send a copy back.
    auto markFullSizePresent = [target] {
        // A 2 (upload in flight) is left for that upload's answer to settle. Any other value
        // becomes 1.
        if (target->hasAttribute(QStringLiteral("fullSizeImageSynced")) &&
            target->integerValue(QStringLiteral("fullSizeImageSynced"), 0) != 2) {
            target->setPrimitiveValue(QStringLiteral("fullSizeImageSynced"), 1);
        }
    };
    bool replaced = false;
    switch (version) {
    case ServerRequest::ImageVersion::Full:
        // A full picture never overwrites one the doctor placed locally and has not uploaded. When
        // it is stored, the old thumbnail no longer matches and is cleared; the thumbnail made
        // from the download returns through the completion.
        if (!localPicture) {
            ensureBytes()->setPrimitiveValue(QStringLiteral("data"), picture);
            target->setPrimitiveValue(QStringLiteral("thumbnail"), QVariant());
            markFullSizePresent();
            replaced = true;
        }
        break;
    case ServerRequest::ImageVersion::Thumbnail:
        if (keepsItsThumbnail(target, bytes)) {
            break;
        }
        target->setPrimitiveValue(QStringLiteral("thumbnail"), picture);
        // Posted with the record's object id, so views showing that record can reload its picture.
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(notification::kMoleboxRefreshImages),
            {{QStringLiteral("imageID"), target->objectId()}});
        break;
    case ServerRequest::ImageVersion::Medium:
        // Medium only fills an empty slot. Unlike Full, it also leaves an already synced picture
        // alone. For example, with synced data present, Full replaces it and Medium does not.
        if (bytes == nullptr || bytes->value(QStringLiteral("data")).isNull()) {
            ensureBytes()->setPrimitiveValue(QStringLiteral("data"), picture);
            target->setPrimitiveValue(QStringLiteral("thumbnail"), QVariant());
            markFullSizePresent();
            replaced = true;
        }
        break;
    case ServerRequest::ImageVersion::Annotation:
        // Only entities with an annotationImage relationship take this version. For any other
        // entity, or when no annotation record is linked, the picture is dropped.
        if (ManagedObject* annotation =
                target->entity().relationship(QStringLiteral("annotationImage"))
                    ? target->object(QStringLiteral("annotationImage"))
                    : nullptr) {
            annotation->setPrimitiveValue(QStringLiteral("data"), picture);
        }
        break;
    }
    // The checkup's thumbnail mirrors the record's after every version, including one just cleared
    // by Full or Medium.
    if (target->entity().relationship(QStringLiteral("checkup")) != nullptr) {
        if (ManagedObject* checkup = target->object(QStringLiteral("checkup"))) {
            checkup->setPrimitiveValue(QStringLiteral("thumbnail"),
                                       target->value(QStringLiteral("thumbnail")));
        }
    }
    // A record edited while the picture travelled keeps its marks and is uploaded (and sent to
    // the phone) as usual.
    const auto markSynced = [](ManagedObject* record) {
        record->setPrimitiveValue(QStringLiteral("synced"), 1);
        record->setPrimitiveValue(QStringLiteral("offlineSynced"), 1);
    };
    // A record that is due keeps its marks so its own edits still upload. The bytes record is
    // marked only if it did not hold a local picture.
    if (!isDue(target)) {
        markSynced(target);
    }
    if (bytes != nullptr && !localPicture) {
        markSynced(bytes);
    }
    SaveBatch::of(*target->context()).request(picture.sizeInBytes());
    return replaced;
}

} // namespace

void ServerRequest::downloadImageWithPath(const QString& path, ImageVersion version,
                                          ManagedObject* target, Completion completion) {
    // Annotation has no suffix of its own and is fetched under the full-size one.
    UtilMac::ImageVersion suffix = UtilMac::ImageVersion::FullSize;
    if (version == ImageVersion::Thumbnail) {
        suffix = UtilMac::ImageVersion::Thumbnail;
    } else if (version == ImageVersion::Medium) {
        suffix = UtilMac::ImageVersion::Medium;
    }
    const QUrl url = imageUrlForPath(UtilMac::imageVersionPath(path, suffix));
    // Both failures report the same message text as a failed download.
    if (url.isEmpty() || target == nullptr) {
        completion(false, QStringLiteral("Data is nil!"));
        return;
    }
    // The record may be deleted, or its context closed, while the picture travels: the
    // completion finds it again by its id and drops the picture when it is gone.
    const ManagedObjectRef record(target);
    PlatformClient::shared().get(url, [record, version, completion](bool ok, const QByteArray& data,
                                                                    const QString& error) {
        if (!ok || data.isEmpty()) {
            LOG_ERROR("Image download failed: {}", error.toStdString());
            completion(false, QStringLiteral("Data is nil!"));
            return;
        }
        // Checked before decoding, so a picture whose record is already gone is never decoded.
        ManagedObject* live = record.get();
        if (live == nullptr) {
            LOG_INFO("A downloaded picture was dropped: its record is no longer stored");
            completion(false, QStringLiteral("The record is no longer stored"));
            return;
        }
        // Decoding, and encoding and encrypting for the store, happen on a worker thread; the
        // main thread only writes the finished bytes. A picture that replaces the record's
        // comes with its thumbnail, made there too.
        std::shared_ptr<const ValueTransformer> transformer =
            live->context()->transformer(AttributeType::Picture);
        // What the main thread's part needs is moved to it, so that nothing of its records
        // or completions is released on the worker.
        QThreadPool::globalInstance()->start([data, transformer, record, version,
                                              completion]() mutable {
            const QImage picture = decodeDownloaded(data);
            QImage thumbnail;
            // Only a version that replaces the record's picture gets a thumbnail, since only those
            // clear the stored one.
            if (!picture.isNull() && replacesPicture(version)) {
                thumbnail = UtilMac::thumbnailOf(picture);
            }
            // Annotation pictures skip the transformer's preparation.
            if (!picture.isNull() && transformer != nullptr &&
                version != ServerRequest::ImageVersion::Annotation) {
                transformer->prepare(picture);
                if (!thumbnail.isNull()) {
                    transformer->prepare(thumbnail);
                }
            }
            // Queued to the shared client's thread, where the record is looked up again, because
            // it may have gone while the worker decoded.
            QMetaObject::invokeMethod(
                &PlatformClient::shared(),
                [picture, thumbnail, record = std::move(record), version,
                 completion = std::move(completion)] {
                    if (picture.isNull()) {
                        LOG_ERROR("Image download failed: the picture could not be read");
                        completion(false, QStringLiteral("Data is nil!"));
                        return;
                    }
                    ManagedObject* target = record.get();
                    if (target == nullptr) {
                        LOG_INFO("A downloaded picture was dropped: its record is no longer "
                                 "stored");
                        completion(false, QStringLiteral("The record is no longer stored"));
                        return;
                    }
                    target->context()->processPendingChanges(); // edits made meanwhile count first
                    // A deletion noted just now (a cascade) leaves nothing to write into.
                    if (target->isDeleted()) {
                        completion(false, QStringLiteral("The record is no longer stored"));
                        return;
                    }
                    const bool replaced = storeVersion(target, version, picture);
                    // The thumbnail is returned only when the picture replaced the record's. A
                    // Full picture blocked by a local one, or any other version, completes with
                    // true and a null value.
                    completion(true, replaced ? QVariant(thumbnail) : QVariant());
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace cutivo
