#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "../model/TestStore.h"
#include "../support/DemoPlatform.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "security/SecretStore.h"
#include "sync/HandleServerRequestMac.h"
#include "sync/PlatformClient.h"
#include "sync/ServerRequest.h"
#include "sync/SyncSession.h"
#include "../support/TestKeyring.h"

namespace cutivo::test {

// The signed-in state of a test: a store and the doctor found in it.
class TestSession : public SyncSession {
public:
    explicit TestSession(ManagedObjectContext& context)
        : context_(context) {}
    ManagedObjectContext* context() override { return &context_; }
    Doctor* currentDoctor() override { return doctor_; }
    void setCurrentDoctor(Doctor* doctor) override { doctor_ = doctor; }
    Patient* currentPatient() override { return patient_; }
    void setCurrentPatient(Patient* patient) { patient_ = patient; }

private:
    ManagedObjectContext& context_;
    Doctor* doctor_ = nullptr;
    Patient* patient_ = nullptr;
};

// Runs until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The outcome of one completion.
struct Outcome {
    bool called = false;
    bool success = false;
    QVariant content;
    int calls = 0;
    ServerRequest::Completion completion() {
        return [this](bool ok, const QVariant& value) {
            called = true;
            success = ok;
            content = value;
            ++calls;
        };
    }
    bool wait() {
        return waitUntil([this] { return called; });
    }
};

// The reference platform with its demo practice, on a free loopback port, and a client store.
// One platform serves every test of a suite; each test has a fresh client store.
class PlatformTest : public ::testing::Test {
protected:
    static inline DemoPlatform* shared = nullptr;
    QString baseUrl;
    QString email;
    QString password;
    std::unique_ptr<TestStore> store;
    std::unique_ptr<TestSession> session;
    HandleServerRequestMac handler;

    static void SetUpTestSuite() {
        if (!test::insideTestKeyring()) {
            return;
        }
        shared = new DemoPlatform;
        shared->start(QStringLiteral(CUTIVO_PLATFORM_EXE));
    }

    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override {
        if (!test::insideTestKeyring()) {
            GTEST_SKIP() << test::kNeedsTestKeyring;
        }
        ASSERT_NE(shared, nullptr);
        ASSERT_FALSE(shared->baseUrl.isEmpty()) << "the platform did not start";
        baseUrl = shared->baseUrl;
        email = shared->email;
        password = shared->password;
        store = std::make_unique<TestStore>();
        session = std::make_unique<TestSession>(store->context());
        PlatformClient::shared().setBaseUrl(QUrl(baseUrl));
        PlatformClient::shared().setLoggedIn(false);
        PlatformClient::shared().setCsrfToken({});
        ServerRequest::setSession(session.get());
        ServerRequest::setServerRequestHandler(&handler);
    }

    void TearDown() override {
        ServerRequest::setServerRequestHandler(nullptr);
        ServerRequest::setSession(nullptr);
        for (const char* service : {"Cutivo User", "Cutivo Service"}) {
            for (const QString& account : SecretStore::accounts(service).names) {
                SecretStore::remove(service, account);
            }
        }
    }

    ManagedObjectContext& context() { return store->context(); }

    // Signs in with the demo account; the doctor's record is fetched into the store.
    void login() {
        Outcome outcome;
        ServerRequest::authenticateUsingEmail(email, password, false, outcome.completion());
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.success) << outcome.content.toString().toStdString();
    }
};

} // namespace cutivo::test
