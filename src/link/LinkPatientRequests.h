#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include "link/LinkSession.h"

namespace cutivo {

class Patient;
class ServerSocketUtil;

// The peer's requests about patients: a search by keyword and a whole patient's records.
class LinkPatientRequests {
public:
    static constexpr qsizetype kMinKeywordLength = 2;
    static constexpr qsizetype kMinHealthNoKeywordLength = 4;

    // The "searchResultsPatient" answer: the doctor's patients matching the keyword, each as
    // its attributes without the password, and without the health number unless the keyword
    // was (part of) that health number.
    static QVariantMap searchResults(const LinkSession& session, const QString& keyword);
    // Every word of the keyword is contained, ignoring case, in the first name, last name,
    // e-mail or health number. A keyword shorter than two characters matches nobody.
    static QList<Patient*> patientsMatching(const LinkSession& session, const QString& keyword);

    // Marks the patient's moles, checkups, images and diagnoses for sending and starts the
    // phone sync.
    static void getAllObject(ServerSocketUtil& server, const LinkSession& session,
                             const QVariantMap& data);
};

} // namespace cutivo
