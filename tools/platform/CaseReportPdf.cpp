/*
 * Turns one diagnosis record into a one-page PDF case report. lines() collects labelled text lines
 * by reading the diagnosis, its patient, and, through the diagnosis's parent checkup, that
 * checkup's parent mole from store_, which is only read. page() writes those lines into a single
 * text stream and builds a minimal PDF file by hand: five numbered objects, a cross-reference
 * table of their byte offsets and a trailer. render() is lines() passed straight to page().
 */
#include "CaseReportPdf.h"

#include <QJsonObject>

namespace cutivo::platform {

namespace {

constexpr int kTop = 800;
constexpr int kLeft = 56;
constexpr int kLineHeight = 18;
constexpr int kMaxLines = 40;

// Maps each character to one Latin-1 byte: control characters and anything above 255 become '?'.
// Parentheses and backslash are escaped so they cannot end the PDF string literal early, so "a(b)"
// is written as a\(b\).
QByteArray pdfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char latin = c.unicode() >= 32 && c.unicode() < 256 ? char(c.unicode()) : '?';
        if (latin == '(' || latin == ')' || latin == '\\') {
            out += '\\';
        }
        out += latin;
    }
    return out;
}

// Numbers are formatted with QString::number so numeric fields still print. A missing or
// non-string value gives an empty string from toString().
QString field(const StoredRecord& record, const char* key) {
    const QJsonValue value = record.fields.value(key);
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString();
}

} // namespace

CaseReportPdf::CaseReportPdf(PlatformStore& store)
    : store_(store) {}

QStringList CaseReportPdf::lines(const StoredRecord& diagnosis) {
    QStringList lines{"Case report", ""};
    if (auto patient = store_.find(diagnosis.patientSsid)) {
        lines << QStringLiteral("Patient: %1 %2")
                     .arg(field(*patient, "first_name"), field(*patient, "last_name"));
    }
    // The diagnosis's parent is treated as a checkup, and that checkup's parent as the mole. The
    // mole line appears only when both are found.
    if (auto checkup = store_.find(diagnosis.parentSsid)) {
        if (auto mole = store_.find(checkup->parentSsid)) {
            lines << QStringLiteral("Mole: %1 (%2)")
                         .arg(field(*mole, "tag"), field(*mole, "body_site"));
        }
        lines << QStringLiteral("Checkup: %1").arg(field(*checkup, "date"));
    }
    lines
        << QStringLiteral("Diagnosis by: %1").arg(field(diagnosis, "doctor"))
        << QStringLiteral("Date: %1").arg(field(diagnosis, "date"))
        << QStringLiteral("Primary diagnosis: %1").arg(field(diagnosis, "primary_diagnosis_name"))
        << QStringLiteral("Secondary diagnosis: %1")
               .arg(field(diagnosis, "secondary_diagnosis_name"))
        << QStringLiteral("Tertiary diagnosis: %1").arg(field(diagnosis, "tertiary_diagnosis_name"))
        << QStringLiteral("Biopsy type: %1").arg(field(diagnosis, "biopsy_type")) << ""
        << QStringLiteral("Notes:");
    // Each line of the notes becomes its own report line. Empty notes still add one blank line.
    for (const QString& line : field(diagnosis, "notes").split('\n')) {
        lines << line;
    }
    return lines;
}

QByteArray CaseReportPdf::render(const StoredRecord& diagnosis) {
    return page(lines(diagnosis));
}

QByteArray CaseReportPdf::page(const QStringList& lines) {
    // Selects font F1 at 12 points and starts at (56, 800) from the page's lower-left corner. TL
    // sets the leading, so each T* moves down 18 points.
    QByteArray content = "BT /F1 12 Tf " + QByteArray::number(kLeft) + ' ' +
                         QByteArray::number(kTop) + " Td " + QByteArray::number(kLineHeight) +
                         " TL\n";
    // Lines past kMaxLines are dropped. Forty lines at 18 points end near y = 80, still on the
    // 842-point-high page.
    for (qsizetype i = 0; i < lines.size() && i < kMaxLines; ++i) {
        content += '(' + pdfText(lines[i]) + ") Tj T*\n";
    }
    content += "ET\n";
    // Objects are numbered 1 to 5 in list order, and the "n 0 R" references inside them depend on
    // that order: catalog 1, pages 2, page 3, contents 4, font 5.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each offset is taken before its object is appended, because the cross-reference table must
    // point at the byte where "n 0 obj" starts.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the object count because entry 0 is the free-list head. Every
    // entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, a type letter and
    // the line end.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    // startxref gives the byte offset of the "xref" keyword recorded above.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace cutivo::platform
