#pragma once

#include <QDir>
#include <QString>

namespace cutivo::bench {

// The store file of the 1,000-patient practice that bench/model/store_bench generates:
// $STORE_BENCH_DIR/nevalo.sqlite, by default in the temporary folder.
inline QString practiceStorePath() {
    const QByteArray env = qgetenv("STORE_BENCH_DIR");
    const QString folder = env.isEmpty()
                               ? QDir::temp().filePath(QStringLiteral("cutivo-store-bench"))
                               : QString::fromLocal8Bit(env);
    return QDir(folder).filePath(QStringLiteral("nevalo.sqlite"));
}

} // namespace cutivo::bench
