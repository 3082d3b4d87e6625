#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cutivo {

// How body-site texts are worded: which language rules apply and how a key is translated.
// Keys are the English texts ("Foot", "Left %@", "Front", ...).
class BodySiteLexicon {
public:
    enum class Rules { Default, French, Spanish };
    using Translate = std::function<std::string(std::string_view key)>;

    BodySiteLexicon(Rules rules, Translate translate);

    // English texts, default rules: every key is its own text.
    static const BodySiteLexicon& english();
    // The rules for a preferred language such as "fr-CA" or "es": French for "fr...", Spanish
    // for "es...", otherwise the default.
    static Rules rulesForLanguage(std::string_view language);

    Rules rules() const { return m_rules; }
    std::string text(std::string_view key) const;

private:
    Rules m_rules;
    Translate m_translate;
};

} // namespace cutivo
