// Builds the body-map assets from the MakeHuman source data: the posed, subdivided and
// normalised body meshes (compact binary), the 2D colour maps, the body-part outlines and the
// outline buttons. Deterministic: the same sources give the same files.
#include "BodyPoser.h"
#include "BodyRegions.h"
#include "BodySubdivider.h"
#include "ChartRenderer.h"
#include "MakeHumanBody.h"

#include "bodymap/BMMeshCodec.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include <cstdio>
#include <limits>

using namespace cutivo;

namespace {

// Every chart is this size; the body sits in its gender's map frame.
constexpr int kChartWidth = 520;
constexpr int kChartHeight = 1180;
// Colour the colour maps give to pixels with no body site.
const QRgb kNoSiteColor = qRgb(0xff, 0xff, 0xff);

struct Gender {
    QString name;
    QStringList targets;
    float palmX; // where the camera presets look for the left palm
    // The gender's 2D map frame: its top, bottom and centre set the chart layout, and it is stored
    // with both mesh levels.
    BMMapFrame frame;
};

// Width and height are the same for every chart; only top, bottom and centre come from the frame.
ChartRenderer::Layout layoutFor(const BMMapFrame& frame) {
    return {kChartWidth, kChartHeight, frame.topBoundary2D, frame.bottomBoundary2D,
            frame.centerX2D};
}

// Soles at 0, head at 1, x centred: the frame the hand position is measured in.
struct Normaliser {
    float minY, height, centerX;
    // Only the first bodyVertices positions count toward the extent. y is shifted to start at 0
    // and x centred, while z is only scaled.
    explicit Normaliser(const std::vector<glm::vec3>& positions, std::size_t bodyVertices) {
        float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
        float left = low, right = high;
        for (std::size_t v = 0; v < bodyVertices; ++v) {
            low = std::min(low, positions[v].y);
            high = std::max(high, positions[v].y);
            left = std::min(left, positions[v].x);
            right = std::max(right, positions[v].x);
        }
        minY = low;
        height = high - low;
        centerX = (left + right) / 2.0f;
    }
    glm::vec3 apply(const glm::vec3& p) const {
        return {(p.x - centerX) / height, (p.y - minY) / height, p.z / height};
    }
};

// One past the highest index any quad uses, so vertices beyond it do not count toward the body's
// extent.
std::size_t bodyVertexCount(const MakeHumanBody& body) {
    int highest = 0;
    for (const auto& quad : body.quads)
        for (const int v : quad.positions)
            highest = std::max(highest, v);
    return std::size_t(highest) + 1;
}

glm::vec3 leftPalmCentre(const MakeHumanBody& body, const std::vector<glm::vec3>& posed) {
    const std::size_t count = bodyVertexCount(body);
    const Normaliser normaliser(posed, count);
    glm::vec3 sum(0.0f);
    int n = 0;
    for (std::size_t v = 0; v < count; ++v) {
        const std::string bone = body.dominantBone(int(v));
        // Takes vertices whose dominant bone is wrist.L or a metacarpal bone ending in L. If there
        // are none, the centre is the origin.
        if ((bone == "wrist.L" || bone.rfind("metacarpal", 0) == 0) && bone.back() == 'L') {
            sum += normaliser.apply(posed[v]);
            ++n;
        }
    }
    return n ? sum / float(n) : sum;
}

struct ArmPose {
    float down = 0.0f;       // about the forward axis, bringing the arms to the sides
    float back = 0.0f;       // upper arms swung back under the shoulders
    float straighten = 0.0f; // forearms swung back in line with the upper arms
};

std::vector<BodyPoser::Turn> turnsFor(const ArmPose& arms) {
    // The shoulder takes a quarter of the lowering so the armpit does not fold.
    const glm::vec3 forward(0.0f, 0.0f, 1.0f), across(1.0f, 0.0f, 0.0f);
    // The left side turns with sign -1 and the right with +1 about the forward axis, mirroring the
    // lowering. With down = 0.8, the shoulder turns 0.2 and the upper arm 0.6 radians. The back
    // and straighten swings use the same sign on both sides.
    std::vector<BodyPoser::Turn> turns;
    for (const auto& [side, sign] :
         {std::pair{std::string(".L"), -1.0f}, std::pair{std::string(".R"), 1.0f}}) {
        turns.push_back({"shoulder01" + side, forward, sign * 0.25f * arms.down});
        turns.push_back({"upperarm01" + side, forward, sign * 0.75f * arms.down});
        turns.push_back({"upperarm01" + side, across, arms.back});
        turns.push_back({"lowerarm01" + side, across, arms.straighten});
    }
    return turns;
}

// Arms down beside the body with the left palm at `palmX`: the lowering by bisection (x
// shrinks as the arm comes down), the swings from where elbow and wrist land, a few rounds.
ArmPose solveArmPose(const MakeHumanBody& body, float palmX) {
    const BodyPoser poser(body);
    ArmPose arms;
    const auto lowerToPalmX = [&] {
        // Bisection from 0 to 80 degrees. A palm still wider than palmX means the arm must come
        // lower, so down becomes the new low bound. 24 halvings narrow the interval to 80 / 2^24
        // degrees, and each step poses the whole body again.
        float low = 0.0f, high = glm::radians(80.0f);
        for (int step = 0; step < 24; ++step) {
            arms.down = (low + high) / 2.0f;
            const float x = leftPalmCentre(body, poser.pose(turnsFor(arms))).x;
            (x > palmX ? low : high) = arms.down;
        }
    };
    // Four rounds, since each swing moves the palm sideways and the lowering must be solved again.
    for (int round = 0; round < 4; ++round) {
        lowerToPalmX();
        const auto turns = turnsFor(arms);
        const glm::vec3 shoulder = poser.joint(turns, "upperarm01.L");
        const glm::vec3 elbow = poser.joint(turns, "lowerarm01.L");
        const glm::vec3 wrist = poser.joint(turns, "wrist.L");
        // atan2 of forward offset over drop gives how far the upper arm leans in the side plane.
        // Adding it swings the elbow under the shoulder. The forearm's own lean, less the upper
        // arm's, adds to straighten.
        const float upperArmLean = std::atan2(elbow.z - shoulder.z, shoulder.y - elbow.y);
        arms.back += upperArmLean;
        arms.straighten += std::atan2(wrist.z - elbow.z, elbow.y - wrist.y) - upperArmLean;
    }
    // Keep half the elbow bend: the hands then sit at the height the palm views look at.
    arms.straighten *= 0.5f;
    // Halving the bend moves the palm, so the lowering is solved once more.
    lowerToPalmX();
    return arms;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write fails just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QJsonObject rectJson(const QString& image, int tag, const QRect& r) {
    return {{"image", image}, {"tag", tag},         {"x", r.x()},
            {"y", r.y()},     {"width", r.width()}, {"height", r.height()}};
}

using Group = BodyRegions::Group;

bool inGroups(Group g, std::initializer_list<Group> groups) {
    return std::find(groups.begin(), groups.end(), g) != groups.end();
}

// Buttons of the front/back chart: i = tag mod 100; sides as the viewer sees them.
QRect frontBackButton(const ChartRenderer& chart, const BodyRegions& regions, int i) {
    const int cx = chart.layout().centerX;
    auto box = [&](std::initializer_list<Group> groups, int viewerSide) {
        return chart.boundingBox([&, groups](int t, int col) {
            // viewerSide -1 takes both halves, 0 only columns left of the chart centre, and 1 the
            // centre column and those to its right.
            const bool sideOk = viewerSide < 0 || (viewerSide == 0 ? col < cx : col >= cx);
            return sideOk && inGroups(regions.groupOfTriangle(t), groups);
        });
    };
    // Cases 0 to 6 name their region. The default covers 7, the leg and foot at or right of
    // centre.
    switch (i) {
    case 0:
        return box({Group::Head}, -1);
    case 1:
        return box({Group::Arm, Group::Forearm, Group::Hand}, 0);
    case 2:
        return box({Group::Neck, Group::UpperTrunk, Group::LowerTrunk, Group::Pelvis}, -1);
    case 3:
        return box({Group::Arm, Group::Forearm, Group::Hand}, 1);
    case 4:
        return box({Group::Thigh}, 0);
    case 5:
        return box({Group::Thigh}, 1);
    case 6:
        return box({Group::Leg, Group::Foot}, 0);
    default:
        return box({Group::Leg, Group::Foot}, 1);
    }
}

// Buttons of a side chart. Both legs overlap there: the near leg takes the front half of the
// leg's box, the far leg the back half.
QRect sideButton(const ChartRenderer& chart, const BodyRegions& regions, int i,
                 bool frontOnScreenLeft) {
    auto box = [&](std::initializer_list<Group> groups) {
        return chart.boundingBox(
            [&, groups](int t, int) { return inGroups(regions.groupOfTriangle(t), groups); });
    };
    auto half = [&](QRect r, bool nearLeg) {
        // The near leg takes the front half, so with the front on screen left the near leg gets
        // the left half. An odd width gives the extra column to the right half: width 41 splits
        // into 20 and 21.
        const bool leftHalf = nearLeg == frontOnScreenLeft;
        const int w = r.width() / 2;
        return leftHalf ? QRect(r.x(), r.y(), w, r.height())
                        : QRect(r.x() + w, r.y(), r.width() - w, r.height());
    };
    // Rows 2 and 4 are the patient's right leg, 3 and 5 the left; from the left the right leg is
    // far.
    const bool rowIsRightLeg = i == 2 || i == 4;
    // In the left view frontOnScreenLeft is true, so rows 3 and 5 (left leg) are near; in the
    // right view rows 2 and 4 are.
    const bool nearLeg = frontOnScreenLeft ? !rowIsRightLeg : rowIsRightLeg;
    switch (i) {
    case 0:
        return box({Group::Head});
    case 1:
        return box({Group::Neck, Group::UpperTrunk, Group::LowerTrunk, Group::Pelvis});
    case 2:
    case 3:
        return half(box({Group::Thigh}), nearLeg);
    // The default covers rows 4 and 5.
    default:
        return half(box({Group::Leg, Group::Foot}), nearLeg);
    }
}

bool buildGender(const Gender& gender, const QString& source, const QString& out,
                 QJsonArray& buttons) {
    QString error;
    const auto body = MakeHumanBody::load(source, gender.targets, error);
    if (!body) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const ArmPose arms = solveArmPose(*body, gender.palmX);
    const auto posed = BodyPoser(*body).pose(turnsFor(arms));
    const glm::vec3 palm = leftPalmCentre(*body, posed);
    std::printf("%s: arms down %.1f, back %.1f, forearms %.1f degrees; left palm at (%.3f, %.3f)\n",
                qPrintable(gender.name), glm::degrees(arms.down), glm::degrees(arms.back),
                glm::degrees(arms.straighten), palm.x, palm.y);

    BMIndexedMesh mesh = BodySubdivider::subdivide(posed, body->texels, body->quads);
    // Encoding and decoding once means the charts are rendered from the mesh as the codec returns
    // it. A failed decode stops this gender.
    const auto decoded = BMMeshCodec::decode(BMMeshCodec::encode(mesh));
    if (!decoded)
        return false;
    const auto full = BMMeshCodec::expandLevel(*decoded, 0);
    const auto reduced = BMMeshCodec::expandLevel(*decoded, 1);
    const ChartRenderer::Layout layout = layoutFor(gender.frame);
    // The frames are set after that round trip, so only the second encode, the one written out,
    // carries them.
    mesh.levels[0].frame2D = gender.frame;
    mesh.levels[1].frame2D = gender.frame;
    for (const auto& [level, data] : {std::pair{0, full}, std::pair{1, reduced}}) {
        const BMMapFrame& f = mesh.levels[std::size_t(level)].frame2D;
        std::printf("  level %d: %d vertices, frame left %d right %d top %d bottom %d centre %d\n",
                    level, data->numberOfVertices(), f.leftBoundary2D, f.rightBoundary2D,
                    f.topBoundary2D, f.bottomBoundary2D, f.centerX2D);
    }
    const auto bytes = BMMeshCodec::encode(mesh);
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // The encoded bytes are written compressed with qCompress at level 9.
    if (!writeFile(out + "/body_" + gender.name + ".cbm", qCompress(raw, 9)))
        return false;

    // Regions use 8 triangles per quad to match the full level that the charts are rendered from.
    const BodyRegions regions(*body, BodySubdivider::kFullTrianglesPerQuad);
    using View = ChartRenderer::View;
    const ChartRenderer front(*full, layout, View::Front), back(*full, layout, View::Back);
    const ChartRenderer left(*full, layout, View::LeftSide), right(*full, layout, View::RightSide);
    for (const auto* chart : {&front, &back}) {
        const BMMapFrame& f = mesh.levels[0].frame2D;
        const QRect silhouette = chart->boundingBox([](int, int) { return true; });
        std::printf("  rendered %s silhouette: columns %d-%d rows %d-%d (frame %d-%d, %d-%d)\n",
                    chart == &front ? "front" : "back", silhouette.left(), silhouette.right(),
                    silhouette.top(), silhouette.bottom(), f.leftBoundary2D, f.rightBoundary2D,
                    f.topBoundary2D, f.bottomBoundary2D);
    }
    // Only the male body gets colour maps.
    if (gender.name == "male") {
        for (const auto& [chart, view, name] :
             {std::tuple{&front, View::Front, "front"}, std::tuple{&back, View::Back, "back"}}) {
            const QImage map = chart->colorMap(
                [&, view](int t) { return regions.siteOfTriangle(t, *full, view); }, kNoSiteColor);
            if (!map.save(out + QString("/bodymap_male_%1_colormap.png").arg(name)))
                return false;
        }
    }
    // Front and back outlines sit side by side, so back buttons are shifted right by one chart
    // width.
    QImage frontBack(layout.width * 2, layout.height, QImage::Format_RGB32);
    {
        QPainter painter(&frontBack);
        painter.drawImage(0, 0, front.outline());
        painter.drawImage(layout.width, 0, back.outline());
    }
    const QString frontBackName = "body_parts_" + gender.name + ".jpg";
    const QString leftName = "body_parts_left_" + gender.name + ".jpg";
    const QString rightName = "body_parts_right_" + gender.name + ".jpg";
    if (!frontBack.save(out + "/" + frontBackName, "JPG", 90) ||
        !left.outline().save(out + "/" + leftName, "JPG", 90) ||
        !right.outline().save(out + "/" + rightName, "JPG", 90))
        return false;
    // Tags are 100 + i for front, 200 + i for back, 300 + i for left and 400 + i for right: eight
    // front/back buttons and six side buttons each.
    for (int i = 0; i < 8; ++i) {
        buttons.append(rectJson(frontBackName, 100 + i, frontBackButton(front, regions, i)));
        buttons.append(rectJson(frontBackName, 200 + i,
                                frontBackButton(back, regions, i).translated(layout.width, 0)));
    }
    for (int i = 0; i < 6; ++i) {
        // The left view puts the body's front on screen left, at column cx - z s; the right view
        // puts it on the right.
        buttons.append(rectJson(leftName, 300 + i, sideButton(left, regions, i, true)));
        buttons.append(rectJson(rightName, 400 + i, sideButton(right, regions, i, false)));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Builds the body-map meshes and charts.");
    parser.addHelpOption();
    parser.addOption({"source", "MakeHuman source folder.", "folder"});
    parser.addOption({"out", "Output folder.", "folder"});
    parser.process(app);
    // showHelp prints the help and exits with code 1.
    if (!parser.isSet("source") || !parser.isSet("out"))
        parser.showHelp(1);
    const QString source = parser.value("source");
    const QString out = parser.value("out");
    QDir().mkpath(out);

    const QList<Gender> genders = {
        {"male",
         {"african-male-young.target", "asian-male-young.target", "caucasian-male-young.target"},
         0.161f,
         BMMapFrame::male()},
        {"female",
         {"african-female-young.target", "asian-female-young.target",
          "caucasian-female-young.target"},
         0.162f,
         BMMapFrame::female()}};
    QJsonArray buttons;
    // The first gender that fails ends the run with exit code 1, and the button file is not
    // written.
    for (const Gender& gender : genders)
        if (!buildGender(gender, source, out, buttons))
            return 1;
    const QJsonObject document{
        {"description", "Body-part buttons of the selection screen: tag and rectangle in pixels "
                        "of the outline image, origin top-left."},
        {"buttons", buttons}};
    // Returns 0 only when the button JSON file is written.
    return writeFile(out + "/body_part_buttons.json", QJsonDocument(document).toJson()) ? 0 : 1;
}
