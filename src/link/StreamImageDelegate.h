#pragma once

#include <QByteArray>

namespace cutivo {

// Receiver of the phone's live pictures (the molebox while it is open).
class StreamImageDelegate {
public:
    virtual ~StreamImageDelegate() = default;
    virtual void streamImageReceived(const QByteArray& encodedPicture) = 0;
    virtual void streamStopped() = 0;
};

} // namespace cutivo
