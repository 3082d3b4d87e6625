/*
 * Checks DataStorage against an INI file in a temporary directory. Keys read false or empty before
 * any write. Each setter is already on disk when a separate QSettings reader opens the same file,
 * with no explicit sync, and a key never saved reads as no value.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/DataStorage.h"

namespace cutivo {
namespace {

TEST(DataStorage, WritesAreOnDiskAtOnceAndKeysHaveDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    DataStorage storage(file);
    EXPECT_FALSE(storage.displayInitials());
    EXPECT_FALSE(storage.reloadPatientList());
    EXPECT_FALSE(storage.fourDigitNumber().has_value());
    storage.setDisplayInitials(true);
    storage.setFourDigitNumber(4821);
    // Both save calls take the value first and the key second.
    storage.saveString("text", "k");
    storage.saveObject(5, "n");
    QSettings reader(file, QSettings::IniFormat);
    EXPECT_TRUE(reader.value("displayInitialsKey").toBool());
    EXPECT_EQ(reader.value("fourDigitNumber").toInt(), 4821);
    EXPECT_EQ(storage.loadStringWithKey("k"), "text");
    EXPECT_FALSE(storage.loadStringWithKey("missing").has_value());
    EXPECT_EQ(storage.loadObjectForKey("n")->toInt(), 5);
}

} // namespace
} // namespace cutivo
