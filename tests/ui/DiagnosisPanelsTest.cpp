// The diagnosis editor and list in a host window against the reference platform, with real
// typing and clicks.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../sync/PlatformFixture.h"
#include "DiagnosisPanelsHarness.h"
#include "GuiTestSupport.h"
#include "model/CoreDataUtil.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/DiagnosisAttachment.h"
#include "model/entities/Mole.h"
#include "model/store/FetchRequest.h"
#include "sync/InitialDownload.h"
#include "sync/PullSync.h"
#include "sync/ServerRequest.h"
#include "sync/UploadPass.h"
#include "ui/DiagnosisListController.h"
#include "ui/MakeDiagnosisQueries.h"

namespace cutivo {
namespace {

using test::Outcome;
using test::waitUntil;

// Stands in for the system's web browser: records the addresses it is asked to open.
class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl& url) { opened.append(url); }
};

// Adds the scale to screenshot names so runs at different scales don't overwrite each other. With
// QT_SCALE_FACTOR=2, "diagnosis-clinical-tab" becomes "diagnosis-clinical-tab@2x"; unset or "1"
// keeps the name.
QString shotName(const QString& name) {
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    return scale.isEmpty() || scale == QLatin1String("1") ? name : name + "@" + scale + "x";
}

// An HTTP GET of the address: status and body.
std::pair<int, QByteArray> fetch(const QUrl& url) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 15 seconds even without a reply. The status attribute then reads as 0
    // when it was never set.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return {status, body};
}

class DiagnosisPanelsTest : public test::PlatformTest {
protected:
    RecordingBrowser browser;
    QTemporaryDir files;
    std::unique_ptr<testing::DiagnosisPanelsHarness> window;
    Checkup* reportedCheckup = nullptr;

    // The base fixture may skip or fail, for example with no platform. In that case none of the
    // URL handlers, login or download are set up.
    void SetUp() override {
        test::PlatformTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Routes every `QDesktopServices::openUrl` for web addresses to the recorder's slot by
        // name. This is why `RecordingBrowser` needs `Q_OBJECT` and the moc include at the end.
        QDesktopServices::setUrlHandler("http", &browser, "openUrl");
        QDesktopServices::setUrlHandler("https", &browser, "openUrl");
        login();
        downloadPractice();
    }

    void TearDown() override {
        // The harness is destroyed before the base fixture tears down the session it was built
        // from. The handlers are removed so later tests open addresses normally.
        window.reset();
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        test::PlatformTest::TearDown();
    }

    void downloadPractice() {
        InitialDownload download(*session, [this](Patient* p) { session->setCurrentPatient(p); });
        bool finished = false;
        QObject::connect(&download, &InitialDownload::finished,
                         [&finished](bool) { finished = true; });
        download.start();
        // Waits only for the finished signal and ignores its success flag.
        ASSERT_TRUE(waitUntil([&finished] { return finished; }, 120000));
        Outcome network;
        // Loads the doctor's network connections before any editor is built. The referral test
        // needs at least one colleague among the editor's doctors.
        PullSync::getFromServerNetworkConnectionsWithCompletion(network.completion());
        ASSERT_TRUE(network.wait());
        // A mole of the doctor's own whose latest checkup carries a diagnosis with a report.
        for (Diagnosis* d : context().fetchAs<Diagnosis>(FetchRequest::all("Diagnosis"))) {
            // Takes the first diagnosis that has a report hash and a checkup, belongs to the
            // logged-in doctor, and whose checkup passes `latestCheckupWithDatedImages`.
            if (!d->reportHash().isEmpty() && d->checkup() != nullptr &&
                d->doctorSsid() == session->currentDoctor()->ssid() &&
                MakeDiagnosisController::latestCheckupWithDatedImages({d->checkup()}) != nullptr) {
                reportedCheckup = d->checkup();
                break;
            }
        }
        ASSERT_NE(reportedCheckup, nullptr) << "the demo practice has a reported diagnosis";
    }

    // Re-read on each call, so diagnoses written during a test show up in later counts.
    QList<Checkup*> moleCheckups() const { return reportedCheckup->mole()->checkups(); }

    void openWindow() {
        // Wires the editor to the real platform: name search, network doctors, store save, upload
        // of the written diagnosis, and network refresh.
        MakeDiagnosisController::Dependencies deps;
        deps.searchDiagnosisNames = [](const QString& keyword, auto done) {
            ServerRequest::searchForDiagnosisTypeWithKeyword(keyword, std::move(done));
        };
        deps.networkDoctors = [this] {
            return MakeDiagnosisQueries::networkDoctors(context(), session->currentDoctor());
        };
        deps.saveStore = [this] { return CoreDataUtil::saveContext(context()); };
        deps.uploadDiagnosis = [](Diagnosis* d) { UploadPass::shared().syncEntity(d); };
        deps.refreshNetwork = [](std::function<void()> done) {
            PullSync::getFromServerNetworkConnectionsWithCompletion(
                [done = std::move(done)](bool, const QVariant&) { done(); });
        };
        Doctor* doctor = session->currentDoctor();
        window = std::make_unique<testing::DiagnosisPanelsHarness>(doctor, doctor->ssid(),
                                                                   QUrl(baseUrl), std::move(deps));
        // The fixed size keeps screenshots comparable between runs.
        window->resize(1280, 900);
        window->setCheckupList(moleCheckups());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Uses EXPECT rather than ASSERT, so a missing widget is reported but nullptr is returned.
    // `click` then stops on it through its own assertion.
    template <typename T> T* find(const QString& name) {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Types into a diagnosis field and picks the row with that text from the pop-up.
    void typeAndChoose(const QString& fieldName, const QString& typed, const QString& choice) {
        // Clicks first so the field has focus before the keys arrive.
        auto* field = find<QLineEdit>(fieldName);
        testing::click(field);
        QTest::keyClicks(field, typed);
        QAbstractItemView* popup = nullptr;
        // The pop-up's name is the field's with "Field" replaced by "Choices", e.g.
        // "clinicalPrimaryField" becomes "clinicalPrimaryChoices". It is looked for under the
        // editor first, then among visible top-level windows, and waited for up to 8 seconds.
        ASSERT_TRUE(testing::waitFor(
            [&] {
                popup = window->editor->findChild<QAbstractItemView*>(
                    QString(fieldName).replace("Field", "Choices"));
                if (popup == nullptr) {
                    for (QWidget* top : QApplication::topLevelWidgets()) {
                        if (top->objectName() == QString(fieldName).replace("Field", "Choices") &&
                            top->isVisible()) {
                            popup = qobject_cast<QAbstractItemView*>(top);
                        }
                    }
                }
                return popup != nullptr && popup->isVisible();
            },
            8000));
        QModelIndex wanted;
        // Compares the whole text of column 0. If several rows match, the last one wins.
        for (int row = 0; row < popup->model()->rowCount(); ++row) {
            if (popup->model()->index(row, 0).data().toString() == choice) {
                wanted = popup->model()->index(row, 0);
            }
        }
        ASSERT_TRUE(wanted.isValid()) << choice.toStdString();
        // Clicks the row's centre inside the viewport, where the view takes mouse input, rather
        // than on the view itself.
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                          popup->visualRect(wanted).center());
        ASSERT_TRUE(testing::waitFor([&] { return field->text() == choice; }));
    }

    // Opens a drop-down with a click and picks the item with the keyboard.
    void chooseItem(QComboBox* box, const QString& item) {
        testing::click(box);
        ASSERT_TRUE(testing::waitFor([box] { return box->view()->isVisible(); }));
        const int index = box->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        // Presses Down once per row from the list's current row to the target. From row 0 to index
        // 2, for example, that is two presses, followed by Return to accept.
        for (int i = box->view()->currentIndex().row(); i < index; ++i) {
            QTest::keyClick(box->view(), Qt::Key_Down);
        }
        QTest::keyClick(box->view(), Qt::Key_Return);
        ASSERT_TRUE(testing::waitFor([box] { return !box->view()->isVisible(); }));
    }

    // Takes the first entry `diagnosesOf` returns for the mole's checkups, or nullptr when it has
    // none.
    Diagnosis* newestDiagnosis() {
        QList<Diagnosis*> made = DiagnosisListController::diagnosesOf(moleCheckups());
        return made.isEmpty() ? nullptr : made.first();
    }
};

TEST_F(DiagnosisPanelsTest, AReferralTypedAndClickedReachesThePlatformAndTheList) {
    openWindow();
    // Captured before any typing, showing the editor as it first opens.
    saveScreenshot(window.get(), shotName("diagnosis-clinical-tab"));
    typeAndChoose("clinicalPrimaryField", "Dysp", "Dysplastic naevus");
    EXPECT_EQ(window->editor->controller().model().primaryDiagnosisDictionary(),
              (NamedDiagnosis{2, "Dysplastic naevus", 201}));

    // Edited notes ask before the type changes; "No" keeps type and notes.
    auto* notes = find<QPlainTextEdit>("clinicalNotes");
    // Selects the type first, so that a later type change has edited notes to warn about.
    testing::click(find<QPushButton>("typeTitle6"));
    ASSERT_EQ(window->editor->controller().model().selectedAction(), 6);
    testing::click(notes);
    // Ctrl+End puts the cursor after any existing text, so the typed words are appended and the
    // notes count as edited.
    QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(notes, " Asymmetric pigment.");
    const QString edited = notes->toPlainText();
    ASSERT_GE(window->editor->controller().doctors().size(), 1);
    const QString colleague = window->editor->controller().doctors().first()->name();
    // Picking a colleague here changes the type. Because of the edited notes, this asks for
    // confirmation.
    auto* referral = find<QComboBox>("typeChoice4");
    {
        // Each answerer is scoped to its block, so its polling timer is destroyed before the next
        // box appears.
        testing::AlertAnswerer answer("No", shotName("diagnosis-confirmation"));
        chooseItem(referral, colleague);
        ASSERT_TRUE(testing::waitFor([&answer] { return answer.seen(); }));
        EXPECT_EQ(answer.text, "Diagnosis Notes");
        EXPECT_EQ(answer.informativeText,
                  "Your current notes will be discarded. Do you want to continue?");
        EXPECT_EQ(answer.buttons.size(), 2);
    }
    // Declining leaves the notes, the selected type and the drop-down's first entry as they were.
    EXPECT_EQ(notes->toPlainText(), edited);
    EXPECT_EQ(window->editor->controller().model().selectedAction(), 6);
    EXPECT_EQ(referral->currentIndex(), 0);
    {
        testing::AlertAnswerer answer("Yes");
        chooseItem(referral, colleague);
        ASSERT_TRUE(testing::waitFor([&answer] { return answer.seen(); }));
    }
    ASSERT_EQ(window->editor->controller().model().selectedAction(), 4);
    EXPECT_EQ(referral->currentText(), colleague);
    testing::click(notes);
    // Select-all then typing replaces the notes instead of adding to them.
    QTest::keySequence(notes, QKeySequence::SelectAll);
    QTest::keyClicks(notes, "Please see this patient about the lesion.");
    saveScreenshot(window.get(), shotName("diagnosis-clinical-referral"));

    const int before = DiagnosisListController::diagnosesOf(moleCheckups()).size();
    testing::click(find<QPushButton>("clinicalSubmit"));
    // Waits on the harness's submit counter rather than the store, since upload happens later.
    ASSERT_TRUE(testing::waitFor([this] { return window->submits == 1; }));
    Diagnosis* written = newestDiagnosis();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(DiagnosisListController::diagnosesOf(moleCheckups()).size(), before + 1);
    EXPECT_EQ(written->notes(), "Please see this patient about the lesion.");
    // A submit empties both the saved notes and the field, so the next diagnosis starts blank.
    EXPECT_TRUE(window->editor->controller().model().savedNotes().isEmpty());
    EXPECT_TRUE(notes->toPlainText().isEmpty());
    // Waits for a positive ssid on the written diagnosis.
    ASSERT_TRUE(waitUntil([written] { return written->ssid() > 0; }))
        << "the referral reaches the platform";
    // Waits until no uploads are left in flight, so later list and report steps don't race them.
    ASSERT_TRUE(waitUntil([] { return UploadPass::shared().inFlight() == 0; }));

    // Reloads the list so it shows the new diagnosis.
    window->setCheckupList(moleCheckups());
    const DiagnosisListEntry entry = DiagnosisListController::entryFor(
        *written, session->currentDoctor()->ssid(), QUrl(baseUrl));
    EXPECT_EQ(entry.title, written->doctor() + " referred the case to " + colleague);
    saveScreenshot(window.get(), shotName("diagnosis-list-referral-report"));

    // "Report" hands the platform's address to the browser; that address serves a PDF.
    const int reported = static_cast<int>(window->list->diagnosisList().indexOf([this] {
        for (Diagnosis* d : window->list->diagnosisList()) {
            if (!d->reportHash().isEmpty()) {
                return d;
            }
        }
        return static_cast<Diagnosis*>(nullptr);
    }()));
    ASSERT_GE(reported, 0);
    const QString hash = window->list->diagnosisList()[reported]->reportHash();
    // Report buttons are named by their row in the list, e.g. "reportButton0" for the first.
    testing::click(find<QPushButton>(QStringLiteral("reportButton%1").arg(reported)));
    ASSERT_TRUE(testing::waitFor([this] { return !browser.opened.isEmpty(); }));
    EXPECT_EQ(browser.opened.first().toString(), baseUrl + "archive/v1/report/pdf/" + hash);
    // Downloads the address the browser was handed and checks that the platform really serves a
    // PDF there.
    const auto [status, body] = fetch(browser.opened.first());
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(body.startsWith("%PDF")) << body.left(40).toStdString();
    // A hash with no report must give 404 rather than some other document.
    EXPECT_EQ(fetch(QUrl(baseUrl + "archive/v1/report/pdf/NoSuchReport0")).first, 404);
}

TEST_F(DiagnosisPanelsTest, APathologyResultWithAttachmentsReachesThePlatform) {
    openWindow();
    const QString first = files.filePath("slide-1.png");
    const QString second = files.filePath("slide-2.jpg");
    // Two files with different colours and formats give two separate attachments.
    QImage slide(64, 48, QImage::Format_RGB32);
    slide.fill(QColor(180, 90, 140));
    ASSERT_TRUE(slide.save(first));
    slide.fill(QColor(90, 60, 160));
    ASSERT_TRUE(slide.save(second));
    // Replaces the file dialog so that "addAttachment" adds both paths without any modal window.
    window->editor->setAttachmentChooser([&](QWidget*) { return QStringList{first, second}; });

    testing::click(find<QPushButton>("pathologyTab"));
    ASSERT_TRUE(testing::waitFor([this] { return window->editor->controller().isPathology(); }));
    typeAndChoose("pathologyPrimaryField", "melanoma", "Melanoma in situ");
    testing::click(find<QPushButton>("addAttachment"));
    // The second remove button, index 1, shows that both attachments are listed.
    ASSERT_TRUE(
        testing::waitFor([this] { return window->findChild<QWidget*>("removeAttachment1"); }));
    // The last height the harness recorded must match the editor's view height once the
    // attachments are listed.
    EXPECT_EQ(window->heights.last(), window->editor->viewHeight());
    auto* notes = find<QPlainTextEdit>("pathologyNotes");
    testing::click(notes);
    QTest::keyClicks(notes, "Margins clear.");
    saveScreenshot(window.get(), shotName("diagnosis-pathology-tab"));

    testing::click(find<QPushButton>("pathologySubmit"));
    ASSERT_TRUE(testing::waitFor([this] { return window->submits == 1; }));
    Diagnosis* written = newestDiagnosis();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->type(), 2);
    EXPECT_EQ(written->primaryDiagName(), "Melanoma in situ");
    const QList<DiagnosisAttachment*> attachments = written->diagnosisAttachments();
    ASSERT_EQ(attachments.size(), 2);
    ASSERT_TRUE(waitUntil([written] { return written->ssid() > 0; }));
    ASSERT_TRUE(waitUntil([] { return UploadPass::shared().inFlight() == 0; }));
    // Runs another sync pass and then waits until both attachments have positive ssids.
    UploadPass::shared().syncEntities();
    ASSERT_TRUE(waitUntil([&attachments] {
        return UploadPass::shared().inFlight() == 0 && attachments[0]->ssid() > 0 &&
               attachments[1]->ssid() > 0;
    })) << "both attachments reach the platform";
    // After the submit, the editor lists no attachment.
    EXPECT_EQ(window->findChild<QWidget*>("removeAttachment0"), nullptr);
}

} // namespace
} // namespace cutivo

#include "DiagnosisPanelsTest.moc"
