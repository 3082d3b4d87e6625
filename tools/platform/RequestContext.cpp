/*
 * Builds one request's view of its values. The constructor parses the body once into body_, from
 * either the multipart text parts or a JSON object, and records why a JSON body was rejected.
 * Lookups try that body first, then the query or form parameters, and text, id and lastDate
 * convert the raw value. conform may retype a multipart body before checking it.
 */
#include "RequestContext.h"

#include <QJsonDocument>
#include <httplib.h>

#include "WireRecord.h"
#include "WireSchema.h"

namespace cutivo::platform {

RequestContext::RequestContext(const httplib::Request& request, qint64 doctorSsid)
    : request_(request)
    , doctorSsid_(doctorSsid) {
    readBody();
}

void RequestContext::readBody() {
    // Only parts without a filename become fields, while file parts are left for file(); each
    // value is typed by its key, so "patient_id"="12" becomes the number 12.
    if (request_.is_multipart_form_data()) {
        for (const auto& [name, part] : request_.files) {
            if (part.filename.empty()) {
                const QString key = QString::fromStdString(name);
                body_.insert(key,
                             WireRecord::typedField(key, QString::fromStdString(part.content)));
            }
        }
        return;
    }
    const std::string contentType = request_.get_header_value("Content-Type");
    const bool form = contentType.rfind("application/x-www-form-urlencoded", 0) == 0;
    // An empty body or a URL-encoded form leaves both body_ and bodyError_ empty, so such values
    // are read only through the parameters.
    if (request_.body.empty() || form) {
        return; // form fields are among the request's parameters
    }
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(request_.body), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        bodyError_ = QStringLiteral("The request body is not valid JSON: %1 at offset %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
    } else if (!document.isObject()) {
        bodyError_ = QStringLiteral("The request body must be a JSON object");
    } else {
        body_ = document.object();
    }
}

std::optional<QString> RequestContext::conform(const WireSchema& schema) {
    if (request_.is_multipart_form_data()) {
        // Multipart fields arrive as text, so they are retyped by the schema before the check.
        body_ = schema.typed(body_);
    }
    return schema.check(body_);
}

bool RequestContext::has(const QString& key) const {
    return body_.contains(key) || request_.has_param(key.toStdString().c_str());
}

QJsonValue RequestContext::value(const QString& key) const {
    if (body_.contains(key)) {
        return body_.value(key);
    }
    const std::string name = key.toStdString();
    if (request_.has_param(name.c_str())) {
        return QString::fromStdString(request_.get_param_value(name.c_str()));
    }
    return QJsonValue::Undefined;
}

QString RequestContext::text(const QString& key) const {
    const QJsonValue v = value(key);
    // 17 significant digits with 'g' print 12 as "12", with no decimals.
    if (v.isDouble()) {
        return QString::number(v.toDouble(), 'g', 17);
    }
    return v.toString();
}

qint64 RequestContext::id(const QString& key, qint64 fallback) const {
    const QJsonValue v = value(key);
    if (v.isDouble()) {
        // A fractional value is truncated toward zero: 7.9 gives 7.
        return qint64(v.toDouble());
    }
    bool ok = false;
    // Text such as " 42 " is trimmed and parsed; non-numeric text, and an absent key (whose string
    // is empty), give fallback.
    const qint64 number = v.toString().trimmed().toLongLong(&ok);
    return ok ? number : fallback;
}

std::optional<qint64> RequestContext::lastDate() const {
    const QString date = text("last_date");
    if (date.isEmpty()) {
        return 0;
    }
    return WireRecord::parseQueryDate(date);
}

const httplib::MultipartFormData* RequestContext::file(const char* name) const {
    const auto it = request_.files.find(name);
    if (it == request_.files.end() || it->second.filename.empty()) {
        return nullptr;
    }
    return &it->second;
}

QString RequestContext::cookie(const httplib::Request& request, const QString& name) {
    const QString header = QString::fromStdString(request.get_header_value("Cookie"));
    for (const QString& pair : header.split(';')) {
        const qsizetype equals = pair.indexOf('=');
        // equals > 0 skips pairs with no name, and the first pair whose trimmed name matches wins:
        // "a=1; sessionid=x" gives "x" for "sessionid".
        if (equals > 0 && pair.left(equals).trimmed() == name) {
            return pair.mid(equals + 1).trimmed();
        }
    }
    return {};
}

} // namespace cutivo::platform
