/*
 * Stores the allowed phones as one compact JSON array of name/address objects under a single
 * preference key. Every call reloads and rewrites the whole list, so nothing is cached between
 * calls.
 */
#include "link/PhoneApprovals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/DataStorage.h"

namespace cutivo {

QList<PhoneApprovals::Phone> PhoneApprovals::allowedPhones() const {
    const auto stored = storage_.loadStringWithKey(QString::fromLatin1(kAllowedPhonesKey));
    QList<Phone> phones;
    if (!stored) {
        return phones;
    }
    // A stored string that is not a JSON array gives an empty array here, and so an empty list.
    for (const QJsonValue& entry : QJsonDocument::fromJson(stored->toUtf8()).array()) {
        const QJsonObject object = entry.toObject();
        const Phone phone{object.value(QStringLiteral("name")).toString(),
                          object.value(QStringLiteral("address")).toString()};
        // Entries missing either field are dropped when read, just as allow refuses to store them.
        if (!phone.name.isEmpty() && !phone.address.isEmpty()) {
            phones.append(phone);
        }
    }
    return phones;
}

bool PhoneApprovals::isAllowed(const Phone& phone) const {
    return !phone.name.isEmpty() && allowedPhones().contains(phone);
}

void PhoneApprovals::allow(const Phone& phone) {
    if (phone.name.isEmpty() || phone.address.isEmpty()) {
        return;
    }
    QList<Phone> phones = allowedPhones();
    // Removing before appending moves a phone that is allowed again to the end, so the trimming
    // below forgets the least recently allowed first. For example, with 32 stored, allowing a 33rd
    // removes the front entry.
    phones.removeAll(phone);
    phones.append(phone);
    while (phones.size() > kMaxRemembered) {
        phones.removeFirst();
    }
    save(phones);
}

void PhoneApprovals::remove(const Phone& phone) {
    QList<Phone> phones = allowedPhones();
    phones.removeAll(phone);
    save(phones);
}

void PhoneApprovals::save(const QList<Phone>& phones) {
    QJsonArray entries;
    for (const Phone& phone : phones) {
        entries.append(QJsonObject{{QStringLiteral("name"), phone.name},
                                   {QStringLiteral("address"), phone.address}});
    }
    storage_.saveString(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)),
                        QString::fromLatin1(kAllowedPhonesKey));
}

} // namespace cutivo
