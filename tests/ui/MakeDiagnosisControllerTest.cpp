/*
 * Drives the diagnosis editor through a harness whose lambdas fill its dependencies and record
 * what the editor asks of them. Tests type into fields letter by letter, pick types, intervals,
 * referral doctors and attachments, then check the editor's model, row states and the result of
 * submit. Search completions are stored, and the test calls them later. That lets stale, failed
 * and malformed answers be tried, including one that arrives after the editor is destroyed. Submit
 * is checked both when no checkup has a dated image and when it succeeds and empties the editor.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ClinicalFixture.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Image.h"
#include "model/entities/JPGImageData.h"
#include "ui/MakeDiagnosisController.h"

namespace cutivo {
namespace {

using Field = MakeDiagnosisController::Field;
using RowState = MakeDiagnosisController::RowState;

// The editor's surroundings, recorded: searches held until the test answers them, questions
// answered as told, errors, uploads and phone syncs counted.
struct EditorHarness {
    test::ClinicalFixture f;
    // One captured search: the keyword the editor asked for and the callback it expects the answer
    // through, which the test calls in any order or not at all.
    struct Search {
        QString keyword;
        MakeDiagnosisController::Completion completion;
    };
    QList<Search> searches;
    QList<Doctor*> network;
    // Returned by confirm, so every question is answered No until a test sets this.
    bool answerYes = false;
    // Each question is stored as "title | text" so its exact wording can be compared as one
    // string.
    QStringList questions;
    QStringList errors;
    QList<Diagnosis*> uploads;
    int phoneSyncs = 0;
    int saves = 0;
    // Held by pointer so a test can destroy the editor while one of its search callbacks is still
    // kept.
    std::unique_ptr<MakeDiagnosisController> editor;

    EditorHarness() {
        // The fixture checkup gets a dated image first, so it counts as a usable checkup and
        // submit can succeed without further setup.
        addDatedImage(f.checkup);
        MakeDiagnosisController::Dependencies deps;
        deps.searchDiagnosisNames = [this](const QString& keyword, auto completion) {
            searches.append({keyword, std::move(completion)});
        };
        deps.networkDoctors = [this] { return network; };
        deps.confirm = [this](const QString& title, const QString& text) {
            questions.append(title + " | " + text);
            return answerYes;
        };
        deps.showError = [this](const QString& message) { errors.append(message); };
        // Always reports success, so saves counts how often submit asked to save.
        deps.saveStore = [this] {
            ++saves;
            return true;
        };
        deps.uploadDiagnosis = [this](Diagnosis* d) { uploads.append(d); };
        deps.syncPhone = [this] { ++phoneSyncs; };
        editor = std::make_unique<MakeDiagnosisController>(f.doctor, std::move(deps));
        editor->setCheckupList({f.checkup});
    }

    // Adds an 8x8 picture to the checkup, dated now or undated; the undated case also clears the
    // date after creation, so the image ends with no date even if the factory filled one in.
    void addDatedImage(Checkup* checkup, bool dated = true) {
        Image* image = Image::imageWithNSImage(
            QImage(8, 8, QImage::Format_RGB32),
            dated ? QDateTime::currentDateTimeUtc() : QDateTime(), {}, {}, checkup, 0, f.context());
        if (!dated) {
            image->setDate({});
        }
    }

    // Sends every prefix as its own change, as keystrokes would: "mela" delivers "m", "me", "mel"
    // and "mela", which gives two searches since searching starts at the third letter.
    void type(Field field, const QString& text) {
        for (int length = 1; length <= text.size(); ++length) {
            editor->fieldTextChanged(field, text.left(length));
        }
    }
    // One entry of a search answer, in the map shape the editor reads.
    static QVariantMap record(qint64 category, const QString& name, qint64 id) {
        return {{"category", category}, {"name", name}, {"id", id}};
    }
};

TEST(MakeDiagnosisSearch, SearchesFromTheThirdCharacterAndStoresEveryText) {
    EditorHarness h;
    // Two letters are stored as a typed name with no dictionary id, and no search starts.
    h.type(Field::Primary, "ab");
    EXPECT_EQ(h.editor->model().primaryDiagnosisDictionary(), NamedDiagnosis::typed("ab"));
    EXPECT_TRUE(h.searches.isEmpty());

    // The third letter starts one search for the whole text, and the typed name stays stored while
    // the answer is pending.
    h.editor->fieldTextChanged(Field::Primary, "abc");
    ASSERT_EQ(h.searches.size(), 1);
    EXPECT_EQ(h.searches[0].keyword, "abc");
    EXPECT_EQ(h.editor->model().primaryDiagnosisDictionary().name, "abc");
}

TEST(MakeDiagnosisSearch, DropsAnAnswerForAnOlderTextAndFailedOrMalformedAnswers) {
    EditorHarness h;
    QList<Field> changed;
    h.editor->onResultsChanged = [&changed](Field field) { changed.append(field); };
    h.type(Field::Primary, "mela");
    ASSERT_EQ(h.searches.size(), 2); // "mel" and "mela"

    // This answer is for "mel" but "mela" is now typed, so it is dropped.
    h.searches[0].completion(true, QVariantList{EditorHarness::record(3, "Melasma", 12)});
    EXPECT_TRUE(h.editor->results(Field::Primary).isEmpty());
    // A failed answer and a payload that is not a list both leave results untouched and raise no
    // change notice.
    h.searches[1].completion(false, QVariant());
    h.searches[1].completion(true, QVariant(QStringLiteral("not a list")));
    EXPECT_TRUE(changed.isEmpty());

    // The string entry is skipped; the two records keep their order and one notice names the
    // field.
    h.searches[1].completion(true, QVariantList{EditorHarness::record(2, "Melanoma", 40),
                                                QStringLiteral("junk"),
                                                EditorHarness::record(2, "Melanoma in situ", 41)});
    EXPECT_EQ(changed, QList<Field>{Field::Primary});
    EXPECT_EQ(h.editor->resultNames(Field::Primary), (QStringList{"Melanoma", "Melanoma in situ"}));

    // Index 1 copies the second result's category, name and id into the primary name; index 2 is
    // past the end and is refused.
    ASSERT_TRUE(h.editor->chooseResult(Field::Primary, 1));
    EXPECT_EQ(h.editor->model().primaryDiagnosisDictionary(),
              (NamedDiagnosis{2, "Melanoma in situ", 41}));
    EXPECT_FALSE(h.editor->chooseResult(Field::Primary, 2));
}

TEST(MakeDiagnosisSearch, AnAnswerAfterTheEditorIsGoneIsIgnored) {
    EditorHarness h;
    h.type(Field::Primary, "nev");
    // The callback is kept past the editor's destruction, and calling it then must not reach the
    // freed editor.
    auto completion = h.searches[0].completion;
    h.editor.reset();
    completion(true, QVariantList{EditorHarness::record(1, "Nevus", 3)}); // must not crash
}

TEST(MakeDiagnosisRows, FollowTheNamesAboveThemAndXEmptiesTheRow) {
    EditorHarness h;
    // Rows appear one at a time: the secondary stays hidden until the primary has text, then
    // offers an add button, and the tertiary follows the secondary the same way.
    EXPECT_EQ(h.editor->rowState(Field::Secondary), RowState::Hidden);
    h.type(Field::Primary, "Nevus");
    EXPECT_EQ(h.editor->rowState(Field::Secondary), RowState::AddButton);
    EXPECT_EQ(h.editor->rowState(Field::Tertiary), RowState::Hidden);

    h.editor->openRow(Field::Secondary);
    h.type(Field::Secondary, "Lentigo");
    EXPECT_EQ(h.editor->rowState(Field::Secondary), RowState::FieldShown);
    EXPECT_EQ(h.editor->rowState(Field::Tertiary), RowState::AddButton);

    // Closing a row clears both its text and its stored name, returns it to the add button and
    // hides the row below.
    h.editor->closeRow(Field::Secondary);
    EXPECT_TRUE(h.editor->model().secondaryDiagnosisDictionary().isEmpty());
    EXPECT_TRUE(h.editor->fieldText(Field::Secondary).isEmpty());
    EXPECT_EQ(h.editor->rowState(Field::Secondary), RowState::AddButton);
    EXPECT_EQ(h.editor->rowState(Field::Tertiary), RowState::Hidden);

    h.editor->fieldTextChanged(Field::Primary, "");
    EXPECT_EQ(h.editor->rowState(Field::Secondary), RowState::Hidden);
}

TEST(MakeDiagnosisTypes, EditedNotesAskBeforeATypeChangeAndNoKeepsTypeAndNotes) {
    EditorHarness h;
    // The [first_name] placeholder is filled from the fixture patient when the template is
    // applied.
    h.f.addTemplate(3, "No concern for [first_name].", true);
    h.f.addTemplate(6, "Other finding.", true);
    // With the notes untouched, choosing a type replaces them with its template without asking.
    ASSERT_TRUE(h.editor->chooseType(3));
    EXPECT_EQ(h.editor->model().savedNotes(), "No concern for Ana.");
    EXPECT_TRUE(h.questions.isEmpty()); // untouched notes: no question

    // Edited notes make a type change ask first; No returns false and keeps the old type, its
    // button and the edited notes.
    h.editor->setNotes("Irregular border, watch closely.");
    EXPECT_FALSE(h.editor->chooseType(6));
    ASSERT_EQ(h.questions.size(), 1);
    EXPECT_EQ(h.questions[0], "Diagnosis Notes | Your current notes will be discarded. Do you "
                              "want to continue?");
    EXPECT_EQ(h.editor->model().selectedAction(), 3);
    EXPECT_EQ(h.editor->selectedTypeButton(), 3);
    EXPECT_EQ(h.editor->model().savedNotes(), "Irregular border, watch closely.");

    EXPECT_TRUE(h.editor->chooseType(3)); // the same type: no question
    EXPECT_EQ(h.questions.size(), 1);

    // Yes switches the type and replaces the notes with the new type's template.
    h.answerYes = true;
    EXPECT_TRUE(h.editor->chooseType(6));
    EXPECT_EQ(h.editor->selectedTypeButton(), 6);
    EXPECT_EQ(h.editor->model().savedNotes(), "Other finding.");
}

TEST(MakeDiagnosisTypes, ReferralPlaceholderAfterADoctorLeavesNoType) {
    EditorHarness h;
    Doctor* cuddy = h.f.addDoctor(90, "Lisa", "Cuddy", "gp");
    h.network = {cuddy};
    h.editor->reloadDoctors();
    // The picker list starts with a placeholder, so index 0 below means the first doctor.
    EXPECT_EQ(h.editor->referralDoctorItems(), (QStringList{"Select a Doctor", cuddy->name()}));

    // Picking a doctor also sets type 4 and selects its button.
    ASSERT_TRUE(h.editor->chooseReferralDoctor(0));
    EXPECT_EQ(h.editor->model().selectedAction(), 4);
    EXPECT_EQ(h.editor->model().referralDoctor(), cuddy);
    EXPECT_EQ(h.editor->selectedTypeButton(), 4);

    // -1 is the placeholder: doctor and type are both cleared and no type button stays selected.
    h.editor->chooseReferralDoctor(-1);
    EXPECT_EQ(h.editor->model().selectedAction(), MakeDiagnosisModel::kNoAction);
    EXPECT_EQ(h.editor->model().referralDoctor(), nullptr);
    EXPECT_EQ(h.editor->selectedTypeButton(), -1);
    // Index 5 is past the one doctor; the check passes if the call is refused or if it leaves no
    // doctor set.
    EXPECT_FALSE(h.editor->chooseReferralDoctor(5) && h.editor->model().referralDoctor());
}

TEST(MakeDiagnosisTypes, FollowUpIntervalOverwritesEditedNotesWithoutAsking) {
    EditorHarness h;
    // Type 0's template holds both placeholders, so choosing an interval rebuilds the notes with
    // the duration filled in.
    h.f.addTemplate(0, "See [first_name] again in [follow_up_duration].", true);
    h.editor->setNotes("My own careful notes.");
    // An interval change rewrites even edited notes and asks no question, unlike a type change.
    h.editor->chooseInterval(1);
    EXPECT_TRUE(h.questions.isEmpty());
    EXPECT_TRUE(h.editor->model().savedNotes().startsWith("See Ana again in "));
    EXPECT_FALSE(h.editor->model().savedNotes().contains("[follow_up_duration]"));

    h.editor->setNotes("Edited again.");
    h.editor->chooseInterval(-1); // the placeholder leaves the notes
    EXPECT_EQ(h.editor->model().selectedInterval(), -1);
    EXPECT_EQ(h.editor->model().savedNotes(), "Edited again.");
}

TEST(MakeDiagnosisSubmit, AMoleWithoutDatedImagesHasNoCheckupAndCannotBeSubmitted) {
    EditorHarness h;
    // Two later checkups, one with only an undated image and one with none; neither can be
    // diagnosed.
    Checkup* undated = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc().addDays(1),
                                                h.f.mole, h.f.context());
    h.addDatedImage(undated, false);
    Checkup* empty = Checkup::checkupWithDate(QDateTime::currentDateTimeUtc().addDays(2), h.f.mole,
                                              h.f.context());
    h.editor->setCheckupList({undated, empty});
    // Neither checkup has a dated image, so there is no latest checkup.
    EXPECT_EQ(h.editor->latestCheckup(), nullptr);
    h.editor->setNotes("Notes.");
    // Submit refuses with one error and keeps the composition.
    EXPECT_EQ(h.editor->submit(), nullptr);
    EXPECT_EQ(h.errors, QStringList{"Please select a mole with images."});
    EXPECT_EQ(h.editor->model().savedNotes(), "Notes."); // the composition stays

    // The fixture checkup is dated before the other two yet is chosen, being the only one with a
    // dated image.
    h.editor->setCheckupList({undated, h.f.checkup, empty});
    EXPECT_EQ(h.editor->latestCheckup(), h.f.checkup);
}

TEST(MakeDiagnosisSubmit, EmptiesTheEditorAndUploadsOnlyACheckupThePlatformKnows) {
    // Runs once with an ssid of -1 and once with 501; everything but the upload must match.
    for (const qint64 ssid : {qint64(-1), qint64(501)}) {
        EditorHarness h;
        h.f.checkup->setSsid(ssid);
        Diagnosis* announced = nullptr;
        h.editor->onSubmitted = [&announced](Diagnosis* d) { announced = d; };
        h.type(Field::Primary, "Nevus");
        h.editor->chooseType(3);
        h.editor->chooseInterval(2);
        h.editor->setNotes("Benign.");
        Diagnosis* written = h.editor->submit();
        ASSERT_NE(written, nullptr) << h.errors.join(",").toStdString();
        EXPECT_EQ(announced, written);
        EXPECT_EQ(written->notes(), "Benign.");
        EXPECT_EQ(written->primaryDiagName(), "Nevus");

        // After submit every input is reset: notes, type, interval, names, field text and selected
        // button.
        const MakeDiagnosisModel& m = h.editor->model();
        EXPECT_TRUE(m.savedNotes().isEmpty());
        EXPECT_EQ(m.selectedAction(), MakeDiagnosisModel::kNoAction);
        EXPECT_EQ(m.selectedInterval(), -1);
        EXPECT_TRUE(m.primaryDiagnosisDictionary().isEmpty());
        EXPECT_TRUE(h.editor->fieldText(Field::Primary).isEmpty());
        EXPECT_EQ(h.editor->selectedTypeButton(), -1);
        // Each run saves once and syncs the phone once; only the checkup with a positive ssid is
        // uploaded.
        EXPECT_EQ(h.saves, 1);
        EXPECT_EQ(h.phoneSyncs, 1);
        EXPECT_EQ(h.uploads.size(), ssid == -1 ? 0 : 1) << ssid;
    }
}

TEST(MakeDiagnosisSubmit, PathologyWritesOneAttachmentPerReadablePictureInListOrder) {
    EditorHarness h;
    QTemporaryDir dir;
    const QString first = dir.filePath("slide-a.png");
    const QString broken = dir.filePath("broken.jpg");
    const QString second = dir.filePath("slide-b.jpeg");
    // Two readable pictures of different sizes, so each attachment can be matched to its file by
    // size.
    ASSERT_TRUE(QImage(30, 10, QImage::Format_RGB32).save(first, "PNG"));
    ASSERT_TRUE(QImage(12, 40, QImage::Format_RGB32).save(second, "JPEG"));
    // A file whose contents are no readable picture; it and a path that does not exist are
    // skipped.
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\xff\xd8 not really a picture");
    junk.close();

    // The tab is chosen before the empty height is read, since the tab itself sets the height.
    h.editor->selectPathologyTab();
    const int emptyHeight = h.editor->contentHeight();
    // The return value counts the files added, 2 of 4.
    EXPECT_EQ(h.editor->addAttachmentFiles({first, broken, dir.filePath("missing.png"), second}),
              2);
    EXPECT_EQ(h.editor->attachmentNames(), (QStringList{"slide-a.png", "slide-b.jpeg"}));
    // Each attachment adds 32 to the height: two files give empty height + 64.
    EXPECT_EQ(h.editor->contentHeight(), emptyHeight + 2 * 32);
    h.type(Field::Primary, "Dysplastic nevus");
    h.editor->setNotes("Mild atypia.");

    Diagnosis* written = h.editor->submit();
    ASSERT_NE(written, nullptr) << h.errors.join(",").toStdString();
    // A submit on the pathology tab writes type 2 with the attachments in list order.
    EXPECT_EQ(written->type(), 2);
    const QList<DiagnosisAttachment*> attachments = written->diagnosisAttachments();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0]->image()->data().size(), QSize(30, 10));
    EXPECT_EQ(attachments[1]->image()->data().size(), QSize(12, 40));
    EXPECT_TRUE(h.editor->attachmentNames().isEmpty());
}

TEST(MakeDiagnosisHeight, FollowsTheTab) {
    EditorHarness h;
    h.editor->selectClinicalTab();
    // Fixed heights per tab with no attachments; choosing the pathology tab also selects the
    // pathology action.
    EXPECT_EQ(h.editor->contentHeight(), 770);
    h.editor->selectPathologyTab();
    EXPECT_EQ(h.editor->contentHeight(), 650);
    EXPECT_EQ(h.editor->model().selectedAction(), MakeDiagnosisModel::kPathologyAction);
}

} // namespace
} // namespace cutivo
