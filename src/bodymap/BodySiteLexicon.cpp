/*
 * Holds the language rules and a key-to-text function for body-site wording. text falls back to
 * the key itself when no function is set or the function returns an empty string, so a missing
 * translation shows the English key.
 */
#include "bodymap/BodySiteLexicon.h"

#include <utility>

namespace cutivo {

BodySiteLexicon::BodySiteLexicon(Rules rules, Translate translate)
    : m_rules(rules)
    , m_translate(std::move(translate)) {}

const BodySiteLexicon& BodySiteLexicon::english() {
    static const BodySiteLexicon lexicon(Rules::Default,
                                         [](std::string_view key) { return std::string(key); });
    return lexicon;
}

// Only the prefix is matched, case-sensitively, so "fr-CA" gives French but "FR" gives the
// default.
BodySiteLexicon::Rules BodySiteLexicon::rulesForLanguage(std::string_view language) {
    if (language.starts_with("fr"))
        return Rules::French;
    if (language.starts_with("es"))
        return Rules::Spanish;
    return Rules::Default;
}

std::string BodySiteLexicon::text(std::string_view key) const {
    if (!m_translate)
        return std::string(key);
    std::string translated = m_translate(key);
    return translated.empty() ? std::string(key) : translated;
}

} // namespace cutivo
