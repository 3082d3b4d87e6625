/*
 * Paints the mole list's icons into square transparent images at run time. icon() picks one of
 * three shapes by name: a coloured diagnosis badge looked up in a fixed table, a filled reply
 * arrow, or a back chevron. Each shape is laid out in fractions of the image side, so one set of
 * coordinates serves any size and pixel ratio.
 */
#include "ui/MoleListArtwork.h"

#include "core/NamedColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cutivo {

namespace {

// One diagnosis badge: the icon name it answers to, the fill of its circle and the white letter
// drawn on top.
struct Badge {
    const char* name;
    QColor color;
    const char* letter; // empty: a drawn symbol
};

// Searches the table in order and returns a pointer into the static array, which stays valid for
// the life of the program, or nullptr for a name not listed.
const Badge* badgeFor(const QString& name) {
    static const Badge badges[] = {
        {"icon-diagnosis-followup", QColor(52, 120, 196), "F"},
        {"icon-diagnosis-retake", QColor(230, 150, 40), "R"},
        {"icon-diagnosis-physicalexam", QColor(130, 90, 170), "P"},
        {"icon-diagnosis-normal", QColor(60, 160, 90), ""},
        {"icon-diagnosis-referral", QColor(0, 172, 168), ""},
        {"icon-diagnosis-biopsied", QColor(200, 60, 60), "B"},
        {"icon-diagnosis-other", QColor(120, 120, 120), "?"},
        {"icon-submit-mole", QColor(220, 104, 91), "!"},
    };
    for (const Badge& badge : badges) {
        if (name == QLatin1String(badge.name)) {
            return &badge;
        }
    }
    return nullptr;
}

// Coordinates are fractions of the side s. For s = 40 the path starts at (6, 18), and the two
// curves form the arrow's bent tail.
QPainterPath replyArrow(qreal s) {
    // A bent arrow pointing left, as a reply mark.
    QPainterPath path;
    path.moveTo(0.15 * s, 0.45 * s);
    path.lineTo(0.45 * s, 0.18 * s);
    path.lineTo(0.45 * s, 0.34 * s);
    path.cubicTo(0.75 * s, 0.34 * s, 0.88 * s, 0.55 * s, 0.85 * s, 0.82 * s);
    path.cubicTo(0.75 * s, 0.62 * s, 0.62 * s, 0.56 * s, 0.45 * s, 0.56 * s);
    path.lineTo(0.45 * s, 0.72 * s);
    path.closeSubpath();
    return path;
}

// Fills a circle inset by 5% of the side, then switches to a white round-capped stroke one tenth
// of the side wide for the mark drawn on top.
void drawBadge(QPainter& painter, const Badge& badge, qreal s) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.color);
    painter.drawEllipse(QRectF(0.05 * s, 0.05 * s, 0.9 * s, 0.9 * s));
    painter.setPen(QPen(Qt::white, 0.1 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QString name = QLatin1String(badge.name);
    // The two badges with an empty letter are matched by name and drawn as strokes; every other
    // badge falls through to its letter.
    if (name == QLatin1String("icon-diagnosis-normal")) {
        QPainterPath tick;
        tick.moveTo(0.28 * s, 0.52 * s);
        tick.lineTo(0.44 * s, 0.68 * s);
        tick.lineTo(0.72 * s, 0.34 * s);
        painter.drawPath(tick);
        return;
    }
    if (name == QLatin1String("icon-diagnosis-referral")) {
        painter.drawLine(QPointF(0.28 * s, 0.5 * s), QPointF(0.7 * s, 0.5 * s));
        painter.drawLine(QPointF(0.54 * s, 0.33 * s), QPointF(0.72 * s, 0.5 * s));
        painter.drawLine(QPointF(0.54 * s, 0.67 * s), QPointF(0.72 * s, 0.5 * s));
        return;
    }
    QFont font = painter.font();
    font.setBold(true);
    // The letter is 55% of the side high and at least 1 pixel; a 20-pixel image gives lround(11.0)
    // = 11.
    font.setPixelSize(qMax(1, int(std::lround(0.55 * s))));
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QLatin1String(badge.letter));
}

} // namespace

QImage MoleListArtwork::icon(const QString& name, int sizePoints, qreal pixelRatio) {
    const Badge* badge = badgeFor(name);
    const bool reply =
        name == QLatin1String("reply_red_icon") || name == QLatin1String("reply_white_icon");
    const bool back = name == QLatin1String("back_arrow");
    if (badge == nullptr && !reply && !back) {
        return {};
    }
    // Drawing is done in device pixels: 24 points at ratio 2 gives 48 pixels, and
    // setDevicePixelRatio below makes the image still lay out as 24 points. The qMax stops a zero
    // or tiny size from producing an empty image.
    const int pixels = qMax(1, int(std::lround(sizePoints * pixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // The fill is needed because a new QImage holds uninitialised pixel data.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = pixels;
    if (badge != nullptr) {
        drawBadge(painter, *badge, s);
    } else if (reply) {
        painter.setPen(Qt::NoPen);
        // The white arrow is for the row of the selected mole, where the red one would not stand
        // out.
        painter.setBrush(name == QLatin1String("reply_white_icon") ? QColor(Qt::white)
                                                                   : NamedColors::redNevaloColor());
        painter.drawPath(replyArrow(s));
    } else {
        painter.setPen(
            QPen(NamedColors::darkBlue(), 0.12 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath chevron;
        chevron.moveTo(0.62 * s, 0.2 * s);
        chevron.lineTo(0.32 * s, 0.5 * s);
        chevron.lineTo(0.62 * s, 0.8 * s);
        painter.drawPath(chevron);
    }
    // Painting is ended explicitly so the drawing is finished before the pixel ratio is set and
    // the image is returned.
    painter.end();
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

} // namespace cutivo
