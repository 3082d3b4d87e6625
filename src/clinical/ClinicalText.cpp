/*
 * Translates clinical English texts under the single Clinical context; the QString overload
 * returns empty input unchanged and otherwise looks up its UTF-8 form.
 */
#include "clinical/ClinicalText.h"

#include <QCoreApplication>

namespace cutivo {

QString ClinicalText::localized(const char* english) {
    return QCoreApplication::translate(kContext, english);
}

QString ClinicalText::localized(const QString& english) {
    if (english.isEmpty()) {
        return english;
    }
    const QByteArray key = english.toUtf8();
    return QCoreApplication::translate(kContext, key.constData());
}

} // namespace cutivo
