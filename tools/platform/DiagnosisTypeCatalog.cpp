/*
 * Offers a fixed, in-memory table of named skin diagnoses and a keyword search over it that
 * returns matches as JSON records in table order. No state is kept between calls.
 */
#include "DiagnosisTypeCatalog.h"

#include <QJsonObject>

namespace cutivo::platform {

namespace {

// Categories: 1 benign, 2 pre-malignant, 3 malignant, 4 inflammatory and other.
struct DiagnosisType {
    int id;
    const char* name;
    int category;
};

// Ids are grouped by hundreds that match the category, so 1xx entries are category 1, 3xx entries
// category 3, and so on. Ids are what a search returns, so renumbering one changes what clients
// receive.
constexpr DiagnosisType kTypes[] = {
    {101, "Benign melanocytic naevus", 1},
    {102, "Compound naevus", 1},
    {103, "Junctional naevus", 1},
    {104, "Intradermal naevus", 1},
    {105, "Blue naevus", 1},
    {106, "Congenital melanocytic naevus", 1},
    {107, "Seborrhoeic keratosis", 1},
    {108, "Dermatofibroma", 1},
    {109, "Haemangioma", 1},
    {110, "Solar lentigo", 1},
    {111, "Spitz naevus", 1},
    {201, "Dysplastic naevus", 2},
    {202, "Actinic keratosis", 2},
    {203, "Lentigo maligna", 2},
    {204, "Bowen's disease", 2},
    {301, "Melanoma in situ", 3},
    {302, "Superficial spreading melanoma", 3},
    {303, "Nodular melanoma", 3},
    {304, "Lentigo maligna melanoma", 3},
    {305, "Acral lentiginous melanoma", 3},
    {306, "Basal cell carcinoma", 3},
    {307, "Squamous cell carcinoma", 3},
    {308, "Merkel cell carcinoma", 3},
    {401, "Psoriasis", 4},
    {402, "Atopic dermatitis", 4},
    {403, "Rosacea", 4},
    {404, "Viral wart", 4},
    {405, "Skin tag", 4},
};

} // namespace

QJsonArray DiagnosisTypeCatalog::search(const QString& keyword) {
    QJsonArray found;
    const QString wanted = keyword.trimmed();
    // Blank or whitespace-only keywords match nothing rather than everything.
    if (wanted.isEmpty()) {
        return found;
    }
    for (const DiagnosisType& type : kTypes) {
        const QString name = QString::fromUtf8(type.name);
        // The loop keeps scanning the whole table after the cap is reached. For example, "naevus"
        // yields eight records: ids 101 to 106, 111 and 201.
        if (name.contains(wanted, Qt::CaseInsensitive) && found.size() < kMaxResults) {
            found.append(QJsonObject{{"id", type.id}, {"name", name}, {"category", type.category}});
        }
    }
    return found;
}

} // namespace cutivo::platform
