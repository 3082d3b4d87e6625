/*
 * Filters clinical patients locally on each text change, then for long enough texts asks the
 * platform and appends its records that are not already listed. The platform callback is guarded
 * by a QPointer and re-posted to the object's thread before it touches the results. An answer for
 * an outdated text is dropped and the current text is searched again.
 */
#include "ui/PatientSearch.h"

#include <QPointer>

#include "log/Log.h"
#include "model/entities/Patient.h"
#include "sync/ServerRequest.h"

namespace cutivo {

PatientSearch::PlatformSearch PatientSearch::serverSearch() {
    // Both flags are false: the keyword is not treated as a health ID and the match is not exact.
    return [](const QString& keyword, Completion completion) {
        ServerRequest::searchForPatientWithKeyword(keyword, false, false, std::move(completion));
    };
}

PatientSearch::PatientSearch(PlatformSearch platform, QObject* parent)
    : QObject(parent)
    , platform_(std::move(platform)) {}

QStringList PatientSearch::wordsOf(const QString& text) {
    // Surrounding and repeated spaces yield no empty words: "  ann  lee " gives "ann" and "lee".
    return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool PatientSearch::matches(const QStringList& fields, const QStringList& words) {
    // An empty word list passes all_of, so whitespace-only text matches every patient.
    return std::all_of(words.cbegin(), words.cend(), [&fields](const QString& word) {
        return std::any_of(fields.cbegin(), fields.cend(), [&word](const QString& field) {
            return field.contains(word, Qt::CaseInsensitive);
        });
    });
}

bool PatientSearch::matches(const Patient& patient, const QStringList& words) {
    return matches({patient.firstName(), patient.lastName(), patient.email(), patient.healthNo()},
                   words);
}

void PatientSearch::textChanged(const QString& text, const QList<Patient*>& clinicalPatients) {
    text_ = text;
    results_.clear();
    // Empty text clears the results and skips the platform entirely.
    if (text.isEmpty()) {
        emit resultsChanged();
        return;
    }
    const QStringList words = wordsOf(text);
    for (Patient* patient : clinicalPatients) {
        if (matches(*patient, words)) {
            results_.append(PatientListEntry(patient));
        }
    }
    emit resultsChanged();
    // The platform is asked only after the local results have been emitted.
    searchPlatform(text);
}

void PatientSearch::searchPlatform(const QString& text) {
    // A one-character text gets only local results.
    if (text.length() < kPlatformMinimumLength) {
        return;
    }
    if (!platform_) {
        LOG_INFO("Platform patient search left out: no platform in this build");
        return;
    }
    // The completion may outlive this object; the QPointer turns a late answer into a no-op.
    QPointer<PatientSearch> self(this);
    platform_(text, [self, text](bool success, const QVariant& content) {
        if (self == nullptr) {
            return;
        }
        // With this object as context, AutoConnection runs directly on its own thread and is
        // queued from any other thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, text, success, content] {
                if (self != nullptr) {
                    self->platformAnswered(text, success, content);
                }
            },
            Qt::AutoConnection);
    });
}

void PatientSearch::platformAnswered(const QString& searched, bool success,
                                     const QVariant& content) {
    if (!success) {
        LOG_INFO("Platform patient search failed");
        return;
    }
    // The answer is stale, so it is discarded; a shorter current text does not reach the platform.
    if (searched != text_) {
        searchPlatform(text_);
        return;
    }
    bool added = false;
    for (const PatientInfo& result : PatientInfo::listFromSearchResponse(content)) {
        // Skips records whose platform id is already among the results.
        if (!isListed(result.ssid)) {
            results_.append(PatientListEntry(result));
            added = true;
        }
    }
    // Listeners are notified only when the answer added at least one record.
    if (added) {
        emit resultsChanged();
    }
}

// Only a platform id identifies a record across the store and the platform.
bool PatientSearch::isListed(qint64 ssid) const {
    // An id below 1 never counts as listed, so such results are always appended.
    return ssid >= 1 &&
           std::any_of(results_.cbegin(), results_.cend(),
                       [ssid](const PatientListEntry& entry) { return entry.ssid() == ssid; });
}

} // namespace cutivo
