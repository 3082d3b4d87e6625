#pragma once

#include <QByteArray>
#include <QStringList>

#include "PlatformStore.h"

namespace cutivo::platform {

// The case report of one diagnosis as a one-page PDF: patient, mole, checkup and diagnosis.
class CaseReportPdf {
public:
    explicit CaseReportPdf(PlatformStore& store);

    QByteArray render(const StoredRecord& diagnosis);
    QStringList lines(const StoredRecord& diagnosis);

    // A plain PDF page of text lines in Helvetica (Latin-1; other characters become "?").
    static QByteArray page(const QStringList& lines);

private:
    PlatformStore& store_;
};

} // namespace cutivo::platform
