#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

namespace cutivo {

// The language of the window: the one chosen in Settings, else the first of the system's
// languages that has a translation, else English. Read once at start; a new choice applies the
// next time the program starts.
class UiLanguage {
    Q_DECLARE_TR_FUNCTIONS(UiLanguage)

public:
    static constexpr const char* kSettingKey = "ui/language";

    struct Option {
        QString code; // empty: follow the system
        QString name; // as a speaker of the language writes it
    };
    // Follow the system, English, French, Spanish.
    static QList<Option> options();
    static QString nameOf(const QString& code);

    // The stored choice; empty when none or not one of the options.
    static QString chosen();
    static void choose(const QString& code);

    // "en", "fr" or "es" for a choice and the system's preferred languages (BCP 47 names).
    static QString resolve(const QString& chosen, const QStringList& uiLanguages);

    // Loads the translations of the resolved language (the program's own and Qt's) into the
    // application, replacing any loaded before; returns the language used.
    static QString install();
    static QString install(const QString& code);
};

} // namespace cutivo
