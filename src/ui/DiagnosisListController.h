#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace cutivo {

class Checkup;
class Diagnosis;

// The texts of one entry of a mole's diagnosis list.
struct DiagnosisListEntry {
    QString title;
    QString subtitle;
    QString content;
    QString date;
    // The platform's case report; empty when the diagnosis has none.
    QUrl reportUrl;
    bool showsReport() const { return !reportUrl.isEmpty(); }
};

// The decisions of the diagnosis list, free of widgets: which diagnoses are listed and in which
// order, each entry's sentences seen from the logged-in doctor, the report address and the
// heights.
class DiagnosisListController {
public:
    static constexpr int kBaseListHeight = 400;
    static constexpr int kMinEntryHeight = 150;
    static constexpr int kEntryPadding = 25;

    // The made diagnoses of the checkups (dated, not pending), newest first.
    static QList<Diagnosis*> diagnosesOf(const QList<Checkup*>& checkups);
    // `currentDoctorSsid` is the logged-in doctor's platform id; `platformBase` the platform's
    // base address, ending with "/".
    static DiagnosisListEntry entryFor(const Diagnosis& diagnosis, qint64 currentDoctorSsid,
                                       const QUrl& platformBase);
    // "<base>archive/v1/report/pdf/<hash>"; empty for an empty hash or one that is not plain
    // letters, digits, "-" and "_".
    static QUrl reportUrl(const QUrl& platformBase, const QString& reportHash);
    // An entry's height from the height of one text line and of its notes.
    static int entryHeight(int lineHeight, int notesHeight);
    // The panel's height from the line height and each entry's notes height.
    static int listHeight(int lineHeight, const QList<int>& notesHeights);
};

} // namespace cutivo
