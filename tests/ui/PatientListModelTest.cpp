/*
 * Checks what the patient list model returns per row, column and role. Row 0 is a fixed header,
 * followed by one row per entry, from either a stored patient or a platform search result. The
 * cells carry names, ages, counts, button visibility and a tint for search results.
 */
#include <gtest/gtest.h>

#include "PatientListFixture.h"
#include "core/NamedColors.h"
#include "model/entities/BodyPartImage.h"
#include "ui/PatientListColumns.h"
#include "ui/PatientListModel.h"

namespace cutivo::testing {
namespace {

using Col = PatientListColumns;

class PatientListModelTest : public ::testing::Test {
protected:
    PatientListFixture store;
    PatientListModel model;

    // Reads one cell through the model's own index and data calls, as a view would.
    QVariant cell(int row, int column, int role = Qt::DisplayRole) {
        return model.data(model.index(row, column), role);
    }
};

TEST_F(PatientListModelTest, EmptyListHasOnlyTheHeaderRow) {
    // With no entries the model still has the header row. All nine header cells carry text, an
    // identifier and the header role and can't be selected. Only the four sortable headers are
    // turquoise; the rest are black.
    model.setEntries({}, false);
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 9);
    const char* headers[] = {"Name",      "Health ID",       "Gender & Age",
                             "Status",    "Last Modified",   "Last Visited",
                             "Full Body", "Download Images", "Edit"};
    const char* ids[] = {"nameColumn",     "healthIDColumn",      "genderAgeColumn",
                         "statusColumn",   "lastModColumn",       "lastVisitedColumn",
                         "fullBodyColumn", "downloadImageColumn", "editBodyColumn"};
    for (int column = 0; column < Col::Count; ++column) {
        EXPECT_EQ(cell(0, column).toString(), headers[column]);
        EXPECT_EQ(Col::identifier(column), ids[column]);
        EXPECT_TRUE(cell(0, column, PatientListModel::HeaderRole).toBool());
        const bool sortable = column == Col::Name || column == Col::HealthID ||
                              column == Col::GenderAge || column == Col::LastModified;
        EXPECT_EQ(cell(0, column, Qt::ForegroundRole).value<QColor>(),
                  sortable ? NamedColors::turquoiseColor() : QColor(Qt::black))
            << headers[column];
        EXPECT_FALSE(model.flags(model.index(0, column)) & Qt::ItemIsSelectable);
    }
}

TEST_F(PatientListModelTest, StorePatientRow) {
    Patient* ada = store.addPatient("Ada", "Lovelace", "", "HN-7");
    ada->setGender(1);
    ada->setBirthDate(QDateTime::currentDateTime().addDays(-200));
    // One of the three body part images is deleted, so the full body count shows 2.
    for (bool deleted : {false, false, true}) {
        auto* image = store.context().insert<BodyPartImage>();
        image->setObjectDeleted(deleted);
        ada->addObject("bodyPartImages", image);
    }
    model.setEntries({PatientListEntry(ada)}, false);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(cell(1, Col::Name).toString(), "Ada Lovelace");
    EXPECT_EQ(cell(1, Col::HealthID).toString(), "HN-7");
    // Born 200 days ago is under a year, so no age is shown. With no visit the last visited cell
    // shows "Invalid date", and a status with nothing to show is "-".
    EXPECT_EQ(cell(1, Col::GenderAge).toString(), "") << "younger than a year";
    EXPECT_EQ(cell(1, Col::Status).toString(), "-");
    EXPECT_EQ(cell(1, Col::LastVisited).toString(), "Invalid date");
    EXPECT_FALSE(cell(1, Col::LastModified).toString().isEmpty());
    EXPECT_EQ(cell(1, Col::FullBody).toString(), "2");
    for (int column : {Col::FullBody, Col::DownloadImages, Col::Edit}) {
        EXPECT_TRUE(cell(1, column, PatientListModel::ButtonVisibleRole).toBool());
    }
    EXPECT_FALSE(cell(1, Col::Name, Qt::BackgroundRole).isValid()) << "store rows have no tint";

    // The second argument switches stored patients' names to initials.
    model.setEntries({PatientListEntry(ada)}, true);
    EXPECT_EQ(cell(1, Col::Name).toString(), "A L");
}

TEST_F(PatientListModelTest, SearchResultRowIsTintedWithOnlyTheEditButton) {
    PatientInfo result;
    result.firstName = "Olive";
    result.lastName = "Ng";
    result.healthNo = "HN-9";
    // Thirty years and five days ago rounds down to an age of 30.
    result.birthDate = QDateTime::currentDateTime().addYears(-30).addDays(-5);
    model.setEntries({PatientListEntry(result)}, true);
    EXPECT_EQ(cell(1, Col::Name).toString(), "Olive Ng") << "initials are for store patients";
    EXPECT_EQ(cell(1, Col::GenderAge).toString(), "30");
    EXPECT_EQ(cell(1, Col::LastModified).toString(), "");
    EXPECT_EQ(cell(1, Col::LastVisited).toString(), "Invalid date");
    EXPECT_FALSE(cell(1, Col::FullBody, PatientListModel::ButtonVisibleRole).toBool());
    EXPECT_FALSE(cell(1, Col::DownloadImages, PatientListModel::ButtonVisibleRole).toBool());
    EXPECT_TRUE(cell(1, Col::Edit, PatientListModel::ButtonVisibleRole).toBool());
    QColor tint = NamedColors::turquoiseColor();
    tint.setAlphaF(0.3f);
    // The tint is compared as RGB plus an approximate alpha, since QColor stores alpha 0.3 with
    // limited precision.
    const QColor shown = cell(1, Col::Status, Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(shown.rgb(), tint.rgb());
    EXPECT_NEAR(shown.alphaF(), 0.3, 0.01);
}

} // namespace
} // namespace cutivo::testing
