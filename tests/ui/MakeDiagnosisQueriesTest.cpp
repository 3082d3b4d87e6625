/*
 * Checks two store queries used by the diagnosis editor: which connected doctors can be chosen for
 * a referral, and which questionnaire answers belong to an open request. Each test builds entities
 * in the fixture's context and compares the returned lists by pointer and order.
 */
#include <gtest/gtest.h>

#include "ClinicalFixture.h"
#include "model/entities/Connection.h"
#include "model/entities/QuestionAnswer.h"
#include "ui/MakeDiagnosisQueries.h"

namespace cutivo {
namespace {

using test::ClinicalFixture;

TEST(MakeDiagnosisQueries, ReferralDoctorsAreAcceptedLiveConnectionsOfTheDoctorByLastName) {
    ClinicalFixture f;
    // Adds a connection from one user to another with a status; here 1 is included in the results
    // and 0 is not.
    const auto connect = [&f](User* from, User* to, qint64 status) {
        auto* connection = f.context().insert<Connection>();
        connection->setFromUser(from);
        connection->setToUser(to);
        connection->setStatus(status);
    };
    Doctor* wilson = f.addDoctor(90, "James", "Wilson", "dermatology");
    Doctor* cuddy = f.addDoctor(91, "Lisa", "Cuddy", "gp");
    Doctor* pending = f.addDoctor(92, "Eric", "Foreman", "gp");
    Doctor* gone = f.addDoctor(93, "Allison", "Cameron", "gp");
    Doctor* othersOnly = f.addDoctor(94, "Robert", "Chase", "gp");
    gone->setObjectDeleted(true);
    connect(f.doctor, wilson, 1);
    connect(f.doctor, cuddy, 1);
    connect(f.doctor, pending, 0);
    connect(f.doctor, gone, 1);
    connect(wilson, othersOnly, 1);

    // Only the doctor's status-1 connections to doctors not flagged deleted remain, sorted by last
    // name; a connection between two other doctors does not count.
    EXPECT_EQ(MakeDiagnosisQueries::networkDoctors(f.context(), f.doctor),
              (QList<Doctor*>{cuddy, wilson}));
    // A null doctor gives an empty list.
    EXPECT_TRUE(MakeDiagnosisQueries::networkDoctors(f.context(), nullptr).isEmpty());
}

TEST(MakeDiagnosisQueries, QuestionnaireShowsAnswersOfPendingRequestsFromTheEarliestRequestOn) {
    ClinicalFixture f;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto answer = [&f](Checkup* checkup, const QString& question, const QDateTime& date) {
        auto* added = f.context().insert<QuestionAnswer>();
        added->setQuestionText(question);
        added->setAnswerText("Yes");
        added->setDate(date);
        added->setCheckup(checkup);
        return added;
    };
    Checkup* answered = Checkup::checkupWithDate(now.addDays(-40), f.mole, f.context());
    // A checkup whose diagnosis has status 3 yields no answers, although one is recorded on it.
    Diagnosis* done = Diagnosis::onlineDiagnosisWithCheckup(answered);
    done->setStatusId(3);
    answer(answered, "Has it bled?", now.addDays(-40));
    EXPECT_TRUE(MakeDiagnosisQueries::pendingAnswers({f.checkup, answered}).isEmpty());

    // With a pending request on the fixture checkup, the answer from two hours ago falls before
    // the request and is left out, while the one from half an hour ago is returned.
    Diagnosis* request = f.addDiagnosis(Diagnosis::Pending, 60);
    QuestionAnswer* older = answer(f.checkup, "Itching?", now.addSecs(-2 * 3600));
    QuestionAnswer* recent = answer(f.checkup, "Has it grown?", now.addSecs(-30 * 60));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(MakeDiagnosisQueries::pendingAnswers({f.checkup, answered}),
              QList<QuestionAnswer*>{recent});
    Q_UNUSED(older);
}

} // namespace
} // namespace cutivo
