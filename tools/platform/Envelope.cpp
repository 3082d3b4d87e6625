/*
 * Builds the JSON envelope that every API answer is wrapped in, writes it into an HTTP response as
 * compact JSON, and can deflate it afterwards. write must run before compressFor, because
 * compression acts on the body and Content-Type that write sets.
 */
#include "Envelope.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <httplib.h>

namespace cutivo::platform {

namespace {
// Answers shorter than this are not worth compressing.
constexpr std::size_t kMinCompressedBytes = 512;
// The JSON type with its parameter: the HTTP library compresses only the bare type.
constexpr const char* kJsonType = "application/json; charset=utf-8";

// success and failure both go through here, so the field names and nesting are identical for both
// results.
QJsonObject envelope(const QString& result, const QString& message, bool showMessage, qint64 ssid,
                     const QJsonValue& object) {
    return QJsonObject{{"response", QJsonObject{{"result", result},
                                                {"message", message},
                                                {"show_message", showMessage},
                                                {"ssid", ssid}}},
                       {"object", object}};
}
} // namespace

QJsonObject Envelope::success(const QJsonValue& object, qint64 ssid, const QString& message) {
    return envelope(QStringLiteral("success"), message, false, ssid, object);
}

QJsonObject Envelope::failure(const QString& message, bool showMessage, const QJsonValue& object) {
    // Failures always carry ssid -1.
    return envelope(QStringLiteral("failure"), message, showMessage, -1, object);
}

QJsonObject Envelope::loginFirst() {
    return failure(QStringLiteral("please login first"));
}

QJsonObject Envelope::csrfRejected() {
    return failure(QStringLiteral("CSRF verification failed"), false,
                   QJsonObject{{"error", "csrf"}});
}

void Envelope::write(httplib::Response& response, const QJsonObject& envelope, int status) {
    response.status = status;
    // This exact type string is also the marker compressFor checks, so a body set with any other
    // Content-Type is never compressed.
    response.set_content(QJsonDocument(envelope).toJson(QJsonDocument::Compact).toStdString(),
                         kJsonType);
}

bool Envelope::acceptsDeflate(const std::string& acceptEncoding) {
    const QStringList codings =
        QString::fromStdString(acceptEncoding).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& coding : codings) {
        const QStringList parts = coding.split(QLatin1Char(';'));
        // Only the literal coding "deflate" counts, so "*" or "gzip" alone gives false. The first
        // deflate entry decides: "gzip, deflate;q=0" gives false, and "deflate;q=0.5" gives true.
        if (parts.first().trimmed().compare(QLatin1String("deflate"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString parameter = parts.at(i).trimmed();
            if (parameter.startsWith(QLatin1String("q="), Qt::CaseInsensitive) &&
                parameter.mid(2).toDouble() <= 0.0) {
                return false;
            }
        }
        return true;
    }
    return false;
}

void Envelope::compressFor(const httplib::Request& request, httplib::Response& response) {
    // Each condition leaves the body untouched; checking Content-Encoding keeps an already encoded
    // body from being encoded twice.
    if (response.body.size() < kMinCompressedBytes || response.has_header("Content-Encoding") ||
        response.get_header_value("Content-Type") != kJsonType ||
        !acceptsDeflate(request.get_header_value("Accept-Encoding"))) {
        return;
    }
    // HTTP's "deflate" is the zlib format: qCompress's output after its 4-byte length.
    const QByteArray zlib = qCompress(reinterpret_cast<const uchar*>(response.body.data()),
                                      static_cast<qsizetype>(response.body.size()), 1);
    // Output of four bytes or fewer holds no zlib stream after the length prefix, so the body
    // stays as it is.
    if (zlib.size() <= 4) {
        return;
    }
    response.body.assign(zlib.constData() + 4, static_cast<std::size_t>(zlib.size() - 4));
    response.set_header("Content-Encoding", "deflate");
    // Vary tells caches that the body depends on the request's Accept-Encoding.
    response.set_header("Vary", "Accept-Encoding");
}

} // namespace cutivo::platform
