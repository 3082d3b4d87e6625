#include "HeadlessRunner.h"

#include <QCoreApplication>

#include "log/Log.h"
#include "model/CoreDataFetches.h"
#include "model/entities/Doctor.h"
#include "model/entities/Patient.h"
#include "model/entities/Permission.h"

namespace cutivo {

HeadlessRunner::HeadlessRunner(Mode mode, AppDelegateMac::Options options, QTextStream& out)
    : mode_(mode)
    , out_(out)
    , app_(window_, std::move(options)) {
    connect(&app_, &AppDelegateMac::firstScreenShown, this, &HeadlessRunner::afterFirstScreen);
}

void HeadlessRunner::start() { app_.start(); }

void HeadlessRunner::afterFirstScreen(FirstScreen screen) {
    LOG_INFO("Headless start-up chose the {} screen", firstScreenName(screen).toStdString());
    switch (mode_) {
    case Mode::PrintFirstScreen:
        out_ << firstScreenName(screen) << Qt::endl;
        QCoreApplication::exit(0);
        break;
    case Mode::ListPatients:
        listPatients();
        QCoreApplication::exit(0);
        break;
    case Mode::Run:
        app_.applicationDidBecomeActive();
        break;
    }
}

void HeadlessRunner::listPatients() {
    ManagedObjectContext* context = app_.managedObjectContext();
    Doctor* doctor = app_.currentDoctor();
    if (context == nullptr || doctor == nullptr) {
        return;
    }
    for (Patient* patient : CoreDataFetches::fetchPatientsFromCoreData(*context, doctor, Permission::Any)) {
        out_ << patient->title() << Qt::endl;
    }
}

} // namespace cutivo
