#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;

namespace cutivo {

class Checkup;
class Diagnosis;

// The molebox panel listing the diagnoses of the selected mole's checkups, newest first, each
// with its sentences, notes, date and, when the platform has one, a "Report" button that opens
// the case report in the system's web browser.
class DiagnosisListVC : public QWidget {
    Q_OBJECT
public:
    // `currentDoctorSsid` words referrals from the logged-in doctor; `platformBase` is the
    // platform's base address the report addresses start with.
    DiagnosisListVC(qint64 currentDoctorSsid, const QUrl& platformBase, QWidget* parent = nullptr);

    void setCheckupList(const QList<Checkup*>& checkups);
    const QList<Diagnosis*>& diagnosisList() const { return diagnosisList_; }
    // The height the panel asks of its host.
    int diagnosisTableViewHeight() const;

private:
    QWidget* makeEntry(const Diagnosis& diagnosis, int row);
    int lineHeight() const;
    int notesHeight(const QString& notes) const;

    qint64 currentDoctorSsid_;
    QUrl platformBase_;
    QList<Diagnosis*> diagnosisList_;
    QVBoxLayout* rows_ = nullptr;
};

} // namespace cutivo
