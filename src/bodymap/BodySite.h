#pragma once

#include "bodymap/BodySiteLexicon.h"
#include "bodymap/RgbColor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cutivo {

struct BodySiteTagMapping;

// Where on the body a mole or a body-part photograph belongs: the part, the patient's side
// and the viewing direction. The stored side is always the patient's.
class BodySite {
public:
    static constexpr std::int64_t kPartCount = 13;
    static constexpr std::int64_t kNoSite = 13;
    static constexpr std::int64_t kTorso = 12;
    static constexpr std::int64_t kBack = 4;

    static constexpr std::int64_t kSideNone = -1;
    static constexpr std::int64_t kSideLeft = 0;
    static constexpr std::int64_t kSideRight = 1;

    static constexpr std::int64_t kFacingFront = 0;
    static constexpr std::int64_t kFacingBack = 1;
    static constexpr std::int64_t kFacingRight = 2;
    static constexpr std::int64_t kFacingLeft = 3;

    BodySite() = default;

    // Front and right views show the patient's sides swapped, so their side is mirrored.
    static BodySite initWithBodySite(std::int64_t site, std::int64_t side, std::int64_t facing);
    static BodySite initWithColor(RgbColor color, std::int64_t side, std::int64_t facing);
    static BodySite determineBodySiteWithTag(std::int64_t tag);
    static std::vector<BodySiteTagMapping> createAllBodySiteTagMapping();

    // The first part whose colour-map colour equals `color`, else kNoSite.
    static std::int64_t bodySiteForColor(RgbColor color);
    // The colour-map colour of a part; none outside 0 ... 12.
    static std::optional<RgbColor> colorForBodySite(std::int64_t site);

    // Unlocalized part names, also the translation keys.
    static const std::array<std::string_view, kPartCount>& bodySiteTexts();
    static std::vector<std::string> bodySiteTextsLocalized(const BodySiteLexicon& lexicon);
    static bool isSidedPart(std::int64_t site);

    static std::string bodySiteFacingToString(std::int64_t facing, const BodySiteLexicon& lexicon);
    static std::string dropFacingFromBodySiteString(std::string_view text);
    static std::string bodySiteMainFromBodySite(std::string_view text,
                                                const BodySiteLexicon& lexicon);
    static std::string bodySiteMainFromBodySite(std::string_view text);

    std::int64_t bodySite() const { return m_site; }
    std::int64_t bodySiteSide() const { return m_side; }
    std::int64_t bodySiteFacing() const { return m_facing; }
    bool hasPart() const { return m_site >= 0 && m_site < kPartCount; }

    std::string description() const;
    std::string localizedDescription(const BodySiteLexicon& lexicon) const;
    std::string bodySiteMain() const;

    friend bool operator==(const BodySite&, const BodySite&) = default;

private:
    BodySite(std::int64_t site, std::int64_t side, std::int64_t facing);

    std::string defaultDescription(const BodySiteLexicon& lexicon) const;
    std::string romanceDescription(const BodySiteLexicon& lexicon) const;
    std::string sidePrefixFormat(const BodySiteLexicon& lexicon) const;

    std::int64_t m_site = kNoSite;
    std::int64_t m_side = kSideNone;
    std::int64_t m_facing = kFacingFront;
};

} // namespace cutivo

// Complete the return type of createAllBodySiteTagMapping for every caller.
#include "bodymap/BodySiteTagMapping.h"
