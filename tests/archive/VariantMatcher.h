/*
 * Test helper that walks two QVariants side by side and reports the first mismatch with a path
 * such as value[2].key. Lists are compared item by item in order, maps by their key lists and then
 * key by key, and leaves by type and then value. Recursion stops at the first failing child and
 * returns its failure unchanged.
 */
#pragma once

#include <string>

#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

namespace cutivo {

// Compares decoded values strictly: same type at every level, then the same value
// (QVariant's own == treats 1, 1.0 and true as equal).
inline ::testing::AssertionResult sameValue(const QVariant& actual, const QVariant& expected,
                                            const std::string& path = "value") {
    // Type ids must match first, so a double 1.0 never passes for an int 1. An invalid QVariant is
    // printed as null.
    if (actual.typeId() != expected.typeId() || actual.isValid() != expected.isValid())
        return ::testing::AssertionFailure()
               << path << ": type " << (actual.isValid() ? actual.typeName() : "null")
               << " instead of " << (expected.isValid() ? expected.typeName() : "null");
    if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        // Sizes are compared before items, so a shorter list fails here with both counts instead
        // of on a missing element.
        if (a.size() != e.size())
            return ::testing::AssertionFailure()
                   << path << ": " << a.size() << " items instead of " << e.size();
        for (qsizetype i = 0; i < a.size(); ++i) {
            auto result = sameValue(a[i], e[i], path + "[" + std::to_string(i) + "]");
            if (!result)
                return result;
        }
        return ::testing::AssertionSuccess();
    }
    if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // QVariantMap keeps its keys sorted, so the two key lists are equal only when both maps
        // hold exactly the same keys.
        if (a.keys() != e.keys())
            return ::testing::AssertionFailure()
                   << path << ": keys " << a.keys().join(',').toStdString() << " instead of "
                   << e.keys().join(',').toStdString();
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            auto result =
                sameValue(a.value(it.key()), it.value(), path + "." + it.key().toStdString());
            if (!result)
                return result;
        }
        return ::testing::AssertionSuccess();
    }
    // Date-times are compared as milliseconds since the epoch and printed in ISO form with
    // milliseconds. Equal instants go on to the general comparison below.
    if (expected.typeId() == QMetaType::QDateTime &&
        actual.toDateTime().toMSecsSinceEpoch() != expected.toDateTime().toMSecsSinceEpoch())
        return ::testing::AssertionFailure()
               << path << ": " << actual.toDateTime().toString(Qt::ISODateWithMs).toStdString()
               << " instead of " << expected.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    if (actual != expected)
        return ::testing::AssertionFailure() << path << ": " << actual.toString().toStdString()
                                             << " instead of " << expected.toString().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace cutivo
