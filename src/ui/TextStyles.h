#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

namespace cutivo {

// The text styles of the screens: fonts, styled label texts, boxed input fields, buttons and
// the modal alerts.
class TextStyles {
public:
    static QFont regularFont(qreal pointSize);
    static QFont lightFont(qreal pointSize);
    static QFont mediumFont(qreal pointSize);
    static QFont boldFont(qreal pointSize);

    // Rich texts for labels; absent text counts as empty text.
    static QString attributedText(const QString& text, const QColor& color, const QFont& font);
    // A required field's label: the text and " *", the asterisk red and 24 points.
    static QString attributedRequiredText(const QString& text, const QColor& color,
                                          const QFont& font);
    // The title and the subtext on two lines, each in its own colour.
    static QString attributedTitle(const QString& title, const QString& subtext,
                                   const QColor& titleColor, const QColor& subtextColor,
                                   const QFont& font);

    // A push button titled in the colour and font on a filled, rounded background.
    static void styleFilledButton(QAbstractButton* button, const QString& text,
                                  const QColor& textColor, const QColor& background,
                                  const QFont& font);
    // The red "Back" button of the settings screens.
    static void styleBackButton(QAbstractButton* button);

    // An input field drawn as a white box with a one-point light grey border.
    static void styleContainerView(QWidget* container, QLineEdit* field,
                                   const QString& placeholder);
    static void styleContainerView(QWidget* container, QComboBox* comboBox,
                                   const QString& placeholder, const QFont& font);

    // A modal warning alert: the title as its text, the message as informative text, one "OK".
    static void showAlertWithTitle(QWidget* parent, const QString& title, const QString& message);
    // The error alert titled "Error".
    static void showErrorAlert(QWidget* parent, const QString& message);

private:
    static QFont font(qreal pointSize, QFont::Weight weight);
};

} // namespace cutivo
