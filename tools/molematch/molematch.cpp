// molematch REF MOV [--json] [--scale-for-matching]
// Runs the mole engine on two photographs and prints the pairs, their change values and the
// time taken. With --json every pair carries its kind: "landmark", "mole", "new" or "gone".
#include <chrono>
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "bridge/ImageBridge.h"
#include "cli/CommandLine.h"
#include "engine/MatchPairs.h"
#include "log/Log.h"
#include "picture/UtilMac.h"

namespace {

using cutivo::MoleDetectionTuple;
using cutivo::MoleMatching;

// Filled by parseArguments: the two photograph paths in REF, MOV order, and the two flags.
struct Arguments {
    QString reference;
    QString moving;
    bool json = false;
    bool scaleForMatching = false;
};

// Reads REF MOV [--json] [--scale-for-matching]; returns the exit code when the program stops.
std::optional<int> parseArguments(const QStringList& args, Arguments& parsed) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the moles of two photographs of the same body part and matches "
                       "them; prints the pairs, or a JSON document with --json."));
    parser.addPositionalArgument(QStringLiteral("REF"), QStringLiteral("Reference photograph."));
    parser.addPositionalArgument(QStringLiteral("MOV"), QStringLiteral("Moving photograph."));
    parser.addOptions({{QStringLiteral("json"), QStringLiteral("Print a JSON document.")},
                       {QStringLiteral("scale-for-matching"),
                        QStringLiteral("Scale the photographs as the application does.")}});
    // A value here means the program stops with that exit code, and it is passed straight up to
    // main.
    if (const std::optional<int> exit = cutivo::CommandLine::parse(parser, args)) {
        return exit;
    }
    const QStringList paths = parser.positionalArguments();
    // Exactly two positional arguments are required; fewer or more is a usage error.
    if (paths.size() != 2) {
        return cutivo::CommandLine::usageError(QStringLiteral("give two photographs, REF and MOV"));
    }
    parsed.json = parser.isSet(QStringLiteral("json"));
    parsed.scaleForMatching = parser.isSet(QStringLiteral("scale-for-matching"));
    parsed.reference = paths[0];
    parsed.moving = paths[1];
    return std::nullopt;
}

// Returns a null QImage after logging the reader's reason when the file cannot be read, and main
// checks for that. With --scale-for-matching the picture goes through UtilMac::imageConvertForFBI
// before matching.
QImage readPicture(const QString& path, bool scaleForMatching) {
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull()) {
        LOG_ERROR("Cannot read {}: {}", path.toStdString(), reader.errorString().toStdString());
        return {};
    }
    return scaleForMatching ? cutivo::UtilMac::imageConvertForFBI(picture) : picture;
}

// One object per detection with its coordinates and score, in the order the engine returned them.
QJsonArray tuplesToJson(const std::vector<MoleDetectionTuple>& tuples) {
    QJsonArray array;
    for (const MoleDetectionTuple& tuple : tuples) {
        array.append(QJsonObject{{"x", tuple.xPoint}, {"y", tuple.yPoint}, {"score", tuple.score}});
    }
    return array;
}

QJsonArray valuesToJson(const std::vector<double>& values) {
    QJsonArray array;
    for (double value : values) {
        array.append(value);
    }
    return array;
}

QJsonObject pointToJson(float x, float y) {
    return QJsonObject{{"x", x}, {"y", y}};
}

// Every pair in the engine's own order (landmarks first) with its kind and change measures:
// "landmark" and "mole" pairs were detected in both photographs, a "new" mole only in the moving
// one and a "gone" mole only in the reference one (the other side is its predicted position).
QJsonArray pairsToJson(const MoleMatching& engine) {
    QJsonArray pairs;
    for (const cutivo::MatchPairs::Pair& pair : cutivo::MatchPairs::of(engine)) {
        pairs.append(QJsonObject{{"kind", QString::fromStdString(pair.kind)},
                                 {"reference", pointToJson(pair.reference.x, pair.reference.y)},
                                 {"moving", pointToJson(pair.moving.x, pair.moving.y)},
                                 {"change", pair.change},
                                 {"area", pair.area},
                                 {"diameter", pair.diameter},
                                 {"blue", pair.blue},
                                 {"green", pair.green},
                                 {"red", pair.red},
                                 {"score", pair.score},
                                 {"referenceScore", pair.referenceScore},
                                 {"movingScore", pair.movingScore}});
    }
    return pairs;
}

// The header counts the reference list. Rows stop at the shorter of the two lists, and each row's
// score comes from the reference side.
void printText(const cutivo::MoleDetectionMacWrapper::TupleArrays& result, double seconds) {
    std::printf("%zu pairs in %.3f s\n", result[0].size(), seconds);
    for (size_t i = 0; i < result[0].size() && i < result[1].size(); ++i) {
        std::printf("%3zu  ref (%.4f, %.4f)  mov (%.4f, %.4f)  score %.3f\n", i,
                    result[0][i].xPoint, result[0][i].yPoint, result[1][i].xPoint,
                    result[1][i].yPoint, result[0][i].score);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("molematch"));
    Arguments arguments;
    if (const std::optional<int> exit = parseArguments(application.arguments(), arguments)) {
        return *exit;
    }
    // Both pictures are read before either is checked, so a failure on each side is logged.
    const QImage reference = readPicture(arguments.reference, arguments.scaleForMatching);
    const QImage moving = readPicture(arguments.moving, arguments.scaleForMatching);
    if (reference.isNull() || moving.isNull()) {
        // The log is flushed so that the read errors are written before the process exits.
        cutivo::Log::flush();
        return 1;
    }

    // The timing covers only the engine call; reading the files is not included.
    const auto start = std::chrono::steady_clock::now();
    cutivo::MoleDetectionMacWrapper wrapper;
    const auto result = cutivo::ImageBridge::findMolesForImage(wrapper, reference, moving);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Without --json only the text listing is printed, and the engine's internal values are not
    // read.
    if (!arguments.json) {
        printText(result, seconds);
        return 0;
    }
    // The JSON form reads further results from the engine object held inside the wrapper after the
    // run.
    const MoleMatching& engine = wrapper.wrapped;
    // The two sizes come from the engine's own images, not from the files on disk.
    const QJsonObject document{{"reference", tuplesToJson(result[0])},
                               {"moving", tuplesToJson(result[1])},
                               {"landmarkChangeValues", valuesToJson(engine.landmarksChangeValues)},
                               {"moleChangeValues", valuesToJson(engine.molesChangeValues)},
                               {"pairs", pairsToJson(engine)},
                               {"referenceSize", QJsonObject{{"width", engine.refImage.cols},
                                                             {"height", engine.refImage.rows}}},
                               {"movingSize", QJsonObject{{"width", engine.movingImage.cols},
                                                          {"height", engine.movingImage.rows}}},
                               {"seconds", seconds}};
    std::fputs(QJsonDocument(document).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
