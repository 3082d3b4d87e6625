// Writes rows into a store, one commit each, with the store's log checkpointed in the
// background, and prints the id of every committed row on its own line, with the count of
// background checkpoints so far: the tests kill it at some moment and check what it reported as
// committed. Usage: store_log_writer <store file>.
#include <QCoreApplication>
#include <cstdio>

#include "LogWriting.h"
#include "log/Log.h"
#include "model/CutivoModel.h"
#include "model/store/PersistentStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_log_writer <store file>\n");
        return 2;
    }
    cutivo::Log::setLevel(cutivo::Log::Level::Warning);
    cutivo::PersistentStore store(cutivo::CutivoModel::current());
    // A short log, so that background checkpoints and waits at the bound happen all along.
    store.setLogLimits({8, 64, 2000});
    QString error;
    if (!store.open(QString::fromLocal8Bit(argv[1]), &error) ||
        !cutivo::test::LogWriting::createTable(store.database())) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error));
        return 1;
    }
    const auto next = store.database().scalar(
        QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM log_test_rows"));
    // Bounded, should the test that runs it go away without stopping it.
    const qint64 first = next ? next->toLongLong() : 1;
    for (qint64 id = first; id < first + 3000; ++id) {
        if (!cutivo::test::LogWriting::commitRow(store.database(), id)) {
            std::fprintf(stderr, "commit failed: %s\n", qPrintable(store.database().lastError()));
            return 1;
        }
        std::printf("%lld %d\n", static_cast<long long>(id), store.checkpointer().stats().passes);
        std::fflush(stdout);
    }
    return 0;
}
