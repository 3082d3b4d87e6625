/*
 * Drives LoginController through recording fakes and checks which screen follows a login. The
 * platform is asked first with trimmed input. When the platform fails or is not installed, the
 * offline login is tried with the text as typed. On platform success, the local patient check
 * alone decides between Main and Download. The completion is expected to run even when the
 * platform answers after the controller is gone, and a locked key store stops the login before
 * either attempt.
 */
#include <QVariantMap>
#include <gtest/gtest.h>

#include "ui/LoginController.h"

namespace cutivo {
namespace {

// A platform login and key store that record what they were given.
struct FakeLogin {
    // When installed is false, authenticate stays empty, which the controller takes as no
    // platform. When keyStoreAvailable is unset, that dependency stays empty too.
    bool installed = true;
    bool platformSucceeds = false;
    QVariant platformContent;
    bool offlineSucceeds = false;
    bool hasPatients = false;
    std::optional<bool> keyStoreAvailable; // absent: not asked

    QStringList platformCalls; // "email|password"
    QStringList offlineCalls;

    // Builds a new controller on every call, with lambdas that capture this, so the fake must
    // outlive each controller it builds. The fake platform answers synchronously, calling done
    // before authenticate returns.
    LoginController controller() {
        LoginController::Dependencies deps;
        if (installed) {
            deps.authenticate = [this](const QString& email, const QString& password,
                                       const LoginController::Completion& done) {
                platformCalls << email + QLatin1Char('|') + password;
                done(platformSucceeds, platformContent);
            };
        }
        deps.offlineLogin = [this](const QString& user, const QString& password) {
            offlineCalls << user + QLatin1Char('|') + password;
            return offlineSucceeds;
        };
        deps.hasPatientsOfCurrentDoctor = [this] { return hasPatients; };
        if (keyStoreAvailable) {
            deps.keyStoreAvailable = [this] { return *keyStoreAvailable; };
        }
        return LoginController(deps);
    }

    LoginController::Result login(const QString& email, const QString& password) {
        std::optional<LoginController::Result> result;
        controller().login(email, password, [&](const LoginController::Result& r) { result = r; });
        // Because the fake answers synchronously, a result must exist as soon as login() returns.
        // A missing result is reported, and an empty Result is returned so the test can go on.
        EXPECT_TRUE(result.has_value()) << "the login must always end";
        return result.value_or(LoginController::Result{});
    }
};

// One row per outcome. expected is the next screen, and offlineTried says whether the offline
// login must be called exactly once.
struct Case {
    const char* name;
    bool installed;
    bool platformSucceeds;
    bool offlineSucceeds;
    bool hasPatients;
    LoginController::Next expected;
    bool offlineTried;
};

class LoginControllerCases : public ::testing::TestWithParam<Case> {};

TEST_P(LoginControllerCases, ChoosesTheNextScreen) {
    const Case& c = GetParam();
    FakeLogin fake;
    fake.installed = c.installed;
    fake.platformSucceeds = c.platformSucceeds;
    fake.platformContent = QStringLiteral("Invalid credentials");
    fake.offlineSucceeds = c.offlineSucceeds;
    fake.hasPatients = c.hasPatients;

    const LoginController::Result result = fake.login("dr@clinic.test", "pw");
    EXPECT_EQ(result.next, c.expected);
    // With keyStoreAvailable never set here, nothing blocks the platform, so it is asked exactly
    // once whenever it is installed.
    EXPECT_EQ(fake.platformCalls.size(), c.installed ? 1 : 0);
    EXPECT_EQ(fake.offlineCalls.size(), c.offlineTried ? 1 : 0);
    // An error message appears for LoginError and for no other outcome.
    EXPECT_EQ(result.errorMessage.isEmpty(), c.expected != LoginController::Next::LoginError);
}

using Next = LoginController::Next;
// The rows fix the order of attempts. After a platform success the offline login is never tried,
// even when it would match, as PlatformWithoutPatients shows by going to Download. After a
// platform failure, an offline match goes to Main whether or not there are patients.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoginControllerCases,
    ::testing::Values(
        Case{"PlatformWithPatients", true, true, false, true, Next::Main, false},
        Case{"PlatformWithoutPatients", true, true, true, false, Next::Download, false},
        Case{"PlatformFailsOfflineMatches", true, false, true, false, Next::Main, true},
        Case{"PlatformFailsOfflineMatchesEvenWithPatients", true, false, true, true, Next::Main,
             true},
        Case{"BothFail", true, false, false, true, Next::LoginError, true},
        Case{"NoPlatformOfflineMatches", false, false, true, false, Next::Main, true},
        Case{"NoPlatformOfflineFails", false, false, false, false, Next::LoginError, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginControllerTest, PlatformGetsTrimmedValuesOfflineGetsTypedValues) {
    FakeLogin fake;
    // Trimming applies only to what the platform receives, and the inner space of "secret pw"
    // stays. The offline login gets the original text with its leading tab and trailing spaces.
    fake.login(" dr@clinic.test  ", "\tsecret pw ");
    EXPECT_EQ(fake.platformCalls, QStringList{"dr@clinic.test|secret pw"});
    EXPECT_EQ(fake.offlineCalls, QStringList{" dr@clinic.test  |\tsecret pw "});
}

TEST(LoginControllerTest, LoginErrorCarriesThePlatformFailure) {
    FakeLogin fake;
    fake.platformContent = QStringLiteral("Invalid credentials");
    EXPECT_EQ(fake.login("a@b.c", "x").errorMessage,
              "Couldn't log in to Orbanex via server or offline. Error: Invalid credentials");

    // The platform's failure content may be a string or a map; for a map its "message" value is
    // used. Either one is appended after the same fixed prefix.
    fake.platformContent = QVariantMap{{"message", "Account locked"}};
    EXPECT_EQ(fake.login("a@b.c", "x").errorMessage,
              "Couldn't log in to Orbanex via server or offline. Error: Account locked");
}

TEST(LoginControllerTest, WithoutPlatformTheErrorSaysSo) {
    FakeLogin fake;
    fake.installed = false;
    // With no platform, the message is built by loginErrorMessage from platformUnavailableText,
    // the same wrapping a platform failure text gets.
    EXPECT_EQ(fake.login("a@b.c", "x").errorMessage,
              LoginController::loginErrorMessage(LoginController::platformUnavailableText()));
    EXPECT_TRUE(LoginController::platformUnavailableText().contains("not available"));
}

TEST(LoginControllerTest, CompletionAfterTheControllerIsGoneStillDecides) {
    LoginController::Completion pending;
    std::optional<LoginController::Result> result;
    {
        LoginController::Dependencies deps;
        // authenticate only stores the completion and returns, so the controller is destroyed
        // inside the block before the platform answers.
        deps.authenticate = [&](const QString&, const QString&, LoginController::Completion done) {
            pending = std::move(done);
        };
        deps.offlineLogin = [](const QString&, const QString&) { return true; };
        LoginController(deps).login("a@b.c", "x",
                                    [&](const LoginController::Result& r) { result = r; });
    }
    ASSERT_TRUE(pending);
    // The late failure must still fall back to the offline login, which succeeds here, and deliver
    // Main to the caller's completion.
    pending(false, QStringLiteral("timeout"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->next, LoginController::Next::Main);
}

// A locked key store is named as such: the platform is not asked (its "not found" for a login it
// could not read back would mislead), and no offline login is tried.
TEST(LoginController, ALockedKeyStoreIsSaidPlainly) {
    FakeLogin fake;
    // platformSucceeds is set to show that the locked store wins even over a platform that would
    // let the login pass.
    fake.platformSucceeds = true;
    fake.keyStoreAvailable = false;
    const auto result = fake.login("dr@x.org", "pw");
    EXPECT_EQ(result.next, LoginController::Next::LoginError);
    EXPECT_EQ(result.errorMessage, LoginController::keyStoreLockedText());
    EXPECT_TRUE(result.errorMessage.contains("key store"));
    EXPECT_TRUE(result.errorMessage.contains("locked"));
    EXPECT_FALSE(result.errorMessage.contains("not found"));
    EXPECT_TRUE(fake.platformCalls.isEmpty());
    EXPECT_TRUE(fake.offlineCalls.isEmpty());

    // Once the store is available, the same fake logs in through the platform and, having no
    // patients, goes to Download.
    fake.keyStoreAvailable = true;
    EXPECT_EQ(fake.login("dr@x.org", "pw").next, LoginController::Next::Download);
}

} // namespace
} // namespace cutivo
