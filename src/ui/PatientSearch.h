#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

#include "ui/PatientListEntry.h"

namespace cutivo {

class Patient;

// The rules of the patient search: every word of the text must occur, ignoring case, in one of
// a clinical patient's first name, last name, e-mail or health number; texts of two characters
// or more also go to the platform, whose answer is added only while the text is still the one
// searched (otherwise the current text is searched again), without results already listed.
class PatientSearch : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(bool success, const QVariant& content)>;
    using PlatformSearch = std::function<void(const QString& keyword, Completion)>;
    static constexpr int kPlatformMinimumLength = 2;

    // `ServerRequest::searchForPatientWithKeyword` (keyword, health-ID field off, not exact).
    static PlatformSearch serverSearch();

    explicit PatientSearch(PlatformSearch platform = serverSearch(), QObject* parent = nullptr);

    void setPlatformSearch(PlatformSearch platform) { platform_ = std::move(platform); }

    // Called on every change of the search field's text.
    void textChanged(const QString& text, const QList<Patient*>& clinicalPatients);

    bool searchMode() const { return !text_.isEmpty(); }
    const QString& text() const { return text_; }
    const QList<PatientListEntry>& results() const { return results_; }

    static QStringList wordsOf(const QString& text);
    static bool matches(const QStringList& fields, const QStringList& words);
    static bool matches(const Patient& patient, const QStringList& words);

signals:
    // The results changed (local filtering or a platform answer added records).
    void resultsChanged();

private:
    void searchPlatform(const QString& text);
    void platformAnswered(const QString& searched, bool success, const QVariant& content);
    bool isListed(qint64 ssid) const;

    PlatformSearch platform_;
    QString text_;
    QList<PatientListEntry> results_;
};

} // namespace cutivo
