/*
 * Shared text styling for the screens: fonts with a list of fallback faces, rich-text snippets,
 * button and field stylesheets, and modal alerts. Every weighted font comes from font(), and every
 * rich-text helper joins HTML spans made by span(). The style functions set stylesheets on widgets
 * the caller owns. The alerts block until the user closes them.
 */
#include "ui/TextStyles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>

#include "core/NamedColors.h"

namespace cutivo {

namespace {

QString cssColor(const QColor& color) {
    // HexRgb gives "#rrggbb", so any transparency in the colour is dropped.
    return color.name(QColor::HexRgb);
}

QString span(const QString& text, const QColor& color, const QFont& font) {
    // The first arg fills %1 and %2, and each later arg fills the lowest placeholder left. The
    // text is HTML-escaped, so markup in it shows as plain characters.
    return QStringLiteral("<span style=\"color:%1; font-family:'%2'; font-size:%3pt; "
                          "font-weight:%4;\">%5</span>")
        .arg(cssColor(color), font.family())
        .arg(font.pointSizeF())
        .arg(font.weight())
        .arg(text.toHtmlEscaped());
}

} // namespace

QFont TextStyles::font(qreal pointSize, QFont::Weight weight) {
    QFont result;
    // The preferred face first; the others keep a similar humanist look where it is missing.
    result.setFamilies({QStringLiteral("Helvetica Neue"), QStringLiteral("Helvetica"),
                        QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // The style hint lets Qt pick some sans-serif face when none of the listed families is
    // installed.
    result.setStyleHint(QFont::SansSerif);
    result.setPointSizeF(pointSize);
    result.setWeight(weight);
    return result;
}

QFont TextStyles::regularFont(qreal pointSize) {
    return font(pointSize, QFont::Normal);
}
QFont TextStyles::lightFont(qreal pointSize) {
    return font(pointSize, QFont::Light);
}
QFont TextStyles::mediumFont(qreal pointSize) {
    return font(pointSize, QFont::Medium);
}
QFont TextStyles::boldFont(qreal pointSize) {
    return font(pointSize, QFont::Bold);
}

QString TextStyles::attributedText(const QString& text, const QColor& color, const QFont& font) {
    return span(text, color, font);
}

QString TextStyles::attributedRequiredText(const QString& text, const QColor& color,
                                           const QFont& font) {
    QFont asteriskFont = font;
    // The asterisk is always 24 points, whatever size the label text is.
    asteriskFont.setPointSizeF(24);
    return span(text + QLatin1Char(' '), color, font) +
           span(QStringLiteral("*"), NamedColors::redNevaloColor(), asteriskFont);
}

QString TextStyles::attributedTitle(const QString& title, const QString& subtext,
                                    const QColor& titleColor, const QColor& subtextColor,
                                    const QFont& font) {
    // Title and subtext share one font and differ only in colour, with a line break between them.
    return span(title, titleColor, font) + QStringLiteral("<br/>") +
           span(subtext, subtextColor, font);
}

void TextStyles::styleFilledButton(QAbstractButton* button, const QString& text,
                                   const QColor& textColor, const QColor& background,
                                   const QFont& font) {
    button->setText(text);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // The baseline sits 2 points higher than the box's centre.
    button->setStyleSheet(
        QStringLiteral("QAbstractButton { color: %1; background: %2; border: none;"
                       " border-radius: 5px; padding: 8px 22px 10px 22px; }"
                       "QAbstractButton:pressed { background: %3; }"
                       "QAbstractButton:disabled { background: %4; }")
            .arg(cssColor(textColor), cssColor(background), cssColor(background.darker(115)),
                 cssColor(NamedColors::lightGrayBorder())));
}

void TextStyles::styleBackButton(QAbstractButton* button) {
    // Translated under the "TextStyles" context, since this class has no tr of its own.
    styleFilledButton(button, QCoreApplication::translate("TextStyles", "Back"), Qt::white,
                      NamedColors::redNevaloColor(), regularFont(18));
}

void TextStyles::styleContainerView(QWidget* container, QLineEdit* field,
                                    const QString& placeholder) {
    container->setObjectName(QStringLiteral("fieldContainer"));
    container->setAttribute(Qt::WA_StyledBackground);
    container->setStyleSheet(
        QStringLiteral("#fieldContainer { background: white; border: 1px solid %1; }")
            .arg(cssColor(QColor(204, 204, 204))));
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setPlaceholderText(placeholder);
    field->setFont(regularFont(18));
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
            .arg(cssColor(NamedColors::darkBlue())));
    // A layout is created only once, so calling this again restyles the widgets without adding the
    // field twice.
    if (container->layout() == nullptr) {
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(12, 8, 12, 8);
        layout->addWidget(field);
    }
}

void TextStyles::styleContainerView(QWidget* container, QComboBox* comboBox,
                                    const QString& placeholder, const QFont& font) {
    container->setObjectName(QStringLiteral("fieldContainer"));
    container->setAttribute(Qt::WA_StyledBackground);
    // Unlike the line-edit version, this container has rounded corners and uses the named border
    // colour.
    container->setStyleSheet(
        QStringLiteral(
            "#fieldContainer { background: white; border: 1px solid %1; border-radius: 5px; }")
            .arg(cssColor(NamedColors::lightGrayBorder())));
    comboBox->setFrame(false);
    comboBox->setPlaceholderText(placeholder);
    comboBox->setFont(font);
    if (container->layout() == nullptr) {
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(comboBox);
    }
}

void TextStyles::showAlertWithTitle(QWidget* parent, const QString& title, const QString& message) {
    // A stack-allocated box; exec blocks until it is closed.
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(title);
    // The title is used both as the window title and as the main text, with the message placed
    // below as the informative text.
    alert.setText(title);
    alert.setInformativeText(message);
    alert.addButton(QCoreApplication::translate("TextStyles", "OK"), QMessageBox::AcceptRole);
    alert.exec();
}

void TextStyles::showErrorAlert(QWidget* parent, const QString& message) {
    showAlertWithTitle(parent, QCoreApplication::translate("TextStyles", "Error"), message);
}

} // namespace cutivo
