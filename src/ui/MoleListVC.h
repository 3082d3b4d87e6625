#pragma once

#include "ui/MoleListController.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;

namespace cutivo {

class BMViewMac;
class Image;
class ManagedObjectContext;
class Mole;
class MoleListDelegate;
class Patient;

// The molebox's mole list: the "MoleBox" table, "Pending Cases", the eight region filters, the
// 3D body map with one marker per mole, and the buttons to add, relocate and delete a mole and
// to go back. Decisions are the controller's; this widget draws them and forwards input.
class MoleListVC : public QWidget {
    Q_OBJECT
public:
    // `currentDoctorSsid` picks the pending requests addressed to the signed-in doctor.
    MoleListVC(ManagedObjectContext& context, Patient* patient, qint64 currentDoctorSsid,
               QWidget* parent = nullptr);
    // The same with the outside steps (body-site locator, phone sync) given; for tests.
    MoleListVC(ManagedObjectContext& context, Patient* patient, qint64 currentDoctorSsid,
               MoleListController::Hooks hooks, QWidget* parent = nullptr);
    ~MoleListVC() override;

    // Not owned; must outlive the list or be cleared.
    void setDelegate(MoleListDelegate* delegate);

    // Shows the parent's moles (store order) and starts the body map the first time.
    void setMoleList(const QList<Mole*>& moles);
    const QList<Mole*>& moleList() const;
    const QList<Mole*>& filteredMoleList() const;

    Mole* selectedMole() const;
    // The parent's choice: highlights the row, selects the marker and flies to it. Does not
    // call didSelectMole.
    void setSelectedMole(Mole* mole);
    // Redraws the rows (thumbnails and icons may have changed).
    void reloadTable();

    // The 3D body map; null once released.
    BMViewMac* bodyMap() const { return m_bodyMap; }
    // Stops the body map and frees its GPU objects. Back at normal size does this before it
    // tells the delegate; the parent calls it when it leaves the molebox another way. Safe to
    // call twice.
    void releaseBodyMap();

    MoleListController& controller() { return *m_controller; }

    // The parts, for window tests.
    QListWidget* moleTable() const { return m_moleTable; }
    QListWidget* pendingTable() const { return m_pendingTable; }
    QLabel* pendingTitle() const { return m_pendingTitle; }
    QPushButton* addMoleButton() const { return m_addButton; }
    QPushButton* relocateButton() const { return m_relocateButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* filterButton(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Map;

    // The map's height at normal size: two fifths of the list, within bounds.
    int normalMapHeight() const;

    void buildLayout();
    void redraw();
    void redrawMoleTable();
    void redrawPendingTable();
    void redrawButtons();
    void askDelete();
    void setMapEnlarged(bool enlarged);
    // The row picture of an image's thumbnail (the placeholder without one), kept while shown.
    QImage thumbnailFor(Image* image);
    void startBodyMapOnce();

    std::unique_ptr<MoleListController> m_controller;
    std::unique_ptr<Map> m_map;
    BMViewMac* m_bodyMap = nullptr;
    bool m_bodyMapStarted = false;
    QListWidget* m_moleTable = nullptr;
    QLabel* m_pendingTitle = nullptr;
    QListWidget* m_pendingTable = nullptr;
    QList<QPushButton*> m_filterButtons;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_relocateButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_backButton = nullptr;
    QWidget* m_listArea = nullptr;
    QHash<Image*, QImage> m_thumbnails;
    bool m_mapEnlarged = false;
    int m_mapHeightBeforeEnlarging = 0;
};

} // namespace cutivo
