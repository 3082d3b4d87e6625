/*
 * Supplies BodySiteLexicon objects backed by Qt translation files and wraps BodySite texts as
 * QStrings. English needs no file. French and Spanish lexicons are built once per rule set, each
 * owning its QTranslator, and are kept in a static map so the returned references stay valid for
 * the rest of the process. The convenience overloads use the lexicon of the system's first UI
 * language.
 */
#include "bodymap/qt/BodySiteNames.h"

#include "log/Log.h"

#include <QLocale>
#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>

namespace cutivo {

namespace {

constexpr const char* kContext = "BodySite";

// Loaded translators live for the process; lexicons refer to them.
struct LoadedLexicon {
    std::unique_ptr<QTranslator> translator;
    std::unique_ptr<BodySiteLexicon> lexicon;
};

std::unique_ptr<QTranslator> loadTranslator(const QString& code) {
    auto translator = std::make_unique<QTranslator>();
    const QString path = QStringLiteral(":/i18n/cutivo_bodysites_%1.qm").arg(code);
    if (!translator->load(path)) {
        LOG_ERROR("Body-site translations missing: {}", path.toStdString());
        return nullptr;
    }
    return translator;
}

} // namespace

const BodySiteLexicon& BodySiteNames::lexiconForLanguage(const QString& language) {
    const auto rules = BodySiteLexicon::rulesForLanguage(language.toStdString());
    if (rules == BodySiteLexicon::Rules::Default)
        return BodySiteLexicon::english();
    static std::mutex mutex;
    static std::map<BodySiteLexicon::Rules, LoadedLexicon> loaded;
    const std::lock_guard lock(mutex);
    // Map nodes never move, so this reference and the lexicon it owns stay valid after the lock is
    // released. A translator that fails to load still yields a lexicon, which then returns the
    // English keys under French or Spanish rules, and the load is not retried.
    auto& entry = loaded[rules];
    if (!entry.lexicon) {
        entry.translator = loadTranslator(rules == BodySiteLexicon::Rules::French ? "fr" : "es");
        const QTranslator* translator = entry.translator.get();
        entry.lexicon =
            std::make_unique<BodySiteLexicon>(rules, [translator](std::string_view key) {
                if (!translator)
                    return std::string(key);
                const std::string source(key);
                // An untranslated key comes back as an empty string, which BodySiteLexicon::text
                // replaces with the key.
                return translator->translate(kContext, source.c_str()).toStdString();
            });
    }
    return *entry.lexicon;
}

const BodySiteLexicon& BodySiteNames::systemLexicon() {
    // The default locale: the system's, or the language chosen for the window.
    return lexiconForLanguage(QLocale().uiLanguages().value(0));
}

QString BodySiteNames::localizedDescription(const BodySite& site, const BodySiteLexicon& lexicon) {
    return QString::fromStdString(site.localizedDescription(lexicon));
}

QString BodySiteNames::localizedDescription(const BodySite& site) {
    return localizedDescription(site, systemLexicon());
}

QString BodySiteNames::bodySiteMainFromBodySite(const QString& text) {
    return QString::fromStdString(
        BodySite::bodySiteMainFromBodySite(text.toStdString(), systemLexicon()));
}

} // namespace cutivo
