/*
 * Maps body-map inputs (colour-map pixels, button tags or explicit values) to a part index, a
 * patient side and a facing, and turns that triple back into display text. Every factory goes
 * through initWithBodySite, which mirrors the side for front and right views so that the stored
 * side is the patient's. Part names double as lexicon keys: descriptions look up each name through
 * BodySiteLexicon, pick a side format and a facing word, and join them with " - ", and
 * bodySiteMainFromBodySite undoes that join on stored text. Tags are decoded by their hundreds
 * digit into a facing and by their last two digits through one of two row tables.
 */
#include "bodymap/BodySite.h"

#include "bodymap/BodySiteTagMapping.h"

#include <algorithm>

namespace cutivo {

namespace {

// The index in this array is the part number stored in m_site, from 0 Foot to 12 Torso, with kBack
// at 4 and kTorso at 12. kNoSite is 13, one past the end, so hasPart guards every index cast
// below.
constexpr std::array<std::string_view, BodySite::kPartCount> kPartNames = {
    "Foot", "Leg",     "Thigh", "Stomach", "Back", "Chest", "Neck",
    "Hand", "Forearm", "Arm",   "Face",    "Head", "Torso"};

// Same order as kPartNames. bodySiteForColor takes the first equal entry, so a pixel of {0, 0, 0}
// resolves to part 12.
constexpr std::array<RgbColor, BodySite::kPartCount> kPartColors = {{
    {0xCC, 0x00, 0x00}, // Foot
    {0x99, 0xCC, 0x99}, // Leg
    {0x99, 0x99, 0x00}, // Thigh
    {0x99, 0x33, 0x99}, // Stomach
    {0x99, 0x00, 0x00}, // Back
    {0x66, 0xCC, 0x99}, // Chest
    {0x66, 0x99, 0x00}, // Neck
    {0x66, 0x33, 0x99}, // Hand
    {0x66, 0x00, 0x00}, // Forearm
    {0x33, 0x99, 0x00}, // Arm
    {0x33, 0x33, 0x99}, // Face
    {0xCC, 0x66, 0x66}, // Head
    {0x00, 0x00, 0x00}, // Torso: no colour, read as black
}};

// One decoded tag: a part index and a side as seen on screen, with -1 for either when unset.
struct TagRow {
    std::int64_t site;
    std::int64_t side;
};

// Indexed by tag mod 100; sides as the viewer sees them, before mirroring.
constexpr std::array<TagRow, 8> kFrontBackRows = {
    {{11, -1}, {9, 0}, {12, -1}, {9, 1}, {2, 0}, {2, 1}, {1, 0}, {1, 1}}};
// Tags 300 to 499 use this shorter table; its rows list side 1 before side 0, the reverse of the
// front and back table.
constexpr std::array<TagRow, 6> kSideViewRows = {
    {{11, -1}, {12, -1}, {2, 1}, {2, 0}, {1, 1}, {1, 0}}};

// Four tag ranges, 100-107, 200-207, 300-305 and 400-405. Their sizes match the row tables above,
// and createAllBodySiteTagMapping walks exactly these 28 tags.
constexpr std::array<std::int64_t, 4> kTagRangeStarts = {100, 200, 300, 400};
constexpr std::array<std::int64_t, 4> kTagRangeSizes = {8, 8, 6, 6};

// Replaces only the first "%@", so ("Left %@", "Arm") gives "Left Arm". A format without "%@"
// comes back unchanged and the name does not appear.
std::string formatWithName(std::string_view format, std::string_view name) {
    std::string text(format);
    const auto at = text.find("%@");
    if (at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

// The hundreds digit picks the facing; tags outside 100 to 499 fall back to front.
std::int64_t facingForTag(std::int64_t tag) {
    if (tag >= 100 && tag < 200)
        return BodySite::kFacingFront;
    if (tag >= 200 && tag < 300)
        return BodySite::kFacingBack;
    if (tag >= 300 && tag < 400)
        return BodySite::kFacingLeft;
    if (tag >= 400 && tag < 500)
        return BodySite::kFacingRight;
    return BodySite::kFacingFront;
}

// Tags up to 299 read the front and back table and tags from 300 to 499 the side table, indexed by
// the last two digits. An index past a table, a negative remainder or a tag above 499 yields {-1,
// -1}, which becomes a site without a part. Example: tag 205 reads row 5, {2, 1}.
TagRow rowForTag(std::int64_t tag) {
    const std::int64_t index = tag % 100;
    if (tag <= 299) {
        if (index >= 0 && index < static_cast<std::int64_t>(kFrontBackRows.size()))
            return kFrontBackRows[static_cast<std::size_t>(index)];
    } else if (tag <= 499) {
        if (index < static_cast<std::int64_t>(kSideViewRows.size()))
            return kSideViewRows[static_cast<std::size_t>(index)];
    }
    return {-1, -1};
}

// Removes every occurrence. The search resumes at the erase point, so text joined by an erase is
// checked again. An empty part would match at every position, hence the early return.
void eraseAll(std::string& text, std::string_view part) {
    if (part.empty())
        return;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// Strips leading and trailing ASCII whitespace; empty or all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kSpace);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

BodySite::BodySite(std::int64_t site, std::int64_t side, std::int64_t facing)
    : m_site(site)
    , m_side(side)
    , m_facing(facing) {}

// Swaps sides 0 and 1 by 1 - side for front and right views; kSideNone and other values pass
// unchanged. Example: tag 105 decodes to side 1 with facing front and is stored as side 0, while
// tag 205, with facing back, keeps side 1.
BodySite BodySite::initWithBodySite(std::int64_t site, std::int64_t side, std::int64_t facing) {
    const bool viewerSeesSidesSwapped = facing == kFacingFront || facing == kFacingRight;
    if (viewerSeesSidesSwapped && (side == kSideLeft || side == kSideRight))
        side = 1 - side;
    return BodySite(site, side, facing);
}

BodySite BodySite::initWithColor(RgbColor color, std::int64_t side, std::int64_t facing) {
    return initWithBodySite(bodySiteForColor(color), side, facing);
}

BodySite BodySite::determineBodySiteWithTag(std::int64_t tag) {
    const TagRow row = rowForTag(tag);
    return initWithBodySite(row.site, row.side, facingForTag(tag));
}

// imageCount starts at 0 for every tag.
std::vector<BodySiteTagMapping> BodySite::createAllBodySiteTagMapping() {
    std::vector<BodySiteTagMapping> mappings;
    for (std::size_t range = 0; range < kTagRangeStarts.size(); ++range) {
        for (std::int64_t i = 0; i < kTagRangeSizes[range]; ++i) {
            const std::int64_t tag = kTagRangeStarts[range] + i;
            mappings.push_back({tag, determineBodySiteWithTag(tag), 0});
        }
    }
    return mappings;
}

// The index found is the part number; an unknown colour gives kNoSite rather than an empty
// optional.
std::int64_t BodySite::bodySiteForColor(RgbColor color) {
    const auto found = std::find(kPartColors.begin(), kPartColors.end(), color);
    return found == kPartColors.end() ? kNoSite : found - kPartColors.begin();
}

std::optional<RgbColor> BodySite::colorForBodySite(std::int64_t site) {
    if (site < 0 || site >= kPartCount)
        return std::nullopt;
    return kPartColors[static_cast<std::size_t>(site)];
}

const std::array<std::string_view, BodySite::kPartCount>& BodySite::bodySiteTexts() {
    return kPartNames;
}

std::vector<std::string> BodySite::bodySiteTextsLocalized(const BodySiteLexicon& lexicon) {
    std::vector<std::string> texts;
    for (const auto name : kPartNames)
        texts.push_back(lexicon.text(name));
    return texts;
}

// By kPartNames order these are Foot, Leg, Thigh, Hand, Forearm and Arm; only these parts get a
// left or right word.
bool BodySite::isSidedPart(std::int64_t site) {
    return site == 0 || site == 1 || site == 2 || site == 7 || site == 8 || site == 9;
}

// Only front and back have a word; side facings give an empty string.
std::string BodySite::bodySiteFacingToString(std::int64_t facing, const BodySiteLexicon& lexicon) {
    if (facing == kFacingFront)
        return lexicon.text("Front");
    if (facing == kFacingBack)
        return lexicon.text("Back");
    return {};
}

// Keeps the space before the separator for later trimming, so "Left Arm - Front" becomes "Left Arm
// ". Text without " -" is returned whole.
std::string BodySite::dropFacingFromBodySiteString(std::string_view text) {
    // The facing follows " - "; a hyphen inside a word ("Avant-bras") is part of the name.
    const auto separator = text.find(" -");
    if (separator == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(0, separator + 1));
}

// Drops the facing, removes the lexicon's side words with their trailing space, then trims. "Left
// Arm - Front" gives "Left Arm ", then "Arm ", then "Arm".
std::string BodySite::bodySiteMainFromBodySite(std::string_view text,
                                               const BodySiteLexicon& lexicon) {
    if (text.empty())
        return {};
    std::string main = dropFacingFromBodySiteString(text);
    eraseAll(main, lexicon.text("Left "));
    eraseAll(main, lexicon.text("Right "));
    return trimmed(main);
}

std::string BodySite::bodySiteMainFromBodySite(std::string_view text) {
    return bodySiteMainFromBodySite(text, BodySiteLexicon::english());
}

std::string BodySite::description() const {
    return defaultDescription(BodySiteLexicon::english());
}

// Default rules use the layout of defaultDescription; French and Spanish both go through
// romanceDescription.
std::string BodySite::localizedDescription(const BodySiteLexicon& lexicon) const {
    if (lexicon.rules() == BodySiteLexicon::Rules::Default)
        return defaultDescription(lexicon);
    return romanceDescription(lexicon);
}

// Returns the untranslated English name, unlike the descriptions.
std::string BodySite::bodySiteMain() const {
    return hasPart() ? std::string(kPartNames[static_cast<std::size_t>(m_site)]) : std::string();
}

// A side word is used only for sided parts with side 0 or 1. The result is still a format that
// holds "%@" for the name.
std::string BodySite::sidePrefixFormat(const BodySiteLexicon& lexicon) const {
    if (!isSidedPart(m_site))
        return {};
    if (m_side == kSideLeft)
        return lexicon.text("Left %@");
    if (m_side == kSideRight)
        return lexicon.text("Right %@");
    return {};
}

// Back is named alone. Other parts become the side-formatted name, " - ", then the facing word:
// site 9, side 0 and facing front give "Left Arm - Front". A facing outside the four constants
// leaves the word empty, so the text ends in " - ".
std::string BodySite::defaultDescription(const BodySiteLexicon& lexicon) const {
    if (!hasPart())
        return {};
    const std::string name = lexicon.text(kPartNames[static_cast<std::size_t>(m_site)]);
    if (m_site == kBack)
        return name;
    std::string facingWord;
    if (m_facing == kFacingFront)
        facingWord = lexicon.text("Front");
    else if (m_facing == kFacingBack)
        facingWord = lexicon.text("Back");
    else if (m_facing == kFacingRight)
        facingWord = lexicon.text("Right");
    else if (m_facing == kFacingLeft)
        facingWord = lexicon.text("Left");
    const std::string prefix = sidePrefixFormat(lexicon);
    const std::string part = prefix.empty() ? name : formatWithName(prefix, name);
    return part + " - " + facingWord;
}

// Like defaultDescription, but the side word agrees with the name, a different set of parts is
// named alone, and only front and back have facing words. Left and right facings end the text in "
// - ".
std::string BodySite::romanceDescription(const BodySiteLexicon& lexicon) const {
    if (!hasPart())
        return {};
    const bool french = lexicon.rules() == BodySiteLexicon::Rules::French;
    const std::string name = lexicon.text(kPartNames[static_cast<std::size_t>(m_site)]);
    std::string prefix = sidePrefixFormat(lexicon);
    // Feminine agreement of the side word for names carrying the article "La".
    const char agreedEnding = french ? 'e' : 'a';
    // Appends the ending once: a prefix that already ends in it is left as it is, so repeated
    // calls cannot double it.
    if (!prefix.empty() && name.starts_with("La") && !prefix.ends_with(agreedEnding))
        prefix += agreedEnding;
    // Sites 4, 10, 5 and 3 (Back, Face, Chest and Stomach by kPartNames order) are named without
    // side or facing.
    if (m_site == 4 || m_site == 10 || m_site == 5 || m_site == 3)
        return name;
    std::string facingWord;
    if (m_facing == kFacingFront)
        facingWord = lexicon.text("Front");
    else if (m_facing == kFacingBack)
        facingWord = lexicon.text(french ? "L'arrière" : "Atrás");
    const std::string part = prefix.empty() ? name : formatWithName(prefix, name);
    return part + " - " + facingWord;
}

} // namespace cutivo
