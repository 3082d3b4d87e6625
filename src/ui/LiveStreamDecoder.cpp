/*
 * Decodes pictures on the global thread pool, one at a time. decode either starts a job or parks
 * the picture in waiting_. The job posts its frame back to the object's thread, where finished
 * emits it and starts any parked picture. A generation counter lets stop discard a result still
 * under way, and weak copies of alive_ expire on destruction so late jobs leave the object alone.
 */
#include "ui/LiveStreamDecoder.h"

#include <QPointer>
#include <QThreadPool>

#include "link/LinkPictureDecoder.h"
#include "log/Log.h"

namespace cutivo {

LiveStreamDecoder::LiveStreamDecoder(QObject* parent)
    : QObject(parent) {}

LiveStreamDecoder::~LiveStreamDecoder() = default;

QImage LiveStreamDecoder::frameFrom(const QByteArray& encodedPicture) {
    if (encodedPicture.isEmpty() || encodedPicture.size() > kMaxPictureBytes) {
        return {};
    }
    const LinkPictureDecoder::Result result =
        LinkPictureDecoder::decode(encodedPicture, kMaxPixels);
    if (!result.ok()) {
        return {};
    }
    QImage frame = result.picture;
    if (frame.width() > kMaxFrameSide || frame.height() > kMaxFrameSide) {
        // For example, 4000×3000 becomes 1600×1200; frames within 1600 on both sides pass
        // unchanged.
        frame = frame.scaled(kMaxFrameSide, kMaxFrameSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return frame;
}

void LiveStreamDecoder::decode(const QByteArray& encodedPicture) {
    // This is the same bound as in frameFrom, checked here so a refused picture never occupies the
    // worker.
    if (encodedPicture.isEmpty() || encodedPicture.size() > kMaxPictureBytes) {
        LOG_INFO("Live stream picture refused: {} bytes", encodedPicture.size());
        return;
    }
    if (busy_) {
        waiting_ = encodedPicture; // only the newest waiting picture is kept
        return;
    }
    start(encodedPicture);
}

void LiveStreamDecoder::start(const QByteArray& encodedPicture) {
    busy_ = true;
    // The generation is captured by value so that finished can tell whether stop ran in the
    // meantime.
    const quint64 generation = generation_;
    std::weak_ptr<char> alive = alive_;
    QPointer<LiveStreamDecoder> self(this);
    QThreadPool::globalInstance()->start([self, alive, generation, encodedPicture] {
        const QImage frame = frameFrom(encodedPicture);
        // The job skips posting when the decoder has already been destroyed.
        if (alive.expired()) {
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, alive, generation, frame] {
                if (!alive.expired() && self != nullptr) {
                    self->finished(generation, frame);
                }
            },
            Qt::QueuedConnection);
    });
}

void LiveStreamDecoder::finished(quint64 generation, const QImage& frame) {
    // busy_ is cleared here and set again by start when a picture is waiting.
    busy_ = false;
    if (generation == generation_ && !frame.isNull()) {
        emit frameDecoded(frame);
    } else if (frame.isNull()) {
        LOG_INFO("Live stream picture could not be decoded");
    }
    if (!waiting_.isEmpty()) {
        const QByteArray next = std::exchange(waiting_, QByteArray());
        start(next);
    }
}

void LiveStreamDecoder::stop() {
    waiting_.clear();
    // busy_ stays set until the job under way reports back; the generation check then drops its
    // frame.
    ++generation_;
}

} // namespace cutivo
