#pragma once

class QWidget;

namespace cutivo {

class BodySite;
class Patient;

// The navigation stack of the main screen as the pushed screens see it.
class ScreenNavigator {
public:
    virtual ~ScreenNavigator() = default;
    // Takes ownership of the screen and shows it on top.
    virtual void pushViewControllerInMain(QWidget* screen, bool animated) = 0;
    virtual void popCurrentVCAnimated(bool animated) = 0;
    virtual void popToRootVC(bool animated) = 0;
    // Makes the patient the current one and shows its molebox, or its body-part photographs.
    virtual void openMolebox(Patient* patient) = 0;
    virtual void openBodyPartSelection(Patient* patient) = 0;
    // Shows the total-body photographs of one body site of the current patient side by side.
    virtual void openBodyPartCompare(Patient* patient, const BodySite& site) = 0;
};

} // namespace cutivo
