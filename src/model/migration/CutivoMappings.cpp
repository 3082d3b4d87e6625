#include "model/migration/CutivoMappings.h"

#include "model/CutivoModel.h"

namespace cutivo {

const QList<MappingModel>& CutivoMappings::all() {
    static const QList<MappingModel> mappings = [] {
        // Model 1 kept one phone number; Model 2 splits personal and work numbers.
        MappingModel first{QString::fromLatin1(CutivoModel::kVersion1),
                           QString::fromLatin1(CutivoModel::kVersion2),
                           {}};
        for (const char* entity : {"User", "Patient", "Doctor"}) {
            first.expressions[QString::fromLatin1(entity)].insert(QStringLiteral("workPhone"),
                                                                  QStringLiteral("\"phoneNumber\""));
        }
        // Model 2 named the image kind in words; Model 3 keeps its code.
        MappingModel second{QString::fromLatin1(CutivoModel::kVersion2),
                            QString::fromLatin1(CutivoModel::kVersion3),
                            {}};
        second.expressions[QStringLiteral("Image")].insert(
            QStringLiteral("imageType"),
            QStringLiteral("CASE lower(\"imageKind\") WHEN 'macro' THEN 1 WHEN 'clinical' THEN 1 "
                           "ELSE 0 END"));
        // Model 4 adds the partial indexes of pending records; every value is copied as it is.
        MappingModel third{QString::fromLatin1(CutivoModel::kVersion3),
                           QString::fromLatin1(CutivoModel::kVersion4),
                           {}};
        return QList<MappingModel>{first, second, third};
    }();
    return mappings;
}

} // namespace cutivo
