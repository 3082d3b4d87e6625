#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include "../support/DemoPlatform.h"
#include "../support/TestKeyring.h"
#include "sync/PlatformClient.h"

namespace cutivo::testing {

// One `cutivo-platform --demo` per test suite, named to the application through
// CUTIVO_BASE_URL while the suite runs. Call start() from SetUpTestSuite, stop() from
// TearDownTestSuite and expectRunningAndSignedOut() from SetUp.
class SuiteDemoPlatform {
public:
    static test::DemoPlatform* platform() { return platform_; }

    static void start() {
        if (!test::insideTestKeyring()) {
            return;
        }
        platform_ = new test::DemoPlatform;
        previousBaseUrl_ = qgetenv("CUTIVO_BASE_URL");
        if (platform_->start(QStringLiteral(CUTIVO_PLATFORM_EXE))) {
            qputenv("CUTIVO_BASE_URL", platform_->baseUrl.toUtf8());
        }
    }

    static void stop() {
        if (platform_ != nullptr) {
            qputenv("CUTIVO_BASE_URL", previousBaseUrl_);
        }
        delete platform_;
        platform_ = nullptr;
    }

    static void expectRunningAndSignedOut() {
        ASSERT_NE(platform_, nullptr);
        ASSERT_FALSE(platform_->baseUrl.isEmpty()) << "the platform did not start";
        PlatformClient::shared().setLoggedIn(false);
        PlatformClient::shared().setCsrfToken({});
    }

private:
    static inline test::DemoPlatform* platform_ = nullptr;
    static inline QByteArray previousBaseUrl_;
};

} // namespace cutivo::testing
