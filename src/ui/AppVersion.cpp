/*
 * Gives the short version from the build-time `CUTIVO_VERSION` string literal, and a translated
 * beta label built around it.
 */
#include "ui/AppVersion.h"

#include <QCoreApplication>

namespace cutivo {

QString AppVersion::shortVersionString() {
    return QStringLiteral(CUTIVO_VERSION);
}

QString AppVersion::betaLabel() {
    return QCoreApplication::translate("AppVersion", "Version %1 Beta").arg(shortVersionString());
}

} // namespace cutivo
