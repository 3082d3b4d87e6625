#pragma once

#include <QList>
#include <QString>
#include <vector>

namespace cutivo {

class Diagnosis;

// The diagnosis types (stored in `Diagnosis.statusId`), their icons and how each visit type
// offers them. Built once on first use and shared read-only.
class DiagnosisTypeVocabulary {
public:
    enum Type {
        FollowUp = 0,
        LowImageQuality = 1,
        PhysicalExam = 2,
        NoConcernToday = 3,
        Referral = 4,
        BiopsyExcision = 5,
        Other = 6
    };

    // How a visit type offers a type in the editor.
    enum class Control {
        NotOffered,
        Button,             // a plain type button
        IntervalDropDown,   // the follow-up control: the type is recorded through the interval
        DoctorDropDown,     // a type button with a referral-doctor chooser
        BiopsyTypeDropDown, // a type button with a biopsy-type chooser
    };

    struct Entry {
        int id;
        QString text; // English; the key of the localisation lookup
        QString iconName;
        Control teleConsult;
        Control clinical;
    };

    static constexpr const char* kPendingIcon = "icon-submit-mole";
    static constexpr const char* kReferredIcon = "icon-diagnosis-referral";

    static const std::vector<Entry>& entries();
    // Null for a value that is not in the table.
    static const Entry* entry(qint64 type);
    static bool isType(qint64 type) { return entry(type) != nullptr; }

    // English text; empty for a value that is not in the table.
    static QString text(qint64 type);
    static QString displayText(qint64 type);
    static QString iconName(qint64 type);

    // How the visit type (0 tele-consult, 1 clinical) offers the type; pathology offers none.
    static Control control(qint64 type, qint64 visitType);
    // The types chosen as types in the editor for a visit type, in the order shown.
    static QList<int> offeredTypes(qint64 visitType);

    // The status text written for a made diagnosis: the type's text, and for a follow-up the
    // interval's text after a blank. Empty for a value that is not in the table.
    static QString statusText(qint64 type, qint64 intervalIndex);

    // The icon of a record: pending requests by whether a doctor referred them, made diagnoses
    // by their type; empty when the record has no type.
    static QString iconName(const Diagnosis& diagnosis);
};

} // namespace cutivo
