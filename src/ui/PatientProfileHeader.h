#pragma once

#include <QFrame>

class QLabel;

namespace cutivo {

// The patient at the top of a per-patient screen: picture (or the placeholder), name, and a
// line of details, in a box with a one-pixel grey border.
class PatientProfileHeader : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPictureSide = 64;

    explicit PatientProfileHeader(QWidget* parent = nullptr);

    void setPatient(const QImage& picture, const QString& name, const QString& details,
                    qint64 gender);
    QString nameText() const;
    QString detailText() const;

private:
    QLabel* picture_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    QLabel* gender_ = nullptr;
};

} // namespace cutivo
