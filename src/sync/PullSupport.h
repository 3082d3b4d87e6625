#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cutivo {

class Doctor;
class ManagedObject;
class ManagedObjectContext;
class Patient;

// Small pieces shared by the pull operations.
namespace pull {

ManagedObjectContext* context();
Doctor* currentDoctor();
Patient* currentPatient();
// A last-sync time; the reference date when unset.
QDateTime timeOf(const ManagedObject* owner, const QString& attribute);
// Sets a last-sync time to a time of the platform's; an invalid time (the platform gave none)
// leaves it, so the next pull asks again from the old time.
void setTime(ManagedObject* owner, const QString& attribute, const QDateTime& time);

// A raw key's platform id; a null or missing value is absent.
std::optional<qint64> rawId(const QJsonObject& raw, const char* key);
// A raw key's non-empty text, or an empty text.
QString rawText(const QJsonObject& raw, const char* key);
// The stored record of an entity with a platform id.
ManagedObject* stored(const QString& entity, std::optional<qint64> ssid);
// stored() for the parents a pulled list names under `key`, read with one query: the parent of
// each platform id (ids without a stored parent are missing).
QHash<qint64, ManagedObject*> storedParents(const QString& entity, const QList<QJsonObject>& raws,
                                            const char* key);

// False when the stored record keeps unsent local changes; such a record stays due.
bool accepts(const ManagedObject* record, const QJsonObject& raw);
void markSynced(ManagedObject* record, bool offline);
void save();
// Lets change detection see the changes made so far (as a save would), without a commit: a
// record marked synced after this keeps that mark. The list's save commits them all at once.
void noteChanges();

// A counting group: `done` runs once, when every entered member and the opener have left.
class Join {
public:
    static std::shared_ptr<Join> open(std::function<void()> done);
    void enter() { ++members_; }
    void leave();

private:
    explicit Join(std::function<void()> done)
        : done_(std::move(done)) {}
    int members_ = 1; // the opener
    std::function<void()> done_;
};

} // namespace pull
} // namespace cutivo
