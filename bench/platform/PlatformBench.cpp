// The reference platform over loopback HTTP:
// - a load run: 20 clients of one practice upload and pull at once for a bounded time (60 s,
//   or --load-seconds=N), then the stored data is checked: one record per sync uuid, every
//   client's last field change present, no 5xx answer. Reports requests per second and
//   latency percentiles.
// - sign-in timing: wrong passwords for a known e-mail and attempts with unknown e-mails,
//   interleaved, at the standard PBKDF2 iteration count (--login-tries=N each).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "PlatformClient.h"
#include "PlatformProcess.h"

using namespace cutivo::platform::testing;

namespace {

// Set by readOwnFlags before any benchmark runs.
int gLoadSeconds = 60;
int gLoginTries = 30;
// Client i changes mole i % 3 through key i / 3. For i = 0..19 that is keys 0..6, all within
// kFieldKeys. Each (mole, key) pair therefore has exactly one writer, so its last confirmed value
// can be checked.
constexpr int kClients = 20;
constexpr int kSharedMoles = 3;
constexpr int kSharedUuids = 10;
// Pulls send this date as last_date, earlier than any record the run creates.
const std::string kReferenceDate = "2001-01-01 00:00:00 +00:00";
const QStringList kFieldKeys = {"x", "y", "x3d", "y3d", "z3d", "xn", "yn"};

using Clock = std::chrono::steady_clock;

// Missing keys give an empty string, which never equals "success".
QString resultOf(const QJsonObject& answer) {
    return answer.value("response").toObject().value("result").toString();
}

// -1 when the answer has no ssid.
qint64 ssidOf(const QJsonObject& answer) {
    return qint64(answer.value("response").toObject().value("ssid").toDouble(-1));
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Takes a copy, so sorting leaves the caller's order alone. The index is floor(fraction × n),
// clamped to the last element. With n = 200, 0.99 gives index 198 and 1.0 gives 199, the maximum.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

// What one client did and saw.
struct ClientLog {
    std::vector<double> latenciesMs;
    int serverErrors = 0; // 5xx
    int noAnswers = 0;    // the connection failed
    int refusals = 0;     // answered "failure"
    // Own-patient moles the platform confirmed; compared later with what it stored.
    int newMoles = 0;
    // -1 until the own patient is created.
    qint64 ownPatient = -1;
    // (shared mole, field) -> last value the platform confirmed
    std::map<std::pair<qint64, QString>, double> lastWritten;
};

class LoadClient {
public:
    // The platform and the shared vectors are held by reference. BM_LoadRun keeps them alive until
    // every thread has joined.
    LoadClient(int index, int port, const PlatformProcess& platform, qint64 sharedPatient,
               const std::vector<qint64>& sharedMoles, const QStringList& sharedUuids)
        : index_(index)
        , client_(port)
        , platform_(platform)
        , sharedPatient_(sharedPatient)
        , sharedMoles_(sharedMoles)
        , sharedUuids_(sharedUuids) {
        client_.keepConnectionOpen();
    }

    void run(Clock::time_point until) {
        // A failed sign-in counts as no answer, and the client then sends nothing.
        if (resultOf(client_.login(platform_.demoEmail(), platform_.demoPassword())) != "success") {
            ++log.noAnswers;
            return;
        }
        // Timed and classified like every later request. A refused creation leaves ownPatient at
        // -1.
        log.ownPatient = ssidOf(timed([&] {
            return client_.postMultipart("/account/patient",
                                         {{"first_name", "Load", "", ""},
                                          {"last_name", std::to_string(index_), "", ""},
                                          {"sync_uuid", newUuid().toStdString(), "", ""}});
        }));
        // Four request kinds in a fixed cycle until the deadline. A request begun just before the
        // deadline still completes.
        for (int step = 0; Clock::now() < until; ++step) {
            switch (step % 4) {
            case 0:
                // A true comparison adds 1.
                log.newMoles +=
                    resultOf(timed([&] {
                        return client_.postJson("/archive/mole", {{"patient_id", log.ownPatient},
                                                                  {"sync_uuid", newUuid()},
                                                                  {"tag", "own"}});
                    })) == "success";
                break;
            case 1: // the same record as other clients send at the same time
                timed([&] {
                    return client_.postJson(
                        "/archive/mole",
                        {{"patient_id", sharedPatient_},
                         {"sync_uuid", sharedUuids_[(index_ + step) % sharedUuids_.size()]},
                         {"tag", "shared"}});
                });
                break;
            case 2: { // this client's own field of a mole every client changes
                const qint64 mole = sharedMoles_[index_ % sharedMoles_.size()];
                const QString key = kFieldKeys[index_ / int(sharedMoles_.size())];
                // step only grows, so the last confirmed value is the one the check expects
                // stored.
                const double value = step;
                const QJsonObject answer = timed([&] {
                    return client_.postJson(
                        "/archive/mole",
                        {{"patient_id", sharedPatient_}, {"ssid", mole}, {key, value}});
                });
                if (resultOf(answer) == "success") {
                    log.lastWritten[{mole, key}] = value;
                }
                break;
            }
            // step % 4 == 3: a pull of all the shared patient's moles.
            default:
                timed([&] {
                    return client_.get("/archive/mole",
                                       {{"patient_id", std::to_string(sharedPatient_)},
                                        {"last_date", kReferenceDate}});
                });
                break;
            }
        }
    }

    ClientLog log;

private:
    // Every request records its latency and falls into at most one class. Status 0 is no answer,
    // 5xx is a server error, and any other non-success result is a refusal.
    template <typename Call> QJsonObject timed(Call call) {
        const Clock::time_point start = Clock::now();
        const QJsonObject answer = call();
        log.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const int status = answer.value("http_status").toInt();
        if (status == 0) {
            ++log.noAnswers;
        } else if (status >= 500) {
            ++log.serverErrors;
        } else if (resultOf(answer) != "success") {
            ++log.refusals;
        }
        return answer;
    }

    int index_;
    PlatformClient client_;
    const PlatformProcess& platform_;
    qint64 sharedPatient_;
    const std::vector<qint64>& sharedMoles_;
    const QStringList& sharedUuids_;
};

// Empty when the answer has no "object" array.
QJsonArray molesOf(PlatformClient& client, qint64 patient) {
    return client
        .get("/archive/mole",
             {{"patient_id", std::to_string(patient)}, {"last_date", kReferenceDate}})
        .value("object")
        .toArray();
}

// Records stored more than once under one sync uuid.
int duplicatesIn(const QJsonArray& moles) {
    // Counts every record after the first per uuid: three records with one uuid give 2. Records
    // lacking sync_uuid all share the empty key.
    std::map<QString, int> perUuid;
    int duplicates = 0;
    for (const QJsonValue& mole : moles) {
        duplicates += perUuid[mole.toObject().value("sync_uuid").toString()]++ > 0;
    }
    return duplicates;
}

// Each round starts its own platform, seeds shared data through a setup client, runs the clients
// on threads, then checks the stored data through a fresh sign-in.
void BM_LoadRun(benchmark::State& state) {
    for (auto _ : state) {
        PlatformProcess platform;
        if (!platform.started()) {
            state.SkipWithError("the platform did not start");
            return;
        }
        PlatformClient setup(platform.port());
        setup.login(platform.demoEmail(), platform.demoPassword());
        const qint64 sharedPatient = ssidOf(setup.postMultipart(
            "/account/patient",
            {{"first_name", "Shared", "", ""}, {"sync_uuid", newUuid().toStdString(), "", ""}}));
        std::vector<qint64> sharedMoles;
        for (int i = 0; i < kSharedMoles; ++i) {
            sharedMoles.push_back(ssidOf(setup.postJson(
                "/archive/mole",
                {{"patient_id", sharedPatient}, {"sync_uuid", newUuid()}, {"tag", "changed"}})));
        }
        QStringList sharedUuids;
        for (int i = 0; i < kSharedUuids; ++i) {
            sharedUuids << newUuid();
        }

        // Held through unique_ptr, so growing the vector never moves a client whose reference a
        // thread holds.
        std::vector<std::unique_ptr<LoadClient>> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<LoadClient>(
                i, platform.port(), platform, sharedPatient, sharedMoles, sharedUuids));
        }
        const Clock::time_point start = Clock::now();
        const Clock::time_point until = start + std::chrono::seconds(gLoadSeconds);
        std::vector<std::thread> threads;
        for (auto& client : clients) {
            threads.emplace_back([&client, until] { client->run(until); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Includes requests that overran the deadline.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        // Check what was stored.
        PlatformClient check(platform.port());
        check.login(platform.demoEmail(), platform.demoPassword());
        // Fetched once, after every thread has joined.
        const QJsonArray shared = molesOf(check, sharedPatient);
        int duplicates = duplicatesIn(shared);
        int lostUpdates = 0;
        int lostRecords = 0;
        std::vector<double> latencies;
        int serverErrors = 0;
        int noAnswers = 0;
        int refusals = 0;
        for (const auto& client : clients) {
            const ClientLog& log = client->log;
            latencies.insert(latencies.end(), log.latenciesMs.begin(), log.latenciesMs.end());
            serverErrors += log.serverErrors;
            noAnswers += log.noAnswers;
            refusals += log.refusals;
            const QJsonArray own = molesOf(check, log.ownPatient);
            duplicates += duplicatesIn(own);
            // Absolute difference, so both missing and extra own moles count. For example, 40
            // confirmed and 41 stored gives 1.
            lostRecords += std::abs(int(own.size()) - log.newMoles);
            // Each confirmed (mole, key) must appear in the shared pull with exactly the last
            // confirmed value. A mole absent from the pull counts as lost.
            for (const auto& [place, value] : log.lastWritten) {
                bool found = false;
                for (const QJsonValue& mole : shared) {
                    const QJsonObject object = mole.toObject();
                    if (qint64(object.value("ssid").toDouble()) == place.first) {
                        found = object.value(place.second).toDouble(-1) == value;
                    }
                }
                lostUpdates += !found;
            }
        }
        // Login is not timed, so only timed requests are counted.
        state.counters["requests"] = double(latencies.size());
        state.counters["requests_per_s"] = double(latencies.size()) / seconds;
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        state.counters["server_errors"] = serverErrors;
        state.counters["no_answer"] = noAnswers;
        state.counters["refusals"] = refusals;
        state.counters["duplicates"] = duplicates;
        state.counters["lost_updates"] = lostUpdates;
        state.counters["lost_records"] = lostRecords;
        std::fprintf(stderr,
                     "load run: %zu requests in %.1f s, %d 5xx, %d without answer, %d refusals, "
                     "%d duplicates, %d lost updates, %d lost records\n",
                     latencies.size(), seconds, serverErrors, noAnswers, refusals, duplicates,
                     lostUpdates, lostRecords);
        // The counters above are still reported when the round is marked as an error.
        if (serverErrors + noAnswers + refusals + duplicates + lostUpdates + lostRecords > 0) {
            state.SkipWithError("the platform lost, doubled or refused data under load");
        }
    }
}
// Real time, because the work runs on other threads.
BENCHMARK(BM_LoadRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Wrong passwords for a known e-mail against unknown e-mails, interleaved so that the load of
// the machine hits both alike. The medians should agree within noise.
void BM_LoginTiming(benchmark::State& state) {
    for (auto _ : state) {
        // Failed-login limits are raised far above the tries, so lockouts never change the timing
        // of later attempts.
        PlatformProcess platform({"--test-password-iterations", "600000",
                                  "--max-failed-logins-per-account", "100000",
                                  "--max-failed-logins-per-address", "100000"});
        if (!platform.started()) {
            state.SkipWithError("the platform did not start");
            return;
        }
        PlatformClient client(platform.port());
        std::vector<double> known;
        std::vector<double> unknown;
        for (int i = 0; i < gLoginTries; ++i) {
            // Even i tries the known e-mail first and odd i the unknown one first, so neither kind
            // always follows the other.
            for (const bool isKnown : {i % 2 == 0, i % 2 != 0}) {
                const QString email =
                    isKnown ? platform.demoEmail() : QStringLiteral("nobody%1@nowhere.test").arg(i);
                const Clock::time_point start = Clock::now();
                // The answer is ignored; only elapsed time matters.
                client.login(email, "not the password");
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                (isKnown ? known : unknown).push_back(ms);
            }
        }
        const double knownMedian = percentile(known, 0.5);
        const double unknownMedian = percentile(unknown, 0.5);
        state.counters["tries_each"] = gLoginTries;
        state.counters["known_median_ms"] = knownMedian;
        state.counters["unknown_median_ms"] = unknownMedian;
        state.counters["known_p90_ms"] = percentile(known, 0.9);
        state.counters["unknown_p90_ms"] = percentile(unknown, 0.9);
        // Positive when unknown e-mails take longer. The 1e-9 floor avoids dividing by a zero
        // median.
        state.counters["median_gap_pct"] =
            100.0 * (unknownMedian - knownMedian) / std::max(knownMedian, 1e-9);
    }
}
BENCHMARK(BM_LoginTiming)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Takes "--load-seconds=N" and "--login-tries=N" out of the arguments Google Benchmark reads.
void readOwnFlags(int* argc, char** argv) {
    // argv[0] is kept. Matched flags are dropped and the rest are compacted in order.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--load-seconds=", 0) == 0) {
            // 15 is the length of "--load-seconds=". atoi gives 0 for non-numbers, which the floor
            // raises to 1 s.
            gLoadSeconds = std::max(1, std::atoi(arg.c_str() + 15));
        } else if (arg.rfind("--login-tries=", 0) == 0) {
            // 14 is the length of "--login-tries="; the floor is 2.
            gLoginTries = std::max(2, std::atoi(arg.c_str() + 14));
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Runs before benchmark::Initialize, so the library never sees these flags.
    readOwnFlags(&argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
