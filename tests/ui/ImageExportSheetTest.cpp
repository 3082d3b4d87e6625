// The "Download Images" export with its sheet, in the main window.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "GuiTestSupport.h"
#include "PatientImagesFixture.h"
#include "app/AppSettings.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/PatientImageExportSheet.h"

namespace cutivo::testing {
namespace {

// Each test gets a fresh empty output folder.
class ImageExportSheetTest : public DesktopTest {
protected:
    QTemporaryDir out;
    int chooserCalls = 0;

    // Counts its calls and always picks the output folder, so no dialog opens.
    PatientImageExportSheet::FolderChooser chooser() {
        return [this](QWidget*) {
            ++chooserCalls;
            return out.path();
        };
    }
};

TEST_F(ImageExportSheetTest, SheetCountsTheImagesAndSumsUpTheExport) {
    loginOffline();
    Patient* patient = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    test::addMolesWithImages(patient, *desktop->app().managedObjectContext());
    ASSERT_TRUE(desktop->app().managedObjectContext()->save());

    // The chooser is called once, before the sheet opens. The `QPointer` clears itself when the
    // sheet is deleted.
    QPointer<PatientImageExportSheet> sheet =
        PatientImageExportSheet::exportPatient(&window(), patient, chooser());
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window());
    // The maximum counts every image entry: here three, of which two have a picture.
    EXPECT_EQ(sheet->progressBar()->maximum(), 3);

    ASSERT_TRUE(waitFor([&] { return sheet->isFinished(); }));
    EXPECT_EQ(sheet->progressBar()->value(), 3);
    EXPECT_EQ(sheet->statusLabel()->text(),
              "2 image files were written. 1 had no picture to export.");
    EXPECT_TRUE(sheet->closeButton()->isVisible());
    // Both written files land in a folder named after the patient and then the mole.
    EXPECT_EQ(QDir(out.filePath("Ada Lovelace/mole12")).entryList(QDir::Files).size(), 2);
    saveScreenshot(sheet, "24-export-sheet");

    click(sheet->closeButton());
    // Closing must delete the sheet, not just hide it, since the pointer only clears on deletion.
    ASSERT_TRUE(waitFor([&] { return sheet.isNull(); }));
}

TEST_F(ImageExportSheetTest, APatientWithoutImagesOpensNeitherChooserNorSheet) {
    loginOffline();
    Patient* patient = addDoctorWithPatient("dr.hale@clinic.test", "Ada", "Lovelace");
    // With no images, neither the chooser nor a sheet appears, as the zero count shows.
    EXPECT_EQ(PatientImageExportSheet::exportPatient(&window(), patient, chooser()), nullptr);
    EXPECT_EQ(chooserCalls, 0);
    test::addMolesWithImages(patient, *desktop->app().managedObjectContext());
    // An empty string from the chooser means cancelled and must also give nullptr.
    EXPECT_EQ(PatientImageExportSheet::exportPatient(&window(), patient,
                                                     [&](QWidget*) { return QString(); }),
              nullptr)
        << "a cancelled chooser exports nothing";
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(ImageExportSheetTest, TheFolderChooserOffersFoldersOnlyWithSelect) {
    loginOffline();
    QString shownButton;
    bool foldersOnly = false;
    QTimer answer;
    answer.setInterval(30);
    // Polls every 30 ms for the modal file dialog, records its accept label and mode, then answers
    // it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        answer.stop();
        shownButton = dialog->labelText(QFileDialog::Accept);
        foldersOnly = dialog->fileMode() == QFileDialog::Directory &&
                      dialog->testOption(QFileDialog::ShowDirsOnly);
        // The typed path is taken as it stands; a selection in the view is filled in later.
        dialog->setDirectory(out.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // This ASSERT returns only from the lambda; the dialog then stays open until the main
        // watcher closes it.
        ASSERT_NE(name, nullptr);
        name->setText(out.path());
        // Clicks the enabled button whose text is the dialog's accept label, which the test
        // expects to be "Select".
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == shownButton && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no enabled Select button";
        dialog->reject();
    });
    answer.start();
    const QString chosen = PatientImageExportSheet::chooseFolder(&window());
    EXPECT_EQ(shownButton, "Select");
    EXPECT_TRUE(foldersOnly);
    // Comparing `QDir` objects allows a different spelling of the same path.
    EXPECT_EQ(QDir(chosen), QDir(out.path())) << chosen.toStdString();
}

} // namespace
} // namespace cutivo::testing
