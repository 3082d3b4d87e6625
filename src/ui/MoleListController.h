#pragma once

#include <QCoreApplication>

#include "ui/bodymap/BMViewMacDelegate.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace cutivo {

class Diagnosis;
class Image;
class ManagedObjectContext;
class Mole;
class MoleListDelegate;
class MoleListMap;
class Patient;

// One row of the mole table.
struct MoleListRow {
    Mole* mole = nullptr;
    // Position in the unfiltered list, from 1.
    int number = 0;
    QString text;
    // Whose thumbnail the row shows; none: the placeholder picture.
    Image* thumbnailImage = nullptr;
    // Artwork name of the diagnosis icon; empty: no icon.
    QString diagnosisIcon;
    bool selected = false;
};

// One row of "Pending Cases".
struct PendingCaseRow {
    Diagnosis* diagnosis = nullptr;
    Mole* mole = nullptr;
    QString text;
    Image* thumbnailImage = nullptr;
    QString icon;
    // Drawn in the brand red with white text.
    bool ofSelectedMole = false;
};

// Titles and visibility of the list's buttons in the current mode.
struct MoleListButtons {
    QString addTitle;
    bool addVisible = true;
    QString relocateTitle;
    bool relocateVisible = true;
    bool deleteVisible = true;
    bool relocateEnabled = false;
    bool deleteEnabled = false;
    QString backTitle;
    // "Back" shows the back-arrow picture beside its title.
    bool backArrow = true;
    bool backVisible = true;
    bool mapEnlarged = false;
};

// The decisions of the molebox's mole list, free of widgets: the rows of the mole table and of
// "Pending Cases", the region filter, selection, adding, relocating and deleting a mole, and the
// body map's data source and delegate. The list widget draws what this exposes and forwards
// input here.
class MoleListController : public BMViewMacDelegate {
    Q_DECLARE_TR_FUNCTIONS(MoleListController)

public:
    enum class Mode { Browsing, Adding, Relocating };

    static constexpr int kRegionCount = 8;
    static constexpr int kAllRegions = 7;
    // Body-map task modes the list uses.
    static constexpr int kTaskAdd = 0;
    static constexpr int kTaskSelect = 1;
    static constexpr int kTaskRelocate = 2;

    // The steps that reach beyond the store. Absent ones are skipped.
    struct Hooks {
        // Writes the body site and main region found for the mole's marker; false (and the
        // mole untouched) where no site is found.
        std::function<bool(Mole&)> updateBodySite;
        // The mole step and the whole pass of the phone sync.
        std::function<void()> postMole;
        std::function<void()> syncEntities;
    };
    // The body-site locator and the phone sync.
    static Hooks defaultHooks();

    MoleListController(ManagedObjectContext& context, Patient* patient, qint64 currentDoctorSsid,
                       Hooks hooks = defaultHooks());

    // Not owned; either may be absent.
    void setDelegate(MoleListDelegate* delegate) { m_delegate = delegate; }
    void setMap(MoleListMap* map) { m_map = map; }
    // Called after every change the widget must redraw.
    std::function<void()> onChanged;

    // The parent's list: rebuilds the pending cases, applies "All", starts nothing (the widget
    // starts its map once) and refreshes the markers.
    void setMoleList(const QList<Mole*>& moles);
    // Reads the patient's moles from the store and shows them.
    void reloadFromStore();
    // The rows' thumbnails and diagnosis icons are read again at the next redraw (the moles'
    // images or diagnoses changed); a new list or a new selection alone does not read them.
    void forgetRowDetails() { m_rowDetails.clear(); }
    const QList<Mole*>& moleList() const { return m_moleList; }
    const QList<Mole*>& filteredMoleList() const { return m_filteredMoleList; }
    // The pending requests shown, newest first.
    const QList<Diagnosis*>& diagnosisList() const { return m_diagnosisList; }

    Mole* selectedMole() const { return m_selectedMole; }
    // The parent's choice: the map selects the mole's marker and flies to it; no delegate call.
    void setSelectedMole(Mole* mole);
    // 1-based position in the unfiltered list; 0 when absent.
    int numberOf(const Mole* mole) const;

    QList<MoleListRow> rows() const;
    QList<PendingCaseRow> pendingCases() const;

    // The doctor's choices; each reaches the delegate as didSelectMole unless already selected.
    void selectRow(int row);
    void selectPendingCase(int row);

    // Region filter (0 ... 7; 7 is "All").
    static QStringList bodySiteButtonOrder();
    void applyFilter(int index);
    int filterIndex() const { return m_filterIndex; }
    // Containment ignoring case and diacritics.
    static bool siteMatches(const QString& bodySite, const QString& region);

    // Buttons.
    void pressAddMole();
    void pressRelocate();
    void pressBack();
    // True when a mole is selected and the widget should ask before deleting.
    bool pressDelete();
    // The doctor's answer to the delete question.
    void confirmDelete(bool yes);
    static QString deleteQuestion();

    Mode mode() const { return m_mode; }
    MoleListButtons buttons() const;
    const std::optional<BMMarker>& addedMarker() const { return m_addedMarker; }

    // Texts and pictures of the rows.
    static QString rowText(int number, const QString& bodySite);
    static Image* thumbnailImageOf(const Mole& mole);
    static QString diagnosisIconOf(const Mole& mole);
    static QString pendingCaseText(const QString& bodySite, const QDateTime& date);

    // BMViewMacDelegate.
    int getBodyMapDrawMode() override { return 1; }
    int getBodyMapModelType() override;
    glm::vec4 markerColorSelected() override;
    glm::vec4 markerColorUnselected() override;
    int numberOfMarkers() override;
    BMMarker markerForIndex(int index) override;
    void didSelectMarkerAtIndex(int index) override;
    void didAddNewMarker(const BMMarker& marker) override;
    void didReplaceMarkerAtIndex(int index, const std::optional<BMMarker>& marker) override;

private:
    // What a row shows of its mole besides the number and the body site.
    struct RowDetails {
        Image* thumbnailImage = nullptr;
        QString diagnosisIcon;
    };
    const RowDetails& rowDetailsOf(const Mole& mole) const;
    void rebuildPendingCases();
    void chooseMole(Mole* mole);
    void finishPlacement(Mole* mole);
    void returnMapToNormal();
    void listChanged();
    void changed();

    ManagedObjectContext& m_context;
    Patient* m_patient;
    qint64 m_currentDoctorSsid;
    Hooks m_hooks;
    MoleListDelegate* m_delegate = nullptr;
    MoleListMap* m_map = nullptr;
    QList<Mole*> m_moleList;
    QList<Mole*> m_filteredMoleList;
    QList<Diagnosis*> m_diagnosisList;
    mutable QHash<const Mole*, RowDetails> m_rowDetails;
    Mole* m_selectedMole = nullptr;
    int m_filterIndex = kAllRegions;
    Mode m_mode = Mode::Browsing;
    bool m_mapEnlarged = false;
    std::optional<BMMarker> m_addedMarker;
};

} // namespace cutivo
