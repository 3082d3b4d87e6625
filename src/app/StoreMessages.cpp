/*
 * Turns store and key-store conditions into the translated sentences shown to the doctor.
 * saveFailure and startupProblem choose one message per enum value through tr, so each text is
 * looked up in the StoreMessages translation context. problemOf maps the local store's open
 * problems onto the start-up problems whose messages are given here.
 */
#include "app/StoreMessages.h"

#include <QCoreApplication>

namespace cutivo {
// This text is returned directly and also as the KeyStoreLocked save failure, so both read the
// same.
QString StoreMessages::keyStoreLocked() {
    return tr("The system key store (your login keyring) is locked or not running, so pictures "
              "and health numbers cannot be encrypted and were not saved. Your changes are kept "
              "on screen. Unlock the keyring (sign in to the desktop again, or open \"Passwords "
              "and Keys\" and unlock the \"Login\" keyring), then save again.");
}

QString StoreMessages::keyStoreLockedNotice() {
    return tr("The system key store is locked: unlock your login keyring (\"Passwords and Keys\") "
              "to sign in and to save pictures.");
}

// None gives an empty string, and KeyStoreLocked reuses the text of keyStoreLocked.
QString StoreMessages::saveFailure(SaveFailure failure) {
    switch (failure) {
    case SaveFailure::None:
        return {};
    case SaveFailure::KeyStoreLocked:
        return keyStoreLocked();
    case SaveFailure::ValueNotStorable:
        return tr("A picture or value could not be prepared for saving; nothing was saved. Your "
                  "changes are kept on screen.");
    case SaveFailure::DiskFull:
        return tr("The disk is full: nothing was saved. Free some space, then save again; your "
                  "changes are kept on screen.");
    case SaveFailure::StoreBusy:
        return tr("The store is in use by another program: nothing was saved. Try again in a "
                  "moment; your changes are kept on screen.");
    case SaveFailure::StoreError:
        return tr("The store could not save the changes. Your changes are kept on screen.");
    }
    // Reached only for a value outside the enum's named members, and gives an empty string.
    return {};
}

// Only StoreInUse uses folder, which is substituted for %1; the other messages ignore it, so the
// default empty folder does no harm there.
QString StoreMessages::startupProblem(StartupProblem problem, const QString& folder) {
    switch (problem) {
    case StartupProblem::StoreInUse:
        return tr("The store is in use by another Cutivo window (%1). Close the other one, then "
                  "start Cutivo again.")
            .arg(folder);
    case StartupProblem::StoreBusy:
        return tr("The store is busy: another program keeps it locked. Nothing was changed. Close "
                  "the other program, then start Cutivo again.");
    case StartupProblem::DiskFull:
        return tr("The disk is full, so the store cannot be opened. Nothing was changed. Free some "
                  "space, then start Cutivo again.");
    case StartupProblem::StoreUnusable:
        return tr("The store cannot be opened. It was left as it is.");
    // The two key problems share the same remedy, importing an exported key or setting the store
    // aside, and isKeyProblem groups them.
    case StartupProblem::KeyMissing:
        return tr("The system key store no longer holds the key of this store (it may have been "
                  "reset, or this is a new computer). Without it, the pictures and health numbers "
                  "already stored cannot be read. Nothing was changed. Import the key from a file "
                  "exported earlier, or set the store aside and start afresh (nothing is "
                  "deleted).");
    case StartupProblem::KeyDifferent:
        return tr("The system key store holds a different key from the one this store was written "
                  "with, so the pictures and health numbers already stored cannot be read. Nothing "
                  "was changed. Import the key from a file exported earlier, or set the store "
                  "aside and start afresh (nothing is deleted).");
    }
    return {};
}

// InUse, Busy and DiskFull each keep their own message. Every other problem of the local store
// falls to StoreUnusable, whose message says the store was left as it is.
StartupProblem StoreMessages::problemOf(LocalStore::Problem problem) {
    switch (problem) {
    case LocalStore::Problem::InUse:
        return StartupProblem::StoreInUse;
    case LocalStore::Problem::Busy:
        return StartupProblem::StoreBusy;
    case LocalStore::Problem::DiskFull:
        return StartupProblem::DiskFull;
    default:
        return StartupProblem::StoreUnusable;
    }
}

// States the risk of the exported key file and where to keep it.
QString StoreMessages::keyExportWarning() {
    return tr("Anyone holding this key file and a copy of the store can read every picture and "
              "health number in it. Keep the file offline (for example on a USB stick in a locked "
              "drawer), never beside the store or in e-mail.");
}

} // namespace cutivo
