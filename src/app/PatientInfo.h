#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace cutivo {

// A patient found by the platform search: a plain record, never stored as it is.
struct PatientInfo {
    QString firstName;
    QString lastName;
    QString healthNo;
    QString email;
    qint64 ssid = -1;
    QString uuid;
    QDateTime birthDate; // invalid when the result has none
    qint64 gender = -1;  // 1 male, otherwise female
    qint64 permission = -1;
    // The result's values keyed by Patient attribute names where the wire mapping knows them.
    QVariantMap rawJSON;

    // Every map of the search answer's list; an answer that is no list gives none.
    static QList<PatientInfo> listFromSearchResponse(const QVariant& content);
    // One element, read with the snake-case keys or, when `camelCaseKeys`, the camel-case set.
    static PatientInfo fromSearchResult(const QVariantMap& element, bool camelCaseKeys);
    static QVariantMap rawJsonFromSearchResult(const QVariantMap& element);

    QString name() const;
    QString title() const;
};

} // namespace cutivo
