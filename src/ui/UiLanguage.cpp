/*
 * Picks the window language and loads its translations into the application. chosen() reads the
 * stored choice from QSettings, resolve() narrows it against the system's languages, and
 * install(code) fills two process-wide translator slots, one for the program's own texts and one
 * for Qt's. replace() takes a slot's old translator out of the application before installing the
 * new one, so translators never pile up. English runs with no translator, so both slots are
 * emptied for it.
 */
#include "ui/UiLanguage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <memory>

#include "log/Log.h"

namespace cutivo {

namespace {

// English is not listed: it runs with no translator at all.
const QStringList kTranslated = {QStringLiteral("fr"), QStringLiteral("es")};

// Translators stay installed for the life of the process.
std::unique_ptr<QTranslator>& ownTranslator() {
    // A function-local static, created on first use; the unique_ptr owns whichever translator is
    // currently installed from this slot.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& qtTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// The old translator is removed from the application before the unique_ptr frees it, so the
// application never keeps a dangling pointer. A null next leaves the slot empty.
void replace(std::unique_ptr<QTranslator>& slot, std::unique_ptr<QTranslator> next) {
    if (slot) {
        QCoreApplication::removeTranslator(slot.get());
    }
    slot = std::move(next);
    if (slot) {
        QCoreApplication::installTranslator(slot.get());
    }
}

// Null when the file is absent or unreadable, so the result can go straight to replace() and leave
// the slot empty.
std::unique_ptr<QTranslator> load(const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder)) {
        return nullptr;
    }
    return translator;
}

} // namespace

QList<UiLanguage::Option> UiLanguage::options() {
    return {{QString(), tr("System language")},
            {QStringLiteral("en"), QStringLiteral("English")},
            {QStringLiteral("fr"), QStringLiteral("Français")},
            {QStringLiteral("es"), QStringLiteral("Español")}};
}

// An unknown code gets the first option's name; for example, "de" gives "System language".
QString UiLanguage::nameOf(const QString& code) {
    for (const Option& option : options()) {
        if (option.code == code) {
            return option.name;
        }
    }
    return options().front().name;
}

// A stored code outside the options, such as a "de" left in the settings, reads as empty, which
// means follow the system.
QString UiLanguage::chosen() {
    const QString code = QSettings().value(QString::fromLatin1(kSettingKey)).toString();
    for (const Option& option : options()) {
        if (!code.isEmpty() && option.code == code) {
            return code;
        }
    }
    return {};
}

void UiLanguage::choose(const QString& code) {
    QSettings settings;
    // The key is removed rather than set to an empty string, so chosen() sees no choice.
    if (code.isEmpty()) {
        settings.remove(QString::fromLatin1(kSettingKey));
    } else {
        settings.setValue(QString::fromLatin1(kSettingKey), code);
    }
}

QString UiLanguage::resolve(const QString& chosen, const QStringList& uiLanguages) {
    if (chosen == QLatin1String("en") || kTranslated.contains(chosen)) {
        return chosen;
    }
    // The region is cut after '-' or '_' and the rest lowercased; for example, with no choice and
    // {"de-DE", "fr_CA"}, "de" is skipped and "fr" returned.
    for (const QString& language : uiLanguages) {
        const QString base =
            language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (base == QLatin1String("en") || kTranslated.contains(base)) {
            return base;
        }
    }
    return QStringLiteral("en");
}

QString UiLanguage::install() {
    const QString choice = chosen();
    const QString code = resolve(choice, QLocale::system().uiLanguages());
    // Only an explicit choice sets the default locale; with none, QLocale keeps the system's.
    if (!choice.isEmpty()) {
        // Dates, numbers and body-site names follow the chosen language too.
        QLocale::setDefault(QLocale(choice));
    }
    return install(code);
}

QString UiLanguage::install(const QString& code) {
    // Anything not in kTranslated, "en" included, empties both slots and reports English.
    if (!kTranslated.contains(code)) {
        replace(ownTranslator(), nullptr);
        replace(qtTranslator(), nullptr);
        return QStringLiteral("en");
    }
    auto own = load(QStringLiteral("cutivo_%1").arg(code), QStringLiteral(":/i18n"));
    // A missing own file is only logged: the slot is emptied and Qt's translator is still tried.
    if (!own) {
        LOG_ERROR("Window translations missing for {}", code.toStdString());
    }
    replace(ownTranslator(), std::move(own));
    // Qt's own texts (standard buttons of dialogs), when the system has them.
    replace(qtTranslator(), load(QStringLiteral("qtbase_%1").arg(code),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    LOG_INFO("Window language {}", code.toStdString());
    return code;
}

} // namespace cutivo
