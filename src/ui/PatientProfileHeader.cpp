/*
 * Shows a patient's picture, name, gender icon and detail line in a white bordered frame. The
 * constructor builds fixed labels once, and setPatient refills them, scaling the picture or a
 * placeholder icon to the screen's device pixel ratio so it stays sharp on high-density displays.
 */
#include "ui/PatientProfileHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Loads a resource icon; a missing resource returns the null pixmap unscaled.
QPixmap iconPixmap(const QString& name, int side, qreal ratio) {
    QPixmap picture(QStringLiteral(":/ui/icons/%1.png").arg(name));
    if (picture.isNull()) {
        return picture;
    }
    picture =
        picture.scaled(QSize(side, side) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace

PatientProfileHeader::PatientProfileHeader(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("patientProfileHeader"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#patientProfileHeader { background: white;"
                                 " border: 1px solid %1; }")
                      .arg(NamedColors::lightGrayBorder().darker(115).name()));
    picture_ = new QLabel(this);
    picture_->setFixedSize(kPictureSide, kPictureSide);
    picture_->setAlignment(Qt::AlignCenter);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("headerName"));
    name_->setFont(TextStyles::mediumFont(18));
    name_->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));
    // Plain text keeps names containing markup-like characters from being rendered as rich text.
    name_->setTextFormat(Qt::PlainText);
    gender_ = new QLabel(this);
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("headerDetails"));
    details_->setFont(TextStyles::regularFont(13));
    details_->setStyleSheet(QStringLiteral("color: grey;"));
    details_->setTextFormat(Qt::PlainText);

    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(6);
    detailRow->addWidget(gender_);
    detailRow->addWidget(details_);
    // The stretch keeps the gender icon and details left-aligned.
    detailRow->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Stretches above and below centre the name and details vertically beside the picture.
    texts->addStretch(1);
    texts->addWidget(name_);
    texts->addLayout(detailRow);
    texts->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 18, 10);
    layout->setSpacing(14);
    layout->addWidget(picture_);
    // Only the text column gets the extra width; the picture keeps its fixed 64-point square.
    layout->addLayout(texts, 1);
}

void PatientProfileHeader::setPatient(const QImage& picture, const QString& name,
                                      const QString& details, qint64 gender) {
    const qreal ratio = devicePixelRatioF();
    // A null image falls back to the placeholder icon, which itself may be null if the resource is
    // missing.
    if (picture.isNull()) {
        picture_->setPixmap(
            iconPixmap(QStringLiteral("patient_placeholder_icon"), kPictureSide, ratio));
    } else {
        QPixmap shown =
            QPixmap::fromImage(picture.scaled(QSize(kPictureSide, kPictureSide) * ratio,
                                              Qt::KeepAspectRatio, Qt::SmoothTransformation));
        shown.setDevicePixelRatio(ratio);
        picture_->setPixmap(shown);
    }
    name_->setText(name);
    details_->setText(details);
    // -1 hides the icon; 1 shows the male icon and any other value the female icon.
    const bool given = gender != -1;
    gender_->setPixmap(given ? iconPixmap(gender == 1 ? QStringLiteral("male_gender_icon")
                                                      : QStringLiteral("female_gender_icon"),
                                          16, ratio)
                             : QPixmap());
    gender_->setVisible(given);
}

// Returns the label text exactly as last set, for reading back what is shown.
QString PatientProfileHeader::nameText() const {
    return name_->text();
}

QString PatientProfileHeader::detailText() const {
    return details_->text();
}

} // namespace cutivo
