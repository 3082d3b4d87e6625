/*
 * Hosts the diagnosis list and the diagnosis editor side by side, each in its own resizable scroll
 * area with equal stretch. The harness is the editor's delegate: each reported height becomes the
 * editor's minimum height and is recorded in heights, and each submit is counted and reloads the
 * list with the checkups last given to setCheckupList. setCheckupList should therefore run before
 * any submit.
 */
#pragma once

#include <QHBoxLayout>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include "ui/DiagnosisListVC.h"
#include "ui/MakeDiagnosisDelegate.h"
#include "ui/MakeDiagnosisVC.h"

namespace cutivo::testing {

// A window hosting the diagnosis list beside the diagnosis editor the way the molebox does:
// the editor's height is applied as reported, and a submit reloads both with the checkups.
class DiagnosisPanelsHarness : public QWidget, public MakeDiagnosisDelegate {
public:
    // Both panels are created without a parent; setWidget reparents each into its scroll area,
    // which then owns it.
    DiagnosisPanelsHarness(Doctor* doctor, qint64 doctorSsid, const QUrl& platformBase,
                           MakeDiagnosisController::Dependencies deps)
        : list(new DiagnosisListVC(doctorSsid, platformBase))
        , editor(new MakeDiagnosisVC(doctor, std::move(deps))) {
        setWindowTitle(QStringLiteral("Diagnosis panels"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* listScroll = new QScrollArea(this);
        listScroll->setWidgetResizable(true);
        listScroll->setWidget(list);
        layout->addWidget(listScroll, 1);
        auto* editorScroll = new QScrollArea(this);
        editorScroll->setWidgetResizable(true);
        editorScroll->setWidget(editor);
        editorScroll->setMinimumWidth(600);
        layout->addWidget(editorScroll, 1);
        editor->setDelegate(this);
    }

    void setCheckupList(const QList<Checkup*>& checkups) {
        checkups_ = checkups;
        list->setCheckupList(checkups);
        editor->setCheckupList(checkups);
    }

    void didUpdateHeight(int height) override {
        editor->setMinimumHeight(height);
        heights.append(height);
    }
    void didSubmitDiagnosis() override {
        ++submits;
        // Only the list is reloaded after a submit, not the editor.
        list->setCheckupList(checkups_);
    }

    DiagnosisListVC* list;
    MakeDiagnosisVC* editor;
    QList<int> heights;
    int submits = 0;

private:
    QList<Checkup*> checkups_;
};

} // namespace cutivo::testing
