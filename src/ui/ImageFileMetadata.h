#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

namespace cutivo {

// The metadata text an imported picture carries in its `specs`: the JSON object with "App",
// "AppVersion", and from the file itself "Orientation", "ImageWidth", "ImageHeight" (as stored,
// before any turn) and "DateTime" (the file's creation time, else now). A property the file
// lacks is left out.
class ImageFileMetadata {
public:
    static constexpr const char* kAppName = "Cutivo Desktop";

    struct Properties {
        std::optional<int> orientation;
        std::optional<QSize> pixelSize;
    };

    static QString metadataText(const Properties& properties, const QDateTime& dateTime,
                                const QString& appVersion);
    // The file's birth time where the file system records it; otherwise now.
    static QDateTime creationDate(const QString& path);

    // The orientation recorded in a metadata text written by this program; pictures from
    // elsewhere are shown as stored.
    static std::optional<int> orientationWrittenHere(const QString& specs);
};

} // namespace cutivo
