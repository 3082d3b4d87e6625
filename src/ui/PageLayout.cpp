/*
 * Builds a pushed page's layout in place: a header row with the back button, 24 pixels of space
 * and the dark-blue title, pushed left by a stretch, above the body, which takes all the remaining
 * height (stretch 1). The caller connects the returned button.
 */
#include "ui/PageLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/NamedColors.h"
#include "ui/TextStyles.h"

namespace cutivo {

QPushButton* PageLayout::install(QWidget* page, const QString& title, QWidget* body) {
    auto* back = new QPushButton(page);
    back->setObjectName(QStringLiteral("backButton"));
    TextStyles::styleBackButton(back);
    auto* heading = new QLabel(title, page);
    heading->setFont(TextStyles::regularFont(24));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(NamedColors::darkBlue().name()));

    auto* header = new QHBoxLayout;
    header->addWidget(back);
    header->addSpacing(24);
    header->addWidget(heading);
    header->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 28, 40, 28);
    layout->setSpacing(24);
    layout->addLayout(header);
    layout->addWidget(body, 1);
    return back;
}

} // namespace cutivo
