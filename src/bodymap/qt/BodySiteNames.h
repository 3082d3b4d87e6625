#pragma once

#include "bodymap/BodySite.h"
#include "bodymap/BodySiteLexicon.h"

#include <QString>

namespace cutivo {

// Body-site display texts in the user's language through Qt's translations (English, French,
// Spanish; compiled in as ":/i18n/cutivo_bodysites_<language>.qm").
class BodySiteNames {
public:
    // The lexicon for a preferred language such as "fr-FR"; English for languages without
    // translations.
    static const BodySiteLexicon& lexiconForLanguage(const QString& language);
    // The lexicon for the first of the system's preferred languages.
    static const BodySiteLexicon& systemLexicon();

    static QString localizedDescription(const BodySite& site, const BodySiteLexicon& lexicon);
    static QString localizedDescription(const BodySite& site);
    // The part name of a stored site text, with the side words of the user's language removed.
    static QString bodySiteMainFromBodySite(const QString& text);
};

} // namespace cutivo
