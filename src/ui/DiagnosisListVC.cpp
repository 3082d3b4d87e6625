/*
 * Shows the diagnoses of a set of checkups as a vertical stack of cells, one per diagnosis.
 * setCheckupList asks DiagnosisListController for the list and rebuilds every cell. Each cell
 * takes its texts and report address from entryFor, and its minimum height from the controller's
 * arithmetic on font measurements taken here. diagnosisTableViewHeight measures the same way for
 * the whole list, so its value follows the widget's current width.
 */
#include "ui/DiagnosisListVC.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "log/Log.h"
#include "model/entities/Diagnosis.h"
#include "ui/DiagnosisListController.h"
#include "ui/TextStyles.h"

namespace cutivo {

namespace {

// Width of the box used to measure one line's height.
constexpr int kLineWidth = 500;
// Horizontal room taken off the widget width before the notes are measured.
constexpr int kNotesInset = 40;

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Plain text, so markup-like characters in notes or names are shown as typed rather than
    // rendered.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

DiagnosisListVC::DiagnosisListVC(qint64 currentDoctorSsid, const QUrl& platformBase,
                                 QWidget* parent)
    : QWidget(parent)
    , currentDoctorSsid_(currentDoctorSsid)
    , platformBase_(platformBase) {
    setObjectName(QStringLiteral("diagnosisList"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#diagnosisList { background: white; }"));
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The trailing stretch keeps the cells at the top; setCheckupList relies on it staying the
    // layout's last item.
    rows_->addStretch(1);
}

void DiagnosisListVC::setCheckupList(const QList<Checkup*>& checkups) {
    diagnosisList_ = DiagnosisListController::diagnosesOf(checkups);
    // Every item except the final stretch is removed and its widget deleted, so repeated calls
    // never stack old cells.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int row = 0; row < diagnosisList_.size(); ++row) {
        // Inserting at the row index keeps the cells above the stretch and in list order; the row
        // also makes each cell's object name unique.
        rows_->insertWidget(row, makeEntry(*diagnosisList_[row], row));
    }
}

QWidget* DiagnosisListVC::makeEntry(const Diagnosis& diagnosis, int row) {
    const DiagnosisListEntry entry =
        DiagnosisListController::entryFor(diagnosis, currentDoctorSsid_, platformBase_);
    auto* cell = new QWidget(this);
    cell->setObjectName(QStringLiteral("diagnosisEntry%1").arg(row));
    cell->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one cell, so the border and background do not spread to the labels
    // and button inside it.
    cell->setStyleSheet(QStringLiteral("#diagnosisEntry%1 { background: white; border-bottom: 1px "
                                       "solid %2; }")
                            .arg(row)
                            .arg(NamedColors::lightGrayBorder().name()));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->addWidget(
        textLabel(entry.title, TextStyles::mediumFont(16), NamedColors::darkBlue(), cell));
    texts->addWidget(textLabel(entry.subtitle, TextStyles::regularFont(15),
                               NamedColors::turquoiseColor(), cell));
    texts->addWidget(textLabel(entry.content, TextStyles::regularFont(15), Qt::black, cell));
    texts->addWidget(textLabel(entry.date, TextStyles::lightFont(13), Qt::darkGray, cell));
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    if (entry.showsReport()) {
        auto* report = new QPushButton(cell);
        report->setObjectName(QStringLiteral("reportButton%1").arg(row));
        TextStyles::styleFilledButton(report, tr("Report"), Qt::white,
                                      NamedColors::turquoiseColor(), TextStyles::mediumFont(14));
        report->setCursor(Qt::PointingHandCursor);
        // The address is copied into the lambda, so the click handler does not depend on the local
        // entry after this method returns.
        const QUrl url = entry.reportUrl;
        connect(report, &QPushButton::clicked, this, [url] {
            // A failure to open the address is only logged; the user gets no message.
            if (!QDesktopServices::openUrl(url)) {
                LOG_WARNING("The case report could not be handed to the web browser");
            }
        });
        layout->addWidget(report, 0, Qt::AlignTop);
    }
    // Measured from the content text as shown, "Notes:" prefix included.
    cell->setMinimumHeight(
        DiagnosisListController::entryHeight(lineHeight(), notesHeight(entry.content)));
    return cell;
}

// Height of one wrapped sample line in the regular 16-point font, inside a box 500 wide.
int DiagnosisListVC::lineHeight() const {
    const QFontMetrics metrics(TextStyles::regularFont(16));
    return metrics
        .boundingRect(QRect(0, 0, kLineWidth, 1000), Qt::TextWordWrap,
                      QStringLiteral("Single Line"))
        .height();
}

int DiagnosisListVC::notesHeight(const QString& notes) const {
    const QFontMetrics metrics(TextStyles::regularFont(16));
    // At least 100 wide, so a widget not yet laid out (width 0) still measures sensibly. Example:
    // width 640 gives 600, width 0 gives 100. The tall box keeps long notes from being cut off.
    const int width = std::max(100, this->width() - kNotesInset);
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, notes).height();
}

// Remeasures every diagnosis's raw notes at the current width, so the value changes after a
// resize.
int DiagnosisListVC::diagnosisTableViewHeight() const {
    QList<int> notes;
    for (const Diagnosis* d : diagnosisList_) {
        notes.append(notesHeight(d->notes()));
    }
    return DiagnosisListController::listHeight(lineHeight(), notes);
}

} // namespace cutivo
