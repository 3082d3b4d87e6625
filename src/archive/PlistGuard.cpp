/*
 * Checks that a property list stays within Bounds before anything parses it. formOf tells the form
 * from the leading bytes: a binary header at offset 0, or an XML start after an optional UTF-8
 * byte order mark and whitespace. check sends binary input to checkBinary, which opens the object
 * table through BinaryPlist and walks references from the top object with ExpansionCounter. It
 * sends XML to checkXml, which scans tags. Each returns an empty string when the bytes pass and a
 * reason when they do not.
 */
#include "archive/PlistGuard.h"

#include "archive/BinaryPlist.h"

#include <optional>
#include <vector>

namespace cutivo {

namespace {

// References held by object `index`; nullopt when the object does not fit the object table.
std::optional<std::vector<qsizetype>> childrenOf(const BinaryPlist& plist, qsizetype index) {
    const auto object = plist.object(index);
    if (!object)
        return std::nullopt;
    std::vector<qsizetype> children;
    // Scalars hold no references, so they yield an empty list and count as a single leaf node in
    // ExpansionCounter.
    if (object->kind != BinaryPlist::Kind::Array && object->kind != BinaryPlist::Kind::Dict)
        return children;
    // A dictionary holds one key reference and one value reference per entry, so a dict of 3
    // entries yields 6 children, and keys are counted as nodes like values.
    const quint64 references =
        object->kind == BinaryPlist::Kind::Dict ? object->count * 2 : object->count;
    for (quint64 slot = 0; slot < references; ++slot) {
        // A negative result means the table cannot resolve this slot, and one bad slot rejects the
        // whole object.
        const qsizetype child = plist.reference(*object, slot);
        if (child < 0)
            return std::nullopt;
        children.push_back(child);
    }
    return children;
}

// Size of the tree the parser would build from each object, with cycle and depth checks.
class ExpansionCounter {
public:
    // nodes_ has one slot per object holding kUnvisited, kInProgress while the object is on the
    // current recursion path, or its finished subtree size, so each object's children are walked
    // at most once.
    ExpansionCounter(const BinaryPlist& plist, const PlistGuard::Bounds& bounds)
        : plist_(plist)
        , bounds_(bounds)
        , nodes_(size_t(plist.objectCount()), kUnvisited) {}

    // The top object starts at depth 1. Success is reported as an empty string, and failure
    // returns the reason stored by fail.
    QString countFrom(qsizetype index) {
        const auto nodes = count(index, 1);
        return nodes ? QString() : error_;
    }

private:
    static constexpr qsizetype kUnvisited = -1;
    static constexpr qsizetype kInProgress = -2;

    // Sizes add up once per reference. For example, an array holding 999 references to one string
    // counts 1 + 999 = 1000 nodes, and an outer array holding 1000 references to that array counts
    // 1 + 1000 * 1000 = 1,000,001. That is over the default maxNodes from a table of only three
    // objects.
    std::optional<qsizetype> count(qsizetype index, int depth) {
        qsizetype& known = nodes_[size_t(index)];
        // Meeting an object still marked in progress means it is reachable from itself, which
        // would make the parser recurse without end.
        if (known == kInProgress)
            return fail(QStringLiteral("binary property list refers to itself"));
        // A finished object returns its stored size without being walked again, which keeps the
        // walk linear in the number of references while the parent still adds the full size per
        // reference.
        if (known >= 0)
            return known;
        if (depth > bounds_.maxDepth)
            return fail(QStringLiteral("binary property list is nested too deeply"));
        known = kInProgress;
        const auto children = childrenOf(plist_, index);
        if (!children)
            return fail(QStringLiteral("binary property list has a malformed object"));
        qsizetype total = 1;
        for (const qsizetype child : *children) {
            const auto childNodes = count(child, depth + 1);
            if (!childNodes)
                return std::nullopt;
            total += *childNodes;
            // The limit is checked after each child, so total never exceeds maxNodes before an
            // addition, and each child's count is itself within maxNodes. The sum therefore stays
            // below 2 * maxNodes and cannot overflow.
            if (total > bounds_.maxNodes)
                return fail(QStringLiteral("binary property list expands to too many values"));
        }
        nodes_[size_t(index)] = total;
        return total;
    }

    // Returns nullopt_t so callers can write return fail(...) from a function returning an
    // optional.
    std::nullopt_t fail(const QString& reason) {
        error_ = reason;
        return std::nullopt;
    }

    const BinaryPlist& plist_;
    const PlistGuard::Bounds& bounds_;
    std::vector<qsizetype> nodes_;
    QString error_;
};

bool startsWith(const QByteArray& bytes, qsizetype from, const char* text) {
    // The bound check lets from equal the size, which gives an empty view and so false, rather
    // than slicing past the end.
    return from <= bytes.size() && QByteArrayView(bytes).sliced(from).startsWith(text);
}

} // namespace

PlistGuard::Form PlistGuard::formOf(const QByteArray& bytes) {
    // The binary header is matched only at offset 0; leading whitespace is skipped for XML alone.
    if (bytes.startsWith("bplist00"))
        return Form::Binary;
    // Skips a UTF-8 byte order mark, then whitespace, so "\xEF\xBB\xBF  <plist" is classed as XML
    // with start at 5.
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size() && QChar::isSpace(uchar(bytes.at(start))))
        ++start;
    if (startsWith(bytes, start, "<?xml") || startsWith(bytes, start, "<plist") ||
        startsWith(bytes, start, "<!DOCTYPE"))
        return Form::Xml;
    return Form::Unknown;
}

QString PlistGuard::check(const QByteArray& bytes, const Bounds& bounds) {
    switch (formOf(bytes)) {
    case Form::Binary:
        return checkBinary(bytes, bounds);
    case Form::Xml:
        return checkXml(bytes, bounds);
    case Form::Unknown:
        break;
    }
    return QStringLiteral("not a property list");
}

QString PlistGuard::checkBinary(const QByteArray& bytes, const Bounds& bounds) {
    QString error;
    // The object count is bounded while the table is opened, before any reference is followed.
    const auto plist = BinaryPlist::open(bytes, bounds.maxObjects, &error);
    if (!plist)
        return error;
    ExpansionCounter counter(*plist, bounds);
    return counter.countFrom(plist->top());
}

// Tags give an upper bound of nesting and element count. Comments, character data,
// processing instructions and declarations are skipped whole: a closing tag written inside a
// comment must not lower the depth the parser will really reach.
QString PlistGuard::checkXml(const QByteArray& bytes, const Bounds& bounds) {
    // The tag budget is 2 * 16 * maxObjects, which is 6,400,000 with the default 200,000 objects.
    static constexpr int kElementsPerObject = 16;
    // Order matters: "<!--" and "<![CDATA[" must be tried before the bare "<!", or a comment would
    // end at its first '>' instead of at "-->".
    static const std::pair<const char*, const char*> kSkipped[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
    const qsizetype maxTags = 2 * kElementsPerObject * bounds.maxObjects;
    int depth = 0;
    qsizetype tags = 0;
    // Every '<' costs one tag against the budget, including closing tags and skipped sections.
    qsizetype at = bytes.indexOf('<');
    while (at >= 0) {
        if (++tags > maxTags)
            return QStringLiteral("XML property list has too many elements");
        qsizetype next = at + 1;
        bool skipped = false;
        for (const auto& [open, close] : kSkipped) {
            if (startsWith(bytes, at, open)) {
                // The closer is searched only after the opener, so for example "<?>" is not closed
                // by the opener's own '?'.
                const qsizetype end = bytes.indexOf(close, at + qsizetype(qstrlen(open)));
                if (end < 0)
                    return QStringLiteral("XML property list has an unterminated section");
                next = end + qsizetype(qstrlen(close));
                skipped = true;
                break;
            }
        }
        if (!skipped && (startsWith(bytes, at, "<array") || startsWith(bytes, at, "<dict"))) {
            const qsizetype end = bytes.indexOf('>', at);
            // A missing '>' gives -1, so the tag counts as opening. "<array/>" and "<dict/>" open
            // nothing and leave depth unchanged.
            const bool selfClosing = end > 0 && bytes.at(end - 1) == '/';
            if (!selfClosing && ++depth > bounds.maxDepth)
                return QStringLiteral("XML property list is nested too deeply");
        } else if (!skipped &&
                   (startsWith(bytes, at, "</array") || startsWith(bytes, at, "</dict"))) {
            // Closing tags lower the count, so depth tracks the current nesting rather than the
            // total number of containers.
            --depth;
        }
        at = bytes.indexOf('<', next);
    }
    return {};
}

} // namespace cutivo
