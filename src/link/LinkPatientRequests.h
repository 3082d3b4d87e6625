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
    // Answers with "searchResultsPatient": the doctor's patients matching the keyword.
    static void searchPatient(ServerSocketUtil& server, const LinkSession& session,
                              const QString& keyword);
    // Every word of the keyword is contained, ignoring case, in the first name, last name,
    // e-mail or health number.
    static QList<Patient*> patientsMatching(const LinkSession& session, const QString& keyword);

    // Marks the patient's moles, checkups, images and diagnoses for sending and starts the
    // phone sync.
    static void getAllObject(ServerSocketUtil& server, const LinkSession& session,
                             const QVariantMap& data);
};

} // namespace cutivo
