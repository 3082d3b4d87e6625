// molegen OUTDIR [--seed N] [--moles N] [--difficulty easy|moderate|hard] [--size WxH]
//        [--scene torso|arm|leg|two-legs] [--new N] [--gone N] [--hair-across-moles]
//        [--hard-shadows] [--strong-lighting]
// Writes a generated photograph pair (reference.png, moving.png) and truth.json with the true
// position of every mole in both photographs, which moles are new, gone or grown.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <opencv2/imgcodecs.hpp>

#include "engine/testing/SyntheticPhotoGenerator.h"

namespace {

using cutivo::Deformation;
using cutivo::SyntheticPhotoOptions;

// Upper bound for --moles, --new and --gone, and the range allowed for each side of --size.
constexpr int kMaxMoles = 500;
constexpr int kMinSide = 200;
constexpr int kMaxSide = 4000;

// These names are used both to parse --difficulty and to write truth.json, so both always use the
// same spelling. The empty string is reached only for a value outside the three enumerators.
const char* nameOf(Deformation deformation) {
    switch (deformation) {
    case Deformation::Easy:
        return "easy";
    case Deformation::Moderate:
        return "moderate";
    case Deformation::Hard:
        return "hard";
    }
    return "";
}

// Matches against the names nameOf produces. deformation is left untouched when nothing matches.
bool parseDifficulty(const QString& text, Deformation& deformation) {
    for (Deformation d : {Deformation::Easy, Deformation::Moderate, Deformation::Hard}) {
        if (text == nameOf(d)) {
            deformation = d;
            return true;
        }
    }
    return false;
}

// Same naming scheme for scenes: the parser and truth.json share these strings.
const char* nameOf(cutivo::SceneKind scene) {
    switch (scene) {
    case cutivo::SceneKind::Torso:
        return "torso";
    case cutivo::SceneKind::Arm:
        return "arm";
    case cutivo::SceneKind::Leg:
        return "leg";
    case cutivo::SceneKind::TwoLegs:
        return "two-legs";
    }
    return "";
}

// Matches against the four scene names from nameOf. scene is left untouched when nothing matches.
bool parseScene(const QString& text, cutivo::SceneKind& scene) {
    for (auto kind : {cutivo::SceneKind::Torso, cutivo::SceneKind::Arm, cutivo::SceneKind::Leg,
                      cutivo::SceneKind::TwoLegs}) {
        if (text == nameOf(kind)) {
            scene = kind;
            return true;
        }
    }
    return false;
}

// The pattern allows 1 to 5 digits per side, so toInt cannot overflow. Width and height are stored
// before the range check, but a false return stops the parse. For example, "600x900" passes, while
// "100x900" and "12345x1" fail.
bool parseSize(const QString& text, SyntheticPhotoOptions& options) {
    const auto match = QRegularExpression("^(\\d{1,5})x(\\d{1,5})$").match(text);
    if (!match.hasMatch()) {
        return false;
    }
    options.width = match.captured(1).toInt();
    options.height = match.captured(2).toInt();
    return options.width >= kMinSide && options.height >= kMinSide && options.width <= kMaxSide &&
           options.height <= kMaxSide;
}

// args[0] is the program name and is skipped. Options may come in any order around a single
// folder. An option that needs a value but comes last falls through to the final else and fails,
// as does a second folder or an unknown "--" argument. Without a folder the parse fails.
bool parseArguments(const QStringList& args, QString& folder, SyntheticPhotoOptions& options) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == "--seed" && hasValue) {
            // toUInt clears ok for text that is not a non-negative number fitting in 32 bits.
            options.seed = args[++i].toUInt(&ok);
        } else if (arg == "--moles" && hasValue) {
            options.moleCount = args[++i].toInt(&ok);
            // At least 2 moles are required, and at most kMaxMoles.
            ok = ok && options.moleCount >= 2 && options.moleCount <= kMaxMoles;
        } else if (arg == "--difficulty" && hasValue) {
            ok = parseDifficulty(args[++i], options.deformation);
        } else if (arg == "--size" && hasValue) {
            ok = parseSize(args[++i], options);
        } else if (arg == "--scene" && hasValue) {
            ok = parseScene(args[++i], options.scene);
        } else if (arg == "--new" && hasValue) {
            options.newMoles = args[++i].toInt(&ok);
            ok = ok && options.newMoles >= 0 && options.newMoles <= kMaxMoles;
        } else if (arg == "--gone" && hasValue) {
            options.goneMoles = args[++i].toInt(&ok);
            ok = ok && options.goneMoles >= 0 && options.goneMoles <= kMaxMoles;
        } else if (arg == "--hair-across-moles") {
            options.hairAcrossMoles = true;
        } else if (arg == "--hard-shadows") {
            options.hardShadows = true;
        } else if (arg == "--strong-lighting") {
            options.strongLighting = true;
        } else if (!arg.startsWith("--") && folder.isEmpty()) {
            folder = arg;
        } else {
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    return !folder.isEmpty();
}

QJsonObject pointToJson(cv::Point2f p) {
    return QJsonObject{{"x", p.x}, {"y", p.y}};
}

// One entry per generated mole, with its position in each photograph and flags for whether it
// appears in each and whether it grew. The options follow, so a run can be repeated from the file
// alone.
QJsonDocument truthDocument(const cutivo::SyntheticPhotoPair& pair,
                            const SyntheticPhotoOptions& options) {
    QJsonArray moles;
    for (const cutivo::SyntheticMole& mole : pair.moles) {
        moles.append(QJsonObject{{"reference", pointToJson(mole.reference)},
                                 {"moving", pointToJson(mole.moving)},
                                 {"inReference", mole.inReference},
                                 {"inMoving", mole.inMoving},
                                 {"grown", mole.grown},
                                 {"radius", mole.radius}});
    }
    // The seed is stored as a qint64 so that every value of the unsigned seed fits as a JSON
    // integer.
    return QJsonDocument(QJsonObject{{"seed", static_cast<qint64>(options.seed)},
                                     {"difficulty", nameOf(options.deformation)},
                                     {"scene", nameOf(options.scene)},
                                     {"hairAcrossMoles", options.hairAcrossMoles},
                                     {"hardShadows", options.hardShadows},
                                     {"strongLighting", options.strongLighting},
                                     {"width", options.width},
                                     {"height", options.height},
                                     {"reference", "reference.png"},
                                     {"moving", "moving.png"},
                                     {"moles", moles}});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QString folder;
    SyntheticPhotoOptions options;
    if (!parseArguments(application.arguments(), folder, options)) {
        std::fprintf(stderr,
                     "usage: molegen OUTDIR [--seed N] [--moles N(2-%d)] "
                     "[--difficulty easy|moderate|hard] [--size WxH] "
                     "[--scene torso|arm|leg|two-legs] [--new N] [--gone N] "
                     "[--hair-across-moles] [--hard-shadows] [--strong-lighting]\n",
                     kMaxMoles);
        return 2;
    }
    // mkpath(".") creates the folder and any missing parents, and it succeeds if the folder
    // already exists.
    const QDir dir(folder);
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "molegen: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    cutivo::SyntheticPhotoGenerator generator(options);
    const cutivo::SyntheticPhotoPair pair = generator.generate();
    // The && short-circuits, so moving.png is not attempted when reference.png could not be
    // written.
    const bool written = cv::imwrite(dir.filePath("reference.png").toStdString(), pair.reference) &&
                         cv::imwrite(dir.filePath("moving.png").toStdString(), pair.moving);
    QFile truth(dir.filePath("truth.json"));
    // An existing truth.json is truncated. Any failed write, open or image leads to exit code 1.
    if (!written || !truth.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        truth.write(truthDocument(pair, options).toJson()) < 0) {
        std::fprintf(stderr, "molegen: cannot write into %s\n", qPrintable(folder));
        return 1;
    }
    // On success stdout holds only the folder's absolute path, for scripts to pick up.
    std::printf("%s\n", qPrintable(dir.absolutePath()));
    return 0;
}
