/*
 * Test doubles and a fixture for the mole list. RecordingMap and RecordingDelegate log every call
 * they receive, so a test can compare what was asked and in what order. MoleListFixture owns a
 * temporary store with one patient. It builds controller hooks: the body-site step writes
 * locatedSite and locatedMain, and the post and sync steps only count their calls. It also offers
 * helpers that add moles, images and diagnoses at fixed UTC times and fetch the patient's stored
 * moles.
 */
#pragma once

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <QTimeZone>

#include "../model/TestStore.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Checkup.h"
#include "model/entities/Diagnosis.h"
#include "model/entities/Image.h"
#include "model/entities/Mole.h"
#include "model/entities/Patient.h"
#include "model/store/ManagedObjectContext.h"
#include "ui/MoleListController.h"
#include "ui/MoleListDelegate.h"
#include "ui/MoleListMap.h"

namespace cutivo::test {

// Writes down what the mole list asked of its body map, one word per call.
struct RecordingMap : MoleListMap {
    // One entry per call in call order, with the argument where there is one, e.g. "taskMode 2",
    // "select 0" or "region 3".
    QStringList calls;
    // Holds the last value given to setEnlarged; the change is also logged as "enlarge" or
    // "normal".
    bool enlarged = false;
    void updateMarkers() override { calls << "updateMarkers"; }
    void setTaskMode(int mode) override { calls << QStringLiteral("taskMode %1").arg(mode); }
    void selectMarkerAtIndex(int index) override {
        calls << QStringLiteral("select %1").arg(index);
    }
    void buttonMarker() override { calls << "buttonMarker"; }
    void buttonAddMoleZoom() override { calls << "addMoleZoom"; }
    void buttonTorso() override { calls << "torso"; }
    void flyToRegion(int index) override { calls << QStringLiteral("region %1").arg(index); }
    void setEnlarged(bool value) override {
        enlarged = value;
        calls << (value ? "enlarge" : "normal");
    }
    void release() override { calls << "release"; }
};

struct RecordingDelegate : MoleListDelegate {
    // Each callback appends, so repeated selections or modifications show up as repeated entries.
    QList<Mole*> selected;
    QList<QList<Mole*>> modified;
    int backs = 0;
    // One entry per map size change the list reported, true when enlarged.
    QList<bool> mapSizes;
    void didSelectMole(Mole* mole) override { selected << mole; }
    void moleListDidModify(const QList<Mole*>& moles) override { modified << moles; }
    void moleListDidSelectBack() override { ++backs; }
    void moleListDidChangeMapSize(bool enlarged) override { mapSizes << enlarged; }
};

// A doctor's patient with moles on a real temporary store, and a mole list over them whose
// outside steps are counted.
struct MoleListFixture {
    // Doctor recorded on diagnoses by default and, in the window tests, the doctor the list is
    // opened for.
    static constexpr qint64 kDoctorSsid = 501;

    TestStore store;
    Patient* patient = nullptr;
    RecordingMap map;
    RecordingDelegate delegate;
    // Counted by the postMole and syncEntities hooks; nothing else is done on those steps.
    int postMoleCalls = 0;
    int syncCalls = 0;
    // What the body-site step writes; empty: "no site found".
    QString locatedSite = QStringLiteral("Left Forearm");
    // Written as the main site only when locatedSite is non-empty.
    QString locatedMain = QStringLiteral("Arm");

    MoleListFixture() {
        // The patient lives in the store's context, so moles and checkups added later can point at
        // it.
        patient = Patient::patientWithEmail(QStringLiteral("p@clinic.test"), {}, context());
        patient->setGender(1);
    }

    ManagedObjectContext& context() { return store.context(); }

    MoleListController::Hooks hooks() {
        MoleListController::Hooks h;
        // An empty locatedSite makes the step report failure and leaves the mole's sites
        // untouched.
        h.updateBodySite = [this](Mole& mole) {
            if (locatedSite.isEmpty()) {
                return false;
            }
            mole.setBodySite(locatedSite);
            mole.setBodySiteMain(locatedMain);
            return true;
        };
        h.postMole = [this] { ++postMoleCalls; };
        h.syncEntities = [this] { ++syncCalls; };
        return h;
    }

    Mole* addMole(const QString& site, const QString& main, double locationX) {
        Mole* mole = Mole::moleWithBodySite(site, {}, patient, context());
        mole->setBodySiteMain(main);
        mole->setLocationX(locationX);
        return mole;
    }

    // Fixed year and month in UTC, so tests order events by day and hour alone: day(6, 14) comes
    // after day(6), which is noon of the same day.
    static QDateTime day(int d, int hour = 12) {
        return QDateTime(QDate(2025, 5, d), QTime(hour, 0), QTimeZone::utc());
    }

    Image* addImage(Checkup* checkup, Image::Type type, const QDateTime& date) {
        // A 40 by 30 picture filled with a colour by type, so dermoscopic and clinical images look
        // different; the thumbnail is made right away.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(type == Image::Dermoscopic ? Qt::darkRed : Qt::darkYellow);
        Image* image = Image::imageWithNSImage(picture, date, {}, {}, checkup, type, context());
        image->createThumbnail();
        return image;
    }

    Diagnosis* addDiagnosis(Checkup* checkup, int statusId, const QDateTime& date,
                            qint64 doctorSsid = kDoctorSsid) {
        // Inserted straight into the context; the doctor defaults to kDoctorSsid.
        auto* diagnosis = context().insert<Diagnosis>();
        diagnosis->setCheckup(checkup);
        diagnosis->setStatusId(statusId);
        diagnosis->setDate(date);
        diagnosis->setDoctorSsid(doctorSsid);
        return diagnosis;
    }

    QList<Mole*> storedMoles() {
        // Reads the patient's moles back from the store rather than from the fixture's own
        // pointers.
        return CoreDataFetches::fetchMolesFromCoreData(context(), patient);
    }
};

} // namespace cutivo::test
