/*
 * Reads, writes, removes and lists Secret Service items named by a service and an account, through
 * the synchronous libsecret calls and one item schema. Each public method opens its own connection
 * with connectToService, builds an Attributes query and makes one search, store or clear call.
 * Failures are logged without the secret and returned as Unavailable, false or an Accounts whose
 * ok is false. GLib and libsecret objects are held in unique_ptr types whose deleters call the
 * matching release function, so every early return frees them.
 */
#include "security/SecretStore.h"

#include <memory>

#include <libsecret/secret.h>

#include "log/Log.h"

namespace cutivo {

namespace {

// Items are matched by schema name too, so items of other programs that happen to carry
// "service" and "account" attributes are never read or removed.
const SecretSchema* itemSchema() {
    // A function-local static is built once, so the returned pointer stays valid for every later
    // call; the entry with a null name ends the attribute list.
    static const SecretSchema schema = {
        "com.cutivo.KeyStoreItem",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
}

// Each deleter calls the release function GLib or libsecret expects for its type; unique_ptr calls
// it only for a non-null pointer.
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GHashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    // Unrefs every item in the list, then frees the list nodes.
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, GHashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Query attributes; the hash table refers to the byte arrays, which must outlive it.
class Attributes {
public:
    // The table has no key or value destroy functions, so it frees neither the literal keys nor
    // the QByteArray bytes it points to; service_ is set before the table takes its data pointer.
    explicit Attributes(const QString& service)
        : service_(service.toUtf8())
        , table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table_.get(), const_cast<char*>("service"), service_.data());
    }
    // account_ is assigned before its pointer goes into the table; assigning it again later would
    // leave the table pointing at freed bytes.
    Attributes(const QString& service, const QString& account)
        : Attributes(service) {
        account_ = account.toUtf8();
        g_hash_table_insert(table_.get(), const_cast<char*>("account"), account_.data());
    }
    GHashTable* table() const { return table_.get(); }

private:
    // Declared before table_, so the table is destroyed first and never outlives the bytes it
    // refers to.
    QByteArray service_;
    QByteArray account_;
    AttributesPtr table_;
};

// A failing call may return null without setting an error, so a null error gets a fixed text.
QString messageOf(const ErrorPtr& error) {
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

ServicePtr connectToService(const char* operation) {
    GError* rawError = nullptr;
    // Opening a session is needed before secrets can be sent or received; a null service and a set
    // error both count as unreachable.
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &rawError));
    ErrorPtr error(rawError);
    if (!service || error) {
        LOG_ERROR("Key store unavailable ({}): {}", operation, messageOf(error).toStdString());
        return nullptr;
    }
    return service;
}

// Items of the schema matching the attributes; nullopt when the key store failed.
std::optional<ItemListPtr> searchItems(SecretService* service, const Attributes& attributes,
                                       SecretSearchFlags flags) {
    GError* rawError = nullptr;
    // A search that matches nothing returns a null list without an error; that comes back as an
    // optional holding a null pointer, which callers tell apart from nullopt.
    ItemListPtr items(secret_service_search_sync(service, itemSchema(), attributes.table(), flags,
                                                 nullptr, &rawError));
    ErrorPtr error(rawError);
    if (error) {
        LOG_ERROR("Key store search failed: {}", messageOf(error).toStdString());
        return std::nullopt;
    }
    return items;
}

// A locked item cannot hand over its secret, so only the first unlocked item is taken; null when
// the list is empty or every item is locked.
SecretItem* firstUnlockedItem(GList* items) {
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (!secret_item_get_locked(item))
            return item;
    }
    return nullptr;
}

std::optional<QString> secretOf(SecretItem* item) {
    // Null when the secret was not loaded; lookup asks for secrets in its search for this reason.
    ValuePtr value(secret_item_get_secret(item));
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // The explicit length makes the whole stored value the text.
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

QString accountOf(SecretItem* item) {
    // The attribute table is a new reference released on return; an item without an account
    // attribute gives an empty name.
    AttributesPtr attributes(secret_item_get_attributes(item));
    const auto* account =
        attributes ? static_cast<const char*>(g_hash_table_lookup(attributes.get(), "account"))
                   : nullptr;
    return account ? QString::fromUtf8(account) : QString();
}

} // namespace

SecretStore::Lookup SecretStore::lookup(const QString& service, const QString& account) {
    const ServicePtr secretService = connectToService("lookup");
    if (!secretService)
        return {Status::Unavailable, {}};
    const Attributes attributes(service, account);
    // SECRET_SEARCH_ALL returns every match instead of one, so a locked first match does not hide
    // an unlocked one; LOAD_SECRETS fetches the secrets during the search.
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    const auto items = searchItems(secretService.get(), attributes, flags);
    if (!items)
        return {Status::Unavailable, {}};
    // A null list means the key store answered with no match, which is the only path to Missing.
    if (!*items)
        return {Status::Missing, {}};
    // With several unlocked matches, the first in the key store's order wins.
    SecretItem* item = firstUnlockedItem(items->get());
    if (item == nullptr) {
        LOG_ERROR("Key store item of {} is in a locked collection", service.toStdString());
        return {Status::Unavailable, {}};
    }
    auto secret = secretOf(item);
    if (!secret) {
        LOG_ERROR("Key store item of {} could not be read", service.toStdString());
        return {Status::Unavailable, {}};
    }
    return {Status::Found, *secret};
}

bool SecretStore::isAvailable() {
    const ServicePtr secretService = connectToService("probe");
    if (!secretService) {
        return false;
    }
    GError* rawError = nullptr;
    // Looks at the collection behind the default alias, where store() writes; no such collection
    // counts as unavailable.
    std::unique_ptr<SecretCollection, GObjectUnref> collection(secret_collection_for_alias_sync(
        secretService.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
        &rawError));
    ErrorPtr error(rawError);
    if (!collection || error) {
        return false;
    }
    return !secret_collection_get_locked(collection.get());
}

bool SecretStore::store(const QString& service, const QString& account, const QString& secret) {
    const ServicePtr secretService = connectToService("store");
    if (!secretService)
        return false;
    const Attributes attributes(service, account);
    QByteArray secretBytes = secret.toUtf8();
    // The value holds its own copy of the bytes, so the UTF-8 buffer is zeroed right after.
    ValuePtr value(secret_value_new(secretBytes.constData(), secretBytes.size(), "text/plain"));
    secretBytes.fill('\0');
    // The service name becomes the item's visible label.
    const QByteArray label = service.toUtf8();
    GError* rawError = nullptr;
    const bool stored = secret_service_store_sync(
        secretService.get(), itemSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
        label.constData(), value.get(), nullptr, &rawError);
    ErrorPtr error(rawError);
    if (!stored || error) {
        LOG_ERROR("Key store refused an item of {}: {}", service.toStdString(),
                  messageOf(error).toStdString());
        return false;
    }
    return true;
}

bool SecretStore::remove(const QString& service, const QString& account) {
    const ServicePtr secretService = connectToService("remove");
    if (!secretService)
        return false;
    const Attributes attributes(service, account);
    GError* rawError = nullptr;
    // The return value is ignored because clearing with no matching item gives false without an
    // error; only an error counts as failure, so a missing item is reported as removed.
    secret_service_clear_sync(secretService.get(), itemSchema(), attributes.table(), nullptr,
                              &rawError);
    ErrorPtr error(rawError);
    if (error) {
        LOG_ERROR("Key store could not remove an item of {}: {}", service.toStdString(),
                  messageOf(error).toStdString());
        return false;
    }
    return true;
}

SecretStore::Accounts SecretStore::accounts(const QString& service) {
    const ServicePtr secretService = connectToService("accounts");
    if (!secretService)
        return {};
    // Only the service is queried, so items under every account of it match.
    const Attributes attributes(service);
    // No LOAD_SECRETS here: only attributes are read, never secrets.
    const auto items = searchItems(secretService.get(), attributes, SECRET_SEARCH_ALL);
    if (!items)
        return {};
    // A null list skips the loop, giving ok with no names.
    Accounts result{true, {}};
    for (GList* node = items->get(); node != nullptr; node = node->next)
        result.names.append(accountOf(static_cast<SecretItem*>(node->data)));
    return result;
}

} // namespace cutivo
