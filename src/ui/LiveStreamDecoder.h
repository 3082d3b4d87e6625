#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <memory>

namespace cutivo {

// Turns the phone's live camera pictures into frames off the main thread. One picture is
// decoded at a time; pictures arriving meanwhile replace each other, so a fast phone never
// queues work. Pictures over the byte or pixel bound are dropped; frames are reduced to fit
// `kMaxFrameSide` before they reach the main thread.
class LiveStreamDecoder : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 24'000'000;
    static constexpr int kMaxFrameSide = 1600;

    explicit LiveStreamDecoder(QObject* parent = nullptr);
    ~LiveStreamDecoder() override;

    void decode(const QByteArray& encodedPicture);
    // Forgets a waiting picture; a decode under way is not shown.
    void stop();
    bool isBusy() const { return busy_; }

    // Decodes and reduces one picture (any thread); null when the bytes are refused.
    static QImage frameFrom(const QByteArray& encodedPicture);

signals:
    void frameDecoded(const QImage& frame);

private:
    void start(const QByteArray& encodedPicture);
    void finished(quint64 generation, const QImage& frame);

    bool busy_ = false;
    QByteArray waiting_;
    quint64 generation_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace cutivo
