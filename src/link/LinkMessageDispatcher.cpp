/*
 * Takes each decoded message of a phone connection through checks and into an ordered
 * per-connection queue. Device name and platform queries are answered before the allow check;
 * other messages must come from an allowed phone and pass the version and doctor checks. Record
 * messages with pictures have them decoded on the thread pool, and drain lets messages leave only
 * from the front once ready. Records go into a batch that LinkObjectImporter stores at once, while
 * any other message first flushes that batch and is then dispatched. The shared alive_ flag keeps
 * worker and timer callbacks from using a destroyed dispatcher.
 */
#include "link/LinkMessageDispatcher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/LinkLogText.h"
#include "link/LinkObjectImporter.h"
#include "link/LinkPatientRequests.h"
#include "link/MacAppSync.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketUtilHelper.h"
#include "link/StreamImageDelegate.h"
#include "log/Log.h"
#include "model/store/ManagedObjectContext.h"
#include "model/transform/ImageToDataTransformer.h"

namespace cutivo {
namespace {

const QString kType = QStringLiteral("socketDataType");
const QString kStream = QStringLiteral("stream");

void post(const char* name, const QVariantMap& userInfo) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), userInfo);
}

// The bytes of the pictures a record message carries, or nothing when it carries none.
std::optional<qint64> pictureBytesOf(const QVariantMap& message) {
    // total stays empty unless some value in data or imageData is a byte array; 100 bytes in data
    // and 50 in imageData give 150, and an empty byte array gives 0, not nothing.
    std::optional<qint64> total;
    for (const QString& key : {QStringLiteral("data"), QStringLiteral("imageData")}) {
        const QVariantMap values = message.value(key).toMap();
        for (const QVariant& value : values) {
            if (value.typeId() == QMetaType::QByteArray) {
                total = total.value_or(0) + value.toByteArray().size();
            }
        }
    }
    return total;
}

} // namespace

LinkMessageDispatcher::LinkMessageDispatcher(ServerSocketUtil& server)
    : server_(server) {}

// Callbacks of workers and timers hold their own copy of this flag and return at once when they
// see false.
LinkMessageDispatcher::~LinkMessageDispatcher() {
    *alive_ = false;
}

void LinkMessageDispatcher::handle(ConnectionId connection, bool success, const QVariant& decoded) {
    if (!success || decoded.typeId() != QMetaType::QVariantMap) {
        LOG_ERROR("{}\t{}", "handle",
                  success ? "The message is not a dictionary" : "The message could not be decoded");
        return;
    }
    // Every later step works on the map returned by withoutNulls, not on the decoded one.
    const QVariantMap message = SocketUtilHelper::withoutNulls(decoded.toMap());
    const QString type = message.value(kType).toString();
    // Stream messages are not logged; every other kind gets a timestamp line and a summary.
    if (type != kStream) {
        LOG_INFO("{} I am receiving socket data as: {} at {}", "handle", "Server",
                 QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
        LOG_INFO("{} {}", "handle", LinkLogText::summary(message).toStdString());
    }
    // Runs before the allow check, so a phone not yet allowed still gets answers to its name and
    // platform queries and can announce its own name.
    answerPreGateQueries(connection, type, message);
    if (!server_.isAllowed(connection)) {
        // Queries and device names are dropped without a log line.
        if (type != QLatin1String("query") && type != QLatin1String("deviceName")) {
            LOG_INFO("Message {} from phone {} dropped: the doctor has not allowed the phone",
                     LinkLogText::kindOf(message).toStdString(), connection);
        }
        return;
    }
    // The version check runs first; a stream message skips it but still needs a matching doctor.
    if (!passesVersionGate(type, message) || !passesDoctorGate(type, message)) {
        return;
    }
    enqueue(connection, type, message);
}

// A connection with no queue can always read more; otherwise both the count and the picture bytes
// waiting must be under their caps.
bool LinkMessageDispatcher::readyForMore(ConnectionId connection) const {
    const auto found = queues_.constFind(connection);
    return found == queues_.cend() || (found->waiting.size() < size_t(kMaxQueued) &&
                                       found->pictureBytes < kMaxQueuedPictureBytes);
}

void LinkMessageDispatcher::forget(ConnectionId connection) {
    queues_.remove(connection);
    // Records of a phone that is gone were not answered; it sends them again.
    batch_.removeIf([connection](const auto& entry) { return entry.first == connection; });
    // The removed entries' pixels were counted, so the total is summed again from what is left.
    batchPixels_ = 0;
    for (const auto& entry : std::as_const(batch_)) {
        for (const QImage& picture : entry.second.pictures.decoded) {
            batchPixels_ += qint64(picture.width()) * picture.height();
        }
    }
}

void LinkMessageDispatcher::enqueue(ConnectionId connection, const QString& type,
                                    const QVariantMap& message) {
    // Every message enters the queue, so a query waits behind earlier records whose pictures are
    // still decoding.
    auto waiting = std::make_shared<Waiting>();
    waiting->type = type;
    waiting->message = message;
    const std::optional<qint64> pictureBytes =
        type == QLatin1String("object") ? pictureBytesOf(message) : std::nullopt;
    Queue& queue = queues_[connection];
    queue.waiting.push_back(waiting);
    // Messages other than records, and records with no byte arrays, are ready at once.
    if (!pictureBytes) {
        waiting->ready = true;
        drain(connection);
        return;
    }
    waiting->pictureBytes = *pictureBytes;
    // These bytes count against kMaxQueuedPictureBytes until drain takes the message off the
    // queue.
    queue.pictureBytes += *pictureBytes;
    // Pictures are decoded, and made ready for the store, on a worker thread; the result comes
    // back through the event loop.
    ManagedObjectContext* context = ServerSocketUtil::session().context;
    // With no store context the transformer is null, and decodePictures gets null.
    const auto transformer = context != nullptr
                                 ? std::dynamic_pointer_cast<const ImageToDataTransformer>(
                                       context->transformer(AttributeType::Picture))
                                 : nullptr;
    // waiting is shared so it outlives its queue; the result is queued to the application object
    // and so handled on the main thread, where alive is checked before this is used.
    QThreadPool::globalInstance()->start([waiting, alive = alive_, this, connection, transformer] {
        waiting->pictures = LinkObjectImporter::decodePictures(waiting->message, transformer.get());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting, alive, this, connection] {
                if (!*alive) {
                    return;
                }
                waiting->ready = true;
                drain(connection);
            },
            Qt::QueuedConnection);
    });
}

// For example, with [record A decoding, query B ready], nothing leaves until A is ready; then A
// joins the batch and B flushes it, so A is stored and answered before B is dispatched.
void LinkMessageDispatcher::drain(ConnectionId connection) {
    auto found = queues_.find(connection);
    while (found != queues_.end() && !found->waiting.empty() && found->waiting.front()->ready) {
        const std::shared_ptr<Waiting> next = found->waiting.front();
        found->waiting.pop_front();
        found->pictureBytes -= next->pictureBytes;
        if (next->type == QLatin1String("object")) {
            addToBatch(connection, *next);
        } else {
            // Whatever else the phone asked comes after the records it sent before.
            flushBatch();
            dispatch(connection, *next);
        }
        found = queues_.find(connection); // the handler may have dropped the connection
    }
    // An empty queue is erased, so readyForMore sees no queue and allows reading.
    if (found != queues_.end() && found->waiting.empty()) {
        queues_.erase(found);
    }
    if (!batch_.isEmpty() && !flushScheduled_) {
        // The batch grows while the main thread is busy and is stored once the events waiting
        // now (more decoded records, say) have been handled.
        flushScheduled_ = true;
        // flushScheduled_ keeps at most one pending flush and is cleared before the flush runs.
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = alive_] {
            if (*alive) {
                flushScheduled_ = false;
                flushBatch();
            }
        });
    }
    // Reading resumes at the end of every drain, whether or not anything left the queue.
    server_.resumeReading(connection);
}

// Pictures are moved into the batch; reaching either kMaxBatch records or kMaxBatchPixels pixels
// stores the batch at once.
void LinkMessageDispatcher::addToBatch(ConnectionId connection, Waiting& waiting) {
    for (const QImage& picture : std::as_const(waiting.pictures.decoded)) {
        batchPixels_ += qint64(picture.width()) * picture.height();
    }
    batch_.append({connection, {waiting.message, std::move(waiting.pictures)}});
    if (batch_.size() >= kMaxBatch || batchPixels_ >= kMaxBatchPixels) {
        flushBatch();
    }
}

void LinkMessageDispatcher::flushBatch() {
    if (batch_.isEmpty()) {
        return;
    }
    // batch_ is emptied before importing, so a flush during the import finds nothing to store.
    const auto batch = std::exchange(batch_, {});
    batchPixels_ = 0;
    QList<LinkObjectImporter::Incoming> records;
    records.reserve(batch.size());
    for (const auto& entry : batch) {
        records.append(entry.second);
    }
    LinkObjectImporter importer(ServerSocketUtil::session());
    const QList<QVariantMap> responses = importer.importBatch(records);
    // responses[i] is read for each record, so importBatch must return one response per record, in
    // the same order.
    for (qsizetype i = 0; i < batch.size(); ++i) {
        server_.reply(batch[i].first, responses[i]);
    }
}

void LinkMessageDispatcher::answerPreGateQueries(ConnectionId connection, const QString& type,
                                                 const QVariantMap& message) {
    const QString data = message.value(QStringLiteral("data")).toString();
    const bool allowed = server_.isAllowed(connection);
    if (type == QLatin1String("query") && data == QLatin1String("deviceName")) {
        // Who is logged in is told only to a phone the doctor allowed.
        server_.reply(connection,
                      SocketUtilHelper::deviceNameDictionary(
                          allowed ? ServerSocketUtil::session().doctorEmail : QString()),
                      true);
    } else if (type == QLatin1String("query") && data == QLatin1String("devicePlatform")) {
        server_.reply(connection, SocketUtilHelper::devicePlatformDictionary(), true);
    } else if (type == QLatin1String("deviceName")) {
        server_.deviceNamed(connection, data);
        // isAllowed is asked again after deviceNamed rather than reusing allowed, so the
        // notification follows the state after the name is recorded.
        if (server_.isAllowed(connection)) {
            post(notification::kDeviceName, message);
        }
    }
}

bool LinkMessageDispatcher::passesVersionGate(const QString& type, const QVariantMap& message) {
    if (type == kStream) {
        return true;
    }
    bool numeric = false;
    const qint64 version = message.value(QStringLiteral("app_version")).toLongLong(&numeric);
    // The version must parse as an integer and be strictly above kOldestIncompatibleVersion; a
    // missing or non-numeric app_version fails and posts an update prompt to the status.
    if (numeric && version > kOldestIncompatibleVersion) {
        return true;
    }
    LOG_INFO("Version not compatible");
    post(notification::kDeviceStatusOverride,
         {{QStringLiteral("override"),
           QCoreApplication::translate("Link", "Please update your iPhone version of the app")}});
    return false;
}

bool LinkMessageDispatcher::passesDoctorGate(const QString& type, const QVariantMap& message) {
    // tvlogin passes even with no doctor logged in.
    if (type == QLatin1String("tvlogin")) {
        return true;
    }
    const LinkSession& session = ServerSocketUtil::session();
    if (!session.isActive()) {
        LOG_WARNING("{}\tNo doctor is logged in; message dropped", "passesDoctorGate");
        return false;
    }
    const QVariant phoneDoctor = message.value(QStringLiteral("doctor_ssid"));
    if (!phoneDoctor.isValid()) {
        LOG_WARNING("{}\tThe message names no doctor; dropped", "passesDoctorGate");
        return false;
    }
    bool numeric = false;
    const qint64 phoneSsid = phoneDoctor.toLongLong(&numeric);
    // A doctor_ssid that is not a whole number fails like a different doctor.
    if (!numeric || phoneSsid != session.doctorSsid) {
        LOG_INFO("{}\tThe doctors on the phone and Mac do not match. Phone: {} - Mac: {}",
                 "passesDoctorGate", phoneSsid, session.doctorSsid);
        return false;
    }
    return true;
}

void LinkMessageDispatcher::dispatch(ConnectionId connection, const Waiting& waiting) {
    const QString& type = waiting.type;
    const QVariantMap& message = waiting.message;
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    // Only searchPatient is answered here; device name and platform queries were answered in
    // answerPreGateQueries.
    if (type == QLatin1String("query")) {
        if (message.value(QStringLiteral("data")).toString() == QLatin1String("searchPatient")) {
            server_.reply(connection, LinkPatientRequests::searchResults(
                                          ServerSocketUtil::session(),
                                          message.value(QStringLiteral("keyword")).toString()));
        }
    } else if (type == QLatin1String("response")) {
        MacAppSync::handleResponse(message);
    } else if (type == QLatin1String("getAllObject")) {
        LinkPatientRequests::getAllObject(server_, ServerSocketUtil::session(), data);
    } else if (type == QLatin1String("showObject")) {
        // showObject posts only its data map, while the navigation kinds below post the whole
        // message; unknown kinds do nothing.
        post(notification::kHandleNotification, data);
    } else if (type == QLatin1String("fbiNavigation") ||
               type == QLatin1String("imageCompareNavigation") ||
               type == QLatin1String("showQuickSnap")) {
        post(notification::kHandleNotification, message);
    } else if (type == QLatin1String("searchResultsPatient")) {
        post(notification::kHandleOfflinePatientResults, message);
    } else if (type == QLatin1String("tvlogin")) {
        post(notification::kHandleTVLogin, message);
    } else if (type == QLatin1String("tvloginresponse")) {
        post(notification::kHandleTVLoginResponse, message);
    } else if (type == kStream || type == QLatin1String("streamStop")) {
        forwardStream(type, message);
    }
}

void LinkMessageDispatcher::forwardStream(const QString& type, const QVariantMap& message) {
    StreamImageDelegate* delegate = server_.streamImageDelegate();
    // Without a delegate, stream frames and stops are dropped.
    if (delegate == nullptr) {
        return;
    }
    if (type == kStream) {
        delegate->streamImageReceived(message.value(QStringLiteral("image")).toByteArray());
    } else {
        delegate->streamStopped();
    }
}

} // namespace cutivo
