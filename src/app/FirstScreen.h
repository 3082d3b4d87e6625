/*
 * Names the three first screens as lower-case words for log lines. A value outside the enum gives
 * an empty string.
 */
#pragma once

#include <QString>

namespace cutivo {

enum class FirstScreen { Login, Download, Main };

inline QString firstScreenName(FirstScreen screen) {
    switch (screen) {
    case FirstScreen::Login:
        return QStringLiteral("login");
    case FirstScreen::Download:
        return QStringLiteral("download");
    case FirstScreen::Main:
        return QStringLiteral("main");
    }
    return {};
}

} // namespace cutivo
