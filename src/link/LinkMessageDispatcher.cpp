#include "link/LinkMessageDispatcher.h"

#include <QCoreApplication>
#include <QDateTime>

#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "link/LinkObjectImporter.h"
#include "link/LinkPatientRequests.h"
#include "link/MacAppSync.h"
#include "link/ServerSocketUtil.h"
#include "link/SocketUtilHelper.h"
#include "link/StreamImageDelegate.h"
#include "log/Log.h"

namespace cutivo {
namespace {

const QString kType = QStringLiteral("socketDataType");
const QString kStream = QStringLiteral("stream");

void post(const char* name, const QVariantMap& userInfo) {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), userInfo);
}

} // namespace

void LinkMessageDispatcher::handle(bool success, const QVariant& decoded) {
    if (!success || decoded.typeId() != QMetaType::QVariantMap) {
        LOG_ERROR("{}\t{}", "handle",
                  success ? "The message is not a dictionary" : "The message could not be decoded");
        return;
    }
    const QVariantMap message = SocketUtilHelper::withoutNulls(decoded.toMap());
    const QString type = message.value(kType).toString();
    if (type != kStream) {
        LOG_INFO("{} I am receiving socket data as: {} at {}", "handle", "Server",
                 QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
        LOG_INFO(
            "{} {}", "handle",
            SocketUtilHelper::summaryForLog(message).toStdString());
    }
    answerPreGateQueries(type, message);
    if (!passesVersionGate(type, message) || !passesDoctorGate(type, message)) {
        return;
    }
    dispatch(type, message);
}

void LinkMessageDispatcher::answerPreGateQueries(const QString& type, const QVariantMap& message) {
    const QString data = message.value(QStringLiteral("data")).toString();
    if (type == QLatin1String("query") && data == QLatin1String("deviceName")) {
        server_.writeDictionary(
            SocketUtilHelper::deviceNameDictionary(ServerSocketUtil::session().doctorEmail));
    } else if (type == QLatin1String("query") && data == QLatin1String("devicePlatform")) {
        server_.writeDictionary(SocketUtilHelper::devicePlatformDictionary());
    } else if (type == QLatin1String("deviceName")) {
        post(notification::kDeviceName, message);
    }
}

bool LinkMessageDispatcher::passesVersionGate(const QString& type, const QVariantMap& message) {
    if (type == kStream) {
        return true;
    }
    bool numeric = false;
    const qint64 version = message.value(QStringLiteral("app_version")).toLongLong(&numeric);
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
    if (!numeric || phoneSsid != session.doctorSsid) {
        LOG_INFO("{}\tThe doctors on the phone and Mac do not match. Phone: {} - Mac: {}",
                 "passesDoctorGate", phoneSsid, session.doctorSsid);
        return false;
    }
    return true;
}

void LinkMessageDispatcher::dispatch(const QString& type, const QVariantMap& message) {
    const QVariantMap data = message.value(QStringLiteral("data")).toMap();
    if (type == QLatin1String("query")) {
        if (message.value(QStringLiteral("data")).toString() == QLatin1String("searchPatient")) {
            LinkPatientRequests::searchPatient(server_, ServerSocketUtil::session(),
                                               message.value(QStringLiteral("keyword")).toString());
        }
    } else if (type == QLatin1String("object")) {
        importObject(message);
    } else if (type == QLatin1String("response")) {
        MacAppSync::handleResponse(message);
    } else if (type == QLatin1String("getAllObject")) {
        LinkPatientRequests::getAllObject(server_, ServerSocketUtil::session(), data);
    } else if (type == QLatin1String("showObject")) {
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

void LinkMessageDispatcher::importObject(const QVariantMap& message) {
    LinkObjectImporter importer(ServerSocketUtil::session());
    server_.writeDictionary(importer.importObject(message));
}

void LinkMessageDispatcher::forwardStream(const QString& type, const QVariantMap& message) {
    StreamImageDelegate* delegate = server_.streamImageDelegate();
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
