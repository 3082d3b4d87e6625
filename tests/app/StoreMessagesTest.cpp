/*
 * Checks the text of the store's user messages: each must contain a given phrase, compared without
 * regard to case, and none may contain "Deleting". It also checks which startup problems count as
 * key problems and how two store problems map to startup problems.
 */
#include <gtest/gtest.h>

#include "app/StoreMessages.h"

namespace cutivo {
namespace {

// Each message says what happened and what to do; none claims a deletion that did not happen.
TEST(StoreMessages, SayWhatHappenedAndWhatToDo) {
    struct Case {
        QString text;
        const char* mustSay;
    };
    // A message listed twice is checked for two phrases.
    const Case cases[] = {
        {StoreMessages::saveFailure(SaveFailure::KeyStoreLocked), "key store"},
        {StoreMessages::saveFailure(SaveFailure::KeyStoreLocked), "Unlock"},
        {StoreMessages::saveFailure(SaveFailure::DiskFull), "disk is full"},
        {StoreMessages::saveFailure(SaveFailure::StoreBusy), "in use"},
        {StoreMessages::keyStoreLockedNotice(), "locked"},
        {StoreMessages::startupProblem(StartupProblem::StoreInUse, "/data"), "in use"},
        {StoreMessages::startupProblem(StartupProblem::DiskFull), "disk is full"},
        {StoreMessages::startupProblem(StartupProblem::KeyMissing), "no longer holds the key"},
        {StoreMessages::startupProblem(StartupProblem::KeyMissing), "nothing is deleted"},
        {StoreMessages::startupProblem(StartupProblem::KeyDifferent), "different key"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.text.contains(QLatin1String(c.mustSay), Qt::CaseInsensitive))
            << c.text.toStdString() << " should say " << c.mustSay;
        // "nothing is deleted" passes this check, since "deleted" does not contain "deleting".
        EXPECT_FALSE(c.text.contains("Deleting", Qt::CaseInsensitive)) << c.text.toStdString();
    }
    for (StartupProblem problem : {StartupProblem::StoreInUse, StartupProblem::StoreBusy,
                                   StartupProblem::DiskFull, StartupProblem::StoreUnusable}) {
        // None of these four non-key problems may be treated as a key problem.
        EXPECT_FALSE(isKeyProblem(problem));
    }
    EXPECT_EQ(StoreMessages::problemOf(LocalStore::Problem::InUse), StartupProblem::StoreInUse);
    EXPECT_EQ(StoreMessages::problemOf(LocalStore::Problem::DiskFull), StartupProblem::DiskFull);
}

} // namespace
} // namespace cutivo
