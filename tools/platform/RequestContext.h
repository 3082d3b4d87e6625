#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

namespace httplib {
struct Request;
struct MultipartFormData;
} // namespace httplib

namespace cutivo::platform {

class WireSchema;

// One API request as the endpoints see it: the signed-in doctor and the call's values, read
// from the JSON body or the multipart text fields first, then from the query string.
class RequestContext {
public:
    RequestContext(const httplib::Request& request, qint64 doctorSsid);

    qint64 doctorSsid() const { return doctorSsid_; }
    const httplib::Request& request() const { return request_; }
    // The JSON body object, or the multipart text fields typed by their keys.
    const QJsonObject& body() const { return body_; }
    // Why the body could not be read (not JSON, or not an object); empty when it could.
    const QString& bodyError() const { return bodyError_; }
    // Types a multipart form's text fields as the schema says, then checks the body against
    // it; none when it conforms, else the fault.
    std::optional<QString> conform(const WireSchema& schema);

    bool has(const QString& key) const;
    QJsonValue value(const QString& key) const;
    QString text(const QString& key) const;
    // A number or numeric text; fallback when absent or not a number.
    qint64 id(const QString& key, qint64 fallback = -1) const;
    // "last_date" in milliseconds since 1970: 0 when absent, none when unreadable.
    std::optional<qint64> lastDate() const;
    // A multipart file part by its name, null when absent.
    const httplib::MultipartFormData* file(const char* name) const;

    // A cookie of the request's "Cookie" header.
    static QString cookie(const httplib::Request& request, const QString& name);

private:
    void readBody();

    const httplib::Request& request_;
    qint64 doctorSsid_;
    QJsonObject body_;
    QString bodyError_;
};

} // namespace cutivo::platform
