#pragma once

#include <QString>

namespace cutivo {

// The application's version texts as the screens show them.
class AppVersion {
public:
    // The short version string, e.g. "1.0.0".
    static QString shortVersionString();
    // "Version %1 Beta" with the short version string.
    static QString betaLabel();
};

} // namespace cutivo
