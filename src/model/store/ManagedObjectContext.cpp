/*
 * Keeps the identity map of managed objects over a SQLite-backed persistent store: each id is
 * registered once, objects are built from rows on demand, and changes stay in memory until flush
 * writes them inside an open transaction, which save commits and rollback drops. Queries that read
 * the store flush first, so their SQL sees unsaved changes. Pictures and secure values are stored
 * as transformer-produced blobs and read lazily, through a bounded cache, in batches or on a
 * worker thread, with concurrent background reads of the same value shared. Changes are gathered
 * per object and announced through objectsDidChange at most once per event-loop pass.
 */
#include "model/store/ManagedObjectContext.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimeZone>
#include <cmath>
#include <unordered_map>

#include "log/Log.h"
#include "model/store/StoreSchema.h"

namespace cutivo {
namespace {

// Handlers of objectsDidChange may change objects again; processPendingChanges announces those in
// further rounds, up to eight, and after that leaves what the last round produced queued.
constexpr int kMaxNotificationRounds = 8;

// Maps a column of a fetched row to the variant its attribute type uses in memory; NULL becomes an
// invalid variant. Dates are stored as real seconds since the epoch and rounded to milliseconds,
// so 1.5 becomes 1500 ms after the epoch in UTC. Pictures and secure values come back as their raw
// stored bytes, not decrypted.
QVariant fromColumn(const SqliteStatement& row, int column, AttributeType type) {
    if (row.isNull(column)) {
        return {};
    }
    switch (type) {
    case AttributeType::Integer:
        return QVariant::fromValue<qint64>(row.integer(column));
    case AttributeType::Boolean:
        return row.integer(column) != 0;
    case AttributeType::Double:
        return row.real(column);
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(std::llround(row.real(column) * 1000.0),
                                              QTimeZone::utc());
    case AttributeType::Text:
        return row.text(column);
    case AttributeType::Picture:
    case AttributeType::Secure:
        return row.blob(column);
    }
    return {};
}

} // namespace

// The SQL texts the context runs again and again, built on first use and kept for the context's
// life (its model does not change under it). Statements compiled from them are kept by the
// database's statement cache, looked up by these very texts.
struct ManagedObjectContext::QueryTexts {
    // Texts of one entity. An empty string marks a text not built yet; valueById and storedById
    // hold one slot per attribute index.
    struct OfEntity {
        QString unionAll;
        QString fetchHead;
        QString rowById;
        std::vector<QString> valueById;
        std::vector<QString> storedById;
    };
    struct Members {
        const EntityDescription* destination = nullptr;
        QString sql;
    };

    // The owner must outlive this object; texts call back into it for the model and row layouts.
    explicit QueryTexts(ManagedObjectContext& owner)
        : context(owner) {}

    // Every concrete table at or below the entity: id, concrete entity name and the columns
    // they share.
    const QString& unionOf(const EntityDescription& entity) {
        // The map entry is created empty on first use, so each text is built once per entity.
        OfEntity& texts = entities[&entity];
        if (texts.unionAll.isEmpty()) {
            texts.unionAll = unionText(entity);
        }
        return texts.unionAll;
    }

    // Rows of the entity and its subentities: id, concrete entity name, then its row layout.
    const QString& fetchHead(const EntityDescription& entity) {
        OfEntity& texts = entities[&entity];
        if (texts.fetchHead.isEmpty()) {
            const RowLayout& layout = context.rowLayout(entity);
            // The union is wrapped as a subquery, so the where and orderBy of a FetchRequest name
            // the columns it exposes, and column 1 carries the concrete entity name that fetchRows
            // reads before the row layout starting at column 2.
            texts.fetchHead =
                QStringLiteral("SELECT id, z_entity%1 FROM (%2)")
                    .arg(layout.columns.isEmpty() ? QString()
                                                  : QStringLiteral(", ") + layout.select,
                         unionOf(entity));
        }
        return texts.fetchHead;
    }

    // One row of the entity's own table, in its row layout.
    const QString& rowById(const EntityDescription& entity) {
        OfEntity& texts = entities[&entity];
        if (texts.rowById.isEmpty()) {
            const RowLayout& layout = context.rowLayout(entity);
            // Reads the entity's own concrete table; with no layout columns only the id is
            // selected, so the step still tells whether the row exists.
            texts.rowById =
                QStringLiteral("SELECT %1 FROM %2 WHERE id = ?")
                    .arg(layout.columns.isEmpty() ? QStringLiteral("id") : layout.select,
                         StoreSchema::quoted(entity.tableName()));
        }
        return texts.rowById;
    }

    // One attribute's column of one row.
    const QString& valueById(const EntityDescription& entity, int attribute) {
        return attributeText(entities[&entity].valueById, entity, attribute,
                             QStringLiteral("SELECT %1 FROM %2 WHERE id = ?"));
    }

    // Whether one attribute's column of one row holds a value.
    const QString& storedById(const EntityDescription& entity, int attribute) {
        return attributeText(entities[&entity].storedById, entity, attribute,
                             QStringLiteral("SELECT %1 IS NOT NULL FROM %2 WHERE id = ?"));
    }

    // The members of a to-many relationship, in its order, bound to the owner's id.
    const Members& members(const RelationshipDescription& relationship) {
        // The members are the rows of the destination's union whose inverse column holds the
        // owner's id, ordered by the inverse's order column when the relationship is ordered and
        // by id otherwise. An unknown destination, or one without concrete entities, leaves the
        // text empty; relatedObjects tells the two cases apart by the destination pointer.
        Members& found = relationships[&relationship];
        if (found.sql.isEmpty()) {
            found.destination = context.model().entity(relationship.destination);
            if (found.destination != nullptr &&
                !found.destination->concreteSubentities().isEmpty()) {
                found.sql =
                    fetchHead(*found.destination) + QStringLiteral(" WHERE ") +
                    StoreSchema::quoted(relationship.inverse) + QStringLiteral(" = ? ORDER BY ") +
                    (relationship.ordered
                         ? StoreSchema::quoted(StoreSchema::orderColumn(relationship.inverse)) +
                               QStringLiteral(", id")
                         : QStringLiteral("id"));
            }
        }
        return found;
    }

    // The objects table maps every id to its concrete entity name, which is how an id alone is
    // resolved to the right table.
    const QString entityById = QStringLiteral("SELECT entity FROM %1 WHERE id = ?")
                                   .arg(StoreSchema::quoted(StoreSchema::kObjectsTable));

private:
    // One SELECT per concrete entity, each naming itself as a literal and listing the same shared
    // columns, joined with UNION ALL. For an entity with concrete subentities Photo and Note and
    // one shared column title, this gives two SELECTs reading id, the name Photo or Note as
    // z_entity, and title from each one's own table. With no concrete subentities the result is
    // empty.
    QString unionText(const EntityDescription& entity) const {
        const ManagedObjectModel& model = context.model();
        QStringList quotedColumns;
        for (const auto& column : StoreSchema::columnsOf(model, entity)) {
            quotedColumns << StoreSchema::quoted(column);
        }
        const QString columnList =
            quotedColumns.isEmpty()
                ? QString()
                : QStringLiteral(", ") + quotedColumns.join(QStringLiteral(", "));
        QStringList selects;
        for (const auto& concrete : entity.concreteSubentities()) {
            selects << QStringLiteral("SELECT id, '%1' AS z_entity%2 FROM %3")
                           .arg(concrete, columnList,
                                StoreSchema::quoted(model.entity(concrete)->tableName()));
        }
        return selects.join(QStringLiteral(" UNION ALL "));
    }

    // The vector is sized to the attribute count on first use, and each slot is built the first
    // time its index is asked for.
    static const QString& attributeText(std::vector<QString>& texts,
                                        const EntityDescription& entity, int attribute,
                                        const QString& pattern) {
        if (texts.empty()) {
            texts.resize(static_cast<size_t>(entity.attributes().size()));
        }
        QString& text = texts[static_cast<size_t>(attribute)];
        if (text.isEmpty()) {
            text = pattern.arg(StoreSchema::quoted(entity.attributes()[attribute].name),
                               StoreSchema::quoted(entity.tableName()));
        }
        return text;
    }

    ManagedObjectContext& context;
    // Node-based: texts handed out stay where they are while others are added.
    std::unordered_map<const EntityDescription*, OfEntity> entities;
    // Keyed by the description's address, which stays valid because the model does not change
    // under the context.
    std::unordered_map<const RelationshipDescription*, Members> relationships;
};

// A background read in flight: the callers waiting for its value, and the count of written
// pictures and secure values when its bytes were read (a later write makes them stale).
struct ManagedObjectContext::SharedReads {
    // writesBefore is the value of transformedWrites_ when the bytes were read; waiting holds
    // every callback to answer when the decryption finishes.
    struct Read {
        quint64 writesBefore = 0;
        std::vector<TransformedValueDone> waiting;
    };
    QHash<QPair<qint64, int>, std::shared_ptr<Read>> inFlight;
};

// ObjectsChange is registered as a meta type so objectsDidChange can carry it over queued
// connections.
ManagedObjectContext::ManagedObjectContext(PersistentStore& store, QObject* parent)
    : QObject(parent)
    , store_(store)
    , queryTexts_(std::make_unique<QueryTexts>(*this))
    , sharedReads_(std::make_unique<SharedReads>()) {
    qRegisterMetaType<cutivo::ObjectsChange>();
}

// A transaction still open holds flushed but unsaved writes; it is rolled back, not committed.
ManagedObjectContext::~ManagedObjectContext() {
    if (store_.database().inTransaction()) {
        store_.database().rollback();
    }
}

// One factory per entity name; registering a name again replaces the earlier factory.
void ManagedObjectContext::registerClass(const QString& entity, Factory factory) {
    factories_.insert(entity, std::move(factory));
}

void ManagedObjectContext::setTransformer(AttributeType type,
                                          std::shared_ptr<ValueTransformer> transformer) {
    transformers_.insert(static_cast<int>(type), std::move(transformer));
}

// Entities without a registered factory get a plain ManagedObject. objects_ owns the object and
// the returned pointer stays registered under the id; callers look the id up in objects_ first.
ManagedObject* ManagedObjectContext::create(const EntityDescription& entity, qint64 id) {
    const auto factory = factories_.constFind(entity.name());
    std::unique_ptr<ManagedObject> object =
        factory != factories_.cend() ? (*factory)() : std::make_unique<ManagedObject>();
    object->attach(this, &entity, id);
    ManagedObject* raw = object.get();
    objects_.emplace(id, std::move(object));
    return raw;
}

// Abstract and unknown entities are refused. The id comes from the store at once, before any row
// exists. Defaults are normalised into values_ without being reported, and markDirty plus the
// inserted queue make the next flush write the object and the next notification announce it.
ManagedObject* ManagedObjectContext::insertNewObject(const QString& entityName) {
    const EntityDescription* entity = model().entity(entityName);
    if (entity == nullptr || entity->isAbstract()) {
        LOG_ERROR("Cannot insert an object of entity {}", entityName.toStdString());
        return nullptr;
    }
    ManagedObject* object = create(*entity, store_.allocateObjectId());
    object->state_ = ManagedObject::State::Inserted;
    for (int i = 0; i < entity->attributes().size(); ++i) {
        const auto& attribute = entity->attributes()[i];
        object->values_[static_cast<size_t>(i)] =
            ManagedObject::normalised(attribute.type, attribute.defaultValue);
    }
    object->markDirty();
    // Already marked as queued, so changes made before the notification are announced with the
    // insert instead of as an update.
    object->queuedForNotification_ = true;
    notifyInserted_.append(object);
    scheduleNotification();
    return object;
}

// For a to-many relationship each member is either deleted in turn (cascade) or unlinked
// (nullify); reading the members runs a query, so pending writes are flushed first. For a to-one
// link the link is cleared in both cases and, on cascade, the destination is deleted afterwards.
void ManagedObjectContext::applyDeleteRules(ManagedObject* object) {
    const auto& relationships = object->entity().relationships();
    for (int i = 0; i < relationships.size(); ++i) {
        const RelationshipDescription& relationship = relationships[i];
        if (relationship.toMany) {
            for (ManagedObject* child : object->objects(relationship.name)) {
                if (relationship.deleteRule == DeleteRule::Cascade) {
                    deleteObject(child);
                } else {
                    child->setObject(relationship.inverse, nullptr);
                }
            }
        } else if (ManagedObject* destination = object->object(relationship.name)) {
            if (relationship.deleteRule == DeleteRule::Cascade) {
                object->setObject(relationship.name, nullptr);
                deleteObject(destination);
            } else {
                object->setObject(relationship.name, nullptr);
            }
        }
    }
}

// Null objects, objects of another context and already deleted ones are ignored. The object stays
// registered and readable until a successful save unregisters it; a flush removes its rows only if
// they were written.
void ManagedObjectContext::deleteObject(ManagedObject* object) {
    if (object == nullptr || object->isDeleted() || object->context() != this) {
        return;
    }
    applyDeleteRules(object);
    object->state_ = ManagedObject::State::Deleted;
    object->markDirty();
    notifyDeleted_.append(object);
    scheduleNotification();
}

// Ids of 0 or below are never objects, since 0 stands for no link. An unregistered id is resolved
// through the objects table to its concrete entity and then read whole; an unknown id gives null.
ManagedObject* ManagedObjectContext::existingObject(qint64 objectId) {
    if (objectId <= 0) {
        return nullptr;
    }
    const auto found = objects_.find(objectId);
    if (found != objects_.end()) {
        return found->second.get();
    }
    const auto entity = store_.database().scalar(queryTexts_->entityById, {objectId});
    return entity ? materialise(entity->toString(), objectId) : nullptr;
}

// An object read from the store is marked as written and committed. When its row cannot be read
// the just-created object is unregistered again and null returned.
ManagedObject* ManagedObjectContext::materialise(const QString& entityName, qint64 id) {
    const auto found = objects_.find(id);
    if (found != objects_.end()) {
        return found->second.get();
    }
    const EntityDescription* entity = model().entity(entityName);
    if (entity == nullptr) {
        return nullptr;
    }
    ManagedObject* object = create(*entity, id);
    object->written_ = true;
    object->committed_ = true;
    if (!loadRow(object)) {
        objects_.erase(id);
        return nullptr;
    }
    return object;
}

// Built once per entity and kept. Transformed attributes get no column; they are read lazily. Each
// to-one link contributes two columns, its id and its order column, or the literal 0 when it has
// none, so fillFromRow can always read pairs. For attributes title and photo (a picture) and one
// to-one link folder, the columns are title, folder and folder's order column or 0.
const ManagedObjectContext::RowLayout&
ManagedObjectContext::rowLayout(const EntityDescription& entity) {
    const auto found = layouts_.constFind(&entity);
    if (found != layouts_.cend()) {
        return *found;
    }
    RowLayout layout;
    for (int i = 0; i < entity.attributes().size(); ++i) {
        if (!isTransformed(entity.attributes()[i].type)) {
            layout.columns << StoreSchema::quoted(entity.attributes()[i].name);
            layout.attributes << i;
        }
    }
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const auto& relationship = entity.relationships()[i];
        if (relationship.toMany) {
            continue;
        }
        layout.columns << StoreSchema::quoted(relationship.name);
        layout.columns << (StoreSchema::hasOrderColumn(model(), relationship)
                               ? StoreSchema::quoted(StoreSchema::orderColumn(relationship.name))
                               : QStringLiteral("0"));
        layout.relationships << i;
    }
    layout.select = layout.columns.join(QStringLiteral(", "));
    // The reference points into the hash; adding another entity's layout may move it, which is why
    // fetchRows keeps a copy.
    return *layouts_.insert(&entity, layout);
}

// Transformed attributes are reset to not loaded with no value, so later reads go to the cache or
// the store. Columns are consumed in the layout's order from firstColumn, which is 0 for a row
// read by id and 2 for fetched rows after id and entity name; a NULL link becomes 0.
void ManagedObjectContext::fillFromRow(ManagedObject* object, const RowLayout& layout,
                                       const SqliteStatement& row, int firstColumn) {
    const EntityDescription& entity = object->entity();
    for (int i = 0; i < entity.attributes().size(); ++i) {
        if (isTransformed(entity.attributes()[i].type)) {
            object->loaded_[static_cast<size_t>(i)] = false;
            object->values_[static_cast<size_t>(i)] = QVariant();
        }
    }
    int column = firstColumn;
    for (int index : layout.attributes) {
        object->values_[static_cast<size_t>(index)] =
            fromColumn(row, column++, entity.attributes()[index].type);
    }
    for (int index : layout.relationships) {
        object->toOne_[static_cast<size_t>(index)] = row.isNull(column) ? 0 : row.integer(column);
        ++column;
        object->order_[static_cast<size_t>(index)] = row.integer(column++);
    }
}

// A missing row counts as a failure, as does a statement that cannot be prepared or bound.
bool ManagedObjectContext::loadRow(ManagedObject* object) {
    const EntityDescription& entity = object->entity();
    auto row = store_.database().prepareCached(queryTexts_->rowById(entity));
    if (!row || !row->bind(1, object->objectId()) || !row->step()) {
        LOG_ERROR("Could not read {} {}: {}", entity.name().toStdString(), object->objectId(),
                  store_.database().lastError().toStdString());
        return false;
    }
    fillFromRow(object, rowLayout(entity), *row, 0);
    return true;
}

// An object never written has no stored bytes, so its unloaded value is absent. A valid cached
// value is returned as is; otherwise the column is read and decrypted. A NULL column or a missing
// transformer gives an invalid variant and nothing is cached.
QVariant ManagedObjectContext::loadTransformed(const ManagedObject* object, int attributeIndex) {
    if (!object->written_) {
        return {};
    }
    const TransformedValueCache::Key key{object->objectId(), attributeIndex};
    const QVariant cached = cache_.take(key);
    if (cached.isValid()) {
        return cached;
    }
    const AttributeDescription& attribute = object->entity().attributes()[attributeIndex];
    auto row =
        store_.database().prepareCached(queryTexts_->valueById(object->entity(), attributeIndex));
    if (!row || !row->bind(1, object->objectId()) || !row->step() || row->isNull(0)) {
        return {};
    }
    const auto transformer = transformers_.value(static_cast<int>(attribute.type));
    if (!transformer) {
        LOG_ERROR("No value transformer for {}.{}", object->entityName().toStdString(),
                  attribute.name.toStdString());
        return {};
    }
    // A value that cannot be read now (no key yet) is not remembered as absent.
    const QVariant value = transformer->reverseTransformedValue(row->blob(0));
    cache_.put(key, value);
    return value;
}

// Warms the cache for many objects with one query per table and chunk of at most 200 ids instead
// of one per object; 450 objects of one table give chunks of 200, 200 and 50. Objects of another
// context, never written, already loaded or already cached are skipped. Each chunk is decrypted in
// one batch and stored in the cache under each object's own attribute index.
void ManagedObjectContext::prefetchTransformed(const QList<ManagedObject*>& objects,
                                               const QString& attribute) {
    constexpr int kChunk = 200;
    // Objects still to read, by table, with the attribute's index in their entity.
    QHash<QString, QList<QPair<ManagedObject*, int>>> byTable;
    for (ManagedObject* object : objects) {
        if (object == nullptr || object->context_ != this || !object->written_) {
            continue;
        }
        const int index = object->entity().attributeIndex(attribute);
        if (index < 0 || !isTransformed(object->entity().attributes()[index].type) ||
            object->loaded_[static_cast<size_t>(index)] ||
            cache_.take({object->objectId(), index}).isValid()) {
            continue;
        }
        byTable[object->entity().tableName()].append({object, index});
    }
    for (auto table = byTable.cbegin(); table != byTable.cend(); ++table) {
        const QList<QPair<ManagedObject*, int>>& wanted = table.value();
        for (qsizetype start = 0; start < wanted.size(); start += kChunk) {
            const auto chunk = wanted.mid(start, kChunk);
            // All entries of a chunk share one table and so one entity; the first entry's
            // attribute type picks the transformer for all of them.
            const AttributeDescription& description =
                chunk.first().first->entity().attributes()[chunk.first().second];
            const auto transformer = transformers_.value(static_cast<int>(description.type));
            if (!transformer) {
                continue;
            }
            QStringList marks;
            QHash<qint64, QPair<ManagedObject*, int>> byId;
            for (const auto& entry : chunk) {
                marks << QStringLiteral("?");
                byId.insert(entry.first->objectId(), entry);
            }
            // Built with prepare, not prepareCached: the text changes with the number of marks.
            auto rows = store_.database().prepare(
                QStringLiteral("SELECT id, %1 FROM %2 WHERE id IN (%3)")
                    .arg(StoreSchema::quoted(attribute), StoreSchema::quoted(table.key()),
                         marks.join(QLatin1Char(','))));
            if (!rows) {
                continue;
            }
            for (int i = 0; i < chunk.size(); ++i) {
                rows->bind(i + 1, chunk.at(i).first->objectId());
            }
            QList<qint64> ids;
            QList<QByteArray> blobs;
            // NULL columns are skipped on both lists together, so ids and blobs stay paired by
            // position with the decrypted values.
            while (rows->step()) {
                if (!rows->isNull(1)) {
                    ids.append(rows->integer(0));
                    blobs.append(rows->blob(1));
                }
            }
            const QList<QVariant> values = transformer->reverseTransformedValues(blobs);
            for (qsizetype i = 0; i < ids.size() && i < values.size(); ++i) {
                const auto found = byId.constFind(ids.at(i));
                if (found != byId.cend()) {
                    cache_.put({ids.at(i), found->second}, values.at(i));
                }
            }
        }
    }
}

// Delivers the value through done, either at once or later on this context's thread. Answered at
// once: unknown or non-transformed attributes (absent), never-written or loaded ones and cached
// values, and transformers without a detached reader (a synchronous read). Only bytes actually
// stored start a worker decryption, and a second request for the same stored bytes joins the read
// already in flight.
void ManagedObjectContext::readTransformedInBackground(const ManagedObject* object,
                                                       const QString& attribute,
                                                       TransformedValueDone done) {
    const int index = object != nullptr && object->context_ == this
                          ? object->entity().attributeIndex(attribute)
                          : -1;
    if (index < 0 || !isTransformed(object->entity().attributes()[index].type)) {
        done({});
        return;
    }
    const TransformedValueCache::Key key{object->objectId(), index};
    QVariant ready;
    if (!object->written_ || object->loaded_[static_cast<size_t>(index)] ||
        (ready = cache_.take(key)).isValid()) {
        done(ready.isValid() ? ready : object->value(attribute));
        return;
    }
    const auto transformer =
        transformers_.value(static_cast<int>(object->entity().attributes()[index].type));
    ValueTransformer::DetachedReader reader = transformer ? transformer->detachedReader() : nullptr;
    if (!reader) {
        done(object->value(attribute));
        return;
    }
    // The same stored bytes already on their way (nothing written since they were read): this
    // caller waits for that decryption instead of starting another.
    const QPair<qint64, int> readKey{object->objectId(), index};
    const auto inFlight = sharedReads_->inFlight.constFind(readKey);
    // A read begun before a later write of pictures or secure values is not joined; this request
    // starts its own read of the new bytes.
    if (inFlight != sharedReads_->inFlight.cend() &&
        (*inFlight)->writesBefore == transformedWrites_) {
        (*inFlight)->waiting.push_back(std::move(done));
        return;
    }
    auto row = store_.database().prepareCached(queryTexts_->valueById(object->entity(), index));
    // A NULL column is answered as absent at once, without a worker.
    if (!row || !row->bind(1, object->objectId()) || !row->step() || row->isNull(0)) {
        done({});
        return;
    }
    auto promise = std::make_shared<QPromise<QVariant>>();
    QFuture<QVariant> future = promise->future();
    promise->start();
    auto read = std::make_shared<SharedReads::Read>();
    read->writesBefore = transformedWrites_;
    read->waiting.push_back(std::move(done));
    sharedReads_->inFlight.insert(readKey, read);
    // The continuation is dropped with the context.
    future.then(this, [this, readKey, attribute, read](QVariant value) {
        const auto entry = sharedReads_->inFlight.find(readKey);
        if (entry != sharedReads_->inFlight.end() && *entry == read) {
            sharedReads_->inFlight.erase(entry);
        }
        // Each waiting caller is answered as if its read had finished on its own, in the order
        // they asked: one of them may change or delete the object (or close the store) before
        // the next is answered.
        const std::vector<TransformedValueDone> waiting = std::move(read->waiting);
        const quint64 writesBefore = read->writesBefore;
        const QString name = attribute;
        const TransformedValueCache::Key valueKey{readKey.first, readKey.second};
        // A callback may destroy the context; the guard stops before touching it again.
        const QPointer<ManagedObjectContext> alive(this);
        for (const TransformedValueDone& done : waiting) {
            if (alive.isNull()) {
                return;
            }
            // The object is looked up again for each caller, since an earlier callback may have
            // deleted or unregistered it.
            const auto found = objects_.find(valueKey.objectId);
            ManagedObject* current = found != objects_.end() ? found->second.get() : nullptr;
            if (current == nullptr || current->isDeleted()) {
                done({});
                continue;
            }
            // A write since the read started, or a value loaded meanwhile, means the decrypted
            // bytes may be stale. For example, a read begun when transformedWrites_ was 5 finishes
            // after a write made it 6: the caller gets the object's current value instead.
            if (writesBefore != transformedWrites_ ||
                current->loaded_[static_cast<size_t>(valueKey.attribute)]) {
                done(current->value(name)); // changed meanwhile: the current value
                continue;
            }
            // A value cached meanwhile by another path is preferred to the one just decrypted.
            const QVariant cached = cache_.take(valueKey);
            if (cached.isValid()) {
                done(cached);
                continue;
            }
            cache_.put(valueKey, value);
            done(value);
        }
    });
    // Started once the continuation is in place: the value finishing on the worker then always
    // reaches this thread through its event loop, never inside this call.
    QThreadPool::globalInstance()->start(
        [promise, reader = std::move(reader), bytes = row->blob(0)] {
            promise->addResult(reader(bytes));
            promise->finish();
        });
}

// Answers without decrypting. For an unwritten or loaded attribute, values_ decides. Otherwise a
// cached value means yes, and only with the transformer's key does it ask the store whether the
// column is non-NULL; without a key it answers false even when bytes are stored.
bool ManagedObjectContext::hasTransformedValue(const ManagedObject* object,
                                               const QString& attribute) {
    const int index = object != nullptr && object->context_ == this
                          ? object->entity().attributeIndex(attribute)
                          : -1;
    if (index < 0 || !isTransformed(object->entity().attributes()[index].type)) {
        return false;
    }
    if (!object->written_ || object->loaded_[static_cast<size_t>(index)]) {
        const QVariant& value = object->values_[static_cast<size_t>(index)];
        return value.isValid() && !value.isNull();
    }
    if (cache_.take({object->objectId(), index}).isValid()) {
        return true;
    }
    const auto transformer =
        transformers_.value(static_cast<int>(object->entity().attributes()[index].type));
    if (!transformer || !transformer->hasKey()) {
        return false;
    }
    const auto stored = store_.database().scalar(queryTexts_->storedById(object->entity(), index),
                                                 {object->objectId()});
    return stored && stored->toInt() == 1;
}

// True when every installed transformer holds its key, and also when none is installed.
bool ManagedObjectContext::canEncrypt() const {
    for (const auto& transformer : transformers_) {
        if (transformer && !transformer->hasKey()) {
            return false;
        }
    }
    return true;
}

// Drops the one cached decrypted value, called when a setter replaces an unloaded attribute.
void ManagedObjectContext::forgetTransformed(const ManagedObject* object, int attributeIndex) {
    cache_.remove({object->objectId(), attributeIndex});
}

// After a commit the stored bytes are the truth: a picture held by the object moves to the
// bounded cache, so imports and downloads do not keep every picture in memory.
void ManagedObjectContext::releaseTransformed(ManagedObject* object) {
    const auto& attributes = object->entity().attributes();
    for (int i = 0; i < attributes.size(); ++i) {
        const auto index = static_cast<size_t>(i);
        // Unloaded attributes have nothing to move, and dirty ones hold a value not yet stored,
        // which must stay on the object.
        if (!isTransformed(attributes[i].type) || !object->loaded_[index] ||
            object->dirtyAttributes_[index]) {
            continue;
        }
        cache_.put({object->objectId(), i}, object->values_[index]);
        object->values_[index] = QVariant();
        object->loaded_[index] = false;
    }
}

// Disk-full is checked before busy; any other store error is the general failure.
SaveFailure ManagedObjectContext::failureOfStore() const {
    const SqliteDatabase& db = store_.database();
    if (db.lastErrorWasDiskFull()) {
        return SaveFailure::DiskFull;
    }
    return db.lastErrorWasBusy() ? SaveFailure::StoreBusy : SaveFailure::StoreError;
}

namespace {

// Logs the reason, passes it to the caller when asked, and yields an empty list, so callers cannot
// tell a failure from no result without the error text.
QList<ManagedObject*> fetchFailed(const QString& entity, const QString& reason, QString* error) {
    LOG_ERROR("Fetch of {} failed: {}", entity.toStdString(), reason.toStdString());
    if (error != nullptr) {
        *error = reason;
    }
    return {};
}

} // namespace

// An unknown entity, or one with no concrete entity at or below it, fails. The id is appended as
// the last sort key so equal sort values keep a stable order: orderBy "title DESC" becomes "ORDER
// BY title DESC, id". A negative limit means none; a limit of 0 gives an empty result.
QList<ManagedObject*> ManagedObjectContext::fetch(const FetchRequest& request, QString* error) {
    const EntityDescription* entity = model().entity(request.entity);
    if (entity == nullptr || entity->concreteSubentities().isEmpty()) {
        return fetchFailed(request.entity, QStringLiteral("unknown entity"), error);
    }
    QString sql = queryTexts_->fetchHead(*entity);
    if (!request.where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + request.where;
    }
    sql += QStringLiteral(" ORDER BY ") + (request.orderBy.isEmpty()
                                               ? QStringLiteral("id")
                                               : request.orderBy + QStringLiteral(", id"));
    if (request.limit >= 0) {
        sql += QStringLiteral(" LIMIT %1").arg(request.limit);
    }
    return fetchRows(*entity, sql, request.binds, error);
}

// Pending writes are flushed into the open transaction first, so the SQL sees unsaved changes. Ids
// already registered yield the registered object with its in-memory state, not the row. Rows of
// unknown entity names are dropped, and objects whose row cannot be read later are removed from
// the result.
QList<ManagedObject*> ManagedObjectContext::fetchRows(const EntityDescription& fetched,
                                                      const QString& sql, const QVariantList& binds,
                                                      QString* error) {
    const EntityDescription* entity = &fetched;
    auto fail = [&](const QString& reason) { return fetchFailed(entity->name(), reason, error); };
    QString flushError;
    if (!flush(&flushError)) {
        return fail(flushError);
    }
    // The rows carry the columns every subentity shares, so an object of the fetched entity
    // itself is built from the row just read; one of a subentity with columns of its own is read
    // whole by its id.
    // A copy (implicitly shared): layouts of subentities may be added while the rows are read.
    const RowLayout layout = rowLayout(*entity);
    auto rows = store_.database().prepareCached(sql);
    if (!rows || !rows->bindAll(binds)) {
        return fail(store_.database().lastError());
    }
    QList<ManagedObject*> result;
    QList<std::pair<qint64, QString>> unread;
    while (rows->step()) {
        const qint64 id = rows->integer(0);
        const auto known = objects_.find(id);
        if (known != objects_.end()) {
            result.append(known->second.get());
            continue;
        }
        const QString name = rows->text(1);
        const EntityDescription* concrete = name == entity->name() ? entity : model().entity(name);
        if (concrete == nullptr) {
            continue;
        }
        // A subentity whose layout differs from the fetched entity's, for example one adding its
        // own column width, cannot be built from this row; its slot is kept as null and filled in
        // fetch order below.
        if (concrete != entity && rowLayout(*concrete).columns != layout.columns) {
            unread.append({id, name});
            result.append(nullptr); // filled below, in the fetch's order
            continue;
        }
        ManagedObject* object = create(*concrete, id);
        object->written_ = true;
        object->committed_ = true;
        fillFromRow(object, layout, *rows, 2);
        result.append(object);
    }
    if (rows->failed()) {
        // Objects made from the rows read so far stay registered: they are whole.
        return fail(store_.database().lastError());
    }
    // The statement is released before materialise runs queries of its own.
    rows = CachedStatement();
    if (!unread.isEmpty()) {
        int next = 0;
        for (auto& slot : result) {
            if (slot == nullptr) {
                slot = materialise(unread[next].second, unread[next].first);
                ++next;
            }
        }
        result.removeAll(nullptr);
    }
    return result;
}

// Counts over the union without order or limit, so the request's limit is ignored. An unknown
// entity, a failed flush or a failed query all count 0.
qint64 ManagedObjectContext::count(const FetchRequest& request) {
    const EntityDescription* entity = model().entity(request.entity);
    if (entity == nullptr || entity->concreteSubentities().isEmpty() || !flush()) {
        return 0;
    }
    QString sql = QStringLiteral("SELECT count(*) FROM (%1)").arg(queryTexts_->unionOf(*entity));
    if (!request.where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + request.where;
    }
    const auto counted = store_.database().scalar(sql, request.binds);
    return counted ? counted->toLongLong() : 0;
}

// Stops at the first matching row; a failed flush or query answers false.
bool ManagedObjectContext::exists(const FetchRequest& request) {
    const EntityDescription* entity = model().entity(request.entity);
    if (entity == nullptr || entity->concreteSubentities().isEmpty() || !flush()) {
        return false;
    }
    QString sql = QStringLiteral("SELECT 1 FROM (%1)").arg(queryTexts_->unionOf(*entity));
    if (!request.where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + request.where;
    }
    sql += QStringLiteral(" LIMIT 1");
    return store_.database().scalar(sql, request.binds).has_value();
}

// An unknown destination gives an empty list without a log, while a destination with no concrete
// entities is logged as a failed fetch.
QList<ManagedObject*> ManagedObjectContext::relatedObjects(
    const ManagedObject* object, const RelationshipDescription& relationship) {
    const QueryTexts::Members& members = queryTexts_->members(relationship);
    if (members.destination == nullptr) {
        return {};
    }
    if (members.sql.isEmpty()) {
        return fetchFailed(relationship.destination, QStringLiteral("unknown entity"), nullptr);
    }
    return fetchRows(*members.destination, members.sql, {object->objectId()}, nullptr);
}

// Pending writes are flushed first so unsaved members count. The result is one above the highest
// order among the parent's current members, taken over the members' union: orders 1, 2 and 5 give
// 6, no members give 1. An unknown relationship or a failed flush also gives 1.
qint64 ManagedObjectContext::nextOrder(const ManagedObject* parent,
                                       const RelationshipDescription& relationship) {
    // `relationship` is the child's to-one link; its inverse on the parent names the children.
    const RelationshipDescription* children = parent->entity().relationship(relationship.inverse);
    const EntityDescription* entity =
        children != nullptr ? model().entity(children->destination) : nullptr;
    if (entity == nullptr || !flush()) {
        return 1;
    }
    const auto highest = store_.database().scalar(
        QStringLiteral("SELECT coalesce(max(%1), 0) FROM (%2) WHERE %3 = ?")
            .arg(StoreSchema::quoted(StoreSchema::orderColumn(relationship.name)),
                 queryTexts_->unionOf(*entity), StoreSchema::quoted(relationship.name)),
        {parent->objectId()});
    return highest ? highest->toLongLong() + 1 : 1;
}

// The queued flag keeps an object once in the updated queue, and inserted objects already carry
// it, so their changes travel with the insert. Deleted objects are not queued as updated, but a
// notification is scheduled in every case.
void ManagedObjectContext::noteChanged(ManagedObject* object) {
    if (!object->queuedForNotification_ && !object->isDeleted()) {
        object->queuedForNotification_ = true;
        notifyUpdated_.append(object);
    }
    scheduleNotification();
}

// At most one queued call per pass of the event loop; the flag is cleared before processing, so
// changes made by handlers schedule the next one.
void ManagedObjectContext::scheduleNotification() {
    if (notificationScheduled_) {
        return;
    }
    notificationScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            notificationScheduled_ = false;
            processPendingChanges();
        },
        Qt::QueuedConnection);
}

// True while any object awaits a commit or any change awaits its notification.
bool ManagedObjectContext::hasChanges() const {
    return !unsaved_.isEmpty() || !notifyInserted_.isEmpty() || !notifyUpdated_.isEmpty() ||
           !notifyDeleted_.isEmpty();
}

// A call made while a notification is being emitted, from a handler, does nothing; the ongoing
// rounds pick up its changes. Each round takes the queues and empties them before emitting, so
// changes made by handlers land in the next round. Inserted objects deleted before the
// notification appear only among the deleted, and updated objects whose changes were all cleared
// are left out. An empty round ends the loop.
void ManagedObjectContext::processPendingChanges() {
    if (notifying_) {
        return;
    }
    for (int round = 0; round < kMaxNotificationRounds; ++round) {
        ObjectsChange change;
        for (ManagedObject* object : std::as_const(notifyInserted_)) {
            object->queuedForNotification_ = false;
            if (!object->isDeleted()) {
                change.inserted.append(object);
                change.changes.insert(object, object->pendingChanges_);
            }
            object->pendingChanges_.clear();
        }
        for (ManagedObject* object : std::as_const(notifyUpdated_)) {
            object->queuedForNotification_ = false;
            if (!object->isDeleted() && !object->pendingChanges_.isEmpty()) {
                change.updated.append(object);
                change.changes.insert(object, object->pendingChanges_);
            }
            object->pendingChanges_.clear();
        }
        change.deleted = notifyDeleted_;
        notifyInserted_.clear();
        notifyUpdated_.clear();
        notifyDeleted_.clear();
        if (change.isEmpty()) {
            return;
        }
        notifying_ = true;
        emit objectsDidChange(change);
        notifying_ = false;
    }
    LOG_WARNING("Change notifications kept producing changes; deferring the rest");
}

// Gives the value to write or nothing when it cannot be stored, with the reason left in
// unstorableReason_. Other attributes pass through unchanged.
std::optional<QVariant> ManagedObjectContext::storedForm(const ManagedObject* object,
                                                         int attributeIndex) {
    const auto i = static_cast<size_t>(attributeIndex);
    const AttributeDescription& attribute = object->entity().attributes()[attributeIndex];
    const QVariant& value = object->values_[i];
    if (!isTransformed(attribute.type)) {
        return value;
    }
    const auto transformer = transformers_.value(static_cast<int>(attribute.type));
    if (!value.isValid() || value.isNull()) {
        // Without the key nobody could have read the stored value, so "absent" may only mean
        // "not shown" (a form that found nothing to show): it must not replace the value.
        if (object->committed_ && transformer && !transformer->hasKey()) {
            LOG_ERROR("{} {}: {} cannot be cleared without the key", object->entityName().toStdString(),
                      object->objectId(), attribute.name.toStdString());
            unstorableReason_ = SaveFailure::KeyStoreLocked;
            return std::nullopt;
        }
        return value;
    }
    if (!transformer) {
        LOG_ERROR("No value transformer for {}.{}", object->entityName().toStdString(),
                  attribute.name.toStdString());
        unstorableReason_ = SaveFailure::ValueNotStorable;
        return std::nullopt;
    }
    const auto bytes = transformer->transformedValue(value);
    if (!bytes) {
        LOG_ERROR("{} {}: {} could not be encrypted", object->entityName().toStdString(),
                  object->objectId(), attribute.name.toStdString());
        // A failure with the key present means the value itself cannot be stored; without the key
        // the key store is blamed.
        unstorableReason_ =
            transformer->hasKey() ? SaveFailure::ValueNotStorable : SaveFailure::KeyStoreLocked;
        return std::nullopt;
    }
    return QVariant(*bytes);
}

// Writes one object's in-memory state into the open transaction. A deleted object loses its entity
// row and objects-table row, but only if it was written; otherwise nothing is done. A new object
// writes all loaded columns, an existing one only dirty ones. Success clears the dirty flags
// except for values that could not be stored.
bool ManagedObjectContext::writeObject(ManagedObject* object) {
    SqliteDatabase& db = store_.database();
    const EntityDescription& entity = object->entity();
    const QString table = StoreSchema::quoted(entity.tableName());
    if (object->isDeleted()) {
        if (object->written_) {
            if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table),
                            {object->objectId()}) ||
                !db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?")
                                .arg(StoreSchema::quoted(StoreSchema::kObjectsTable)),
                            {object->objectId()})) {
                return false;
            }
            object->written_ = false;
        }
        return true;
    }
    QStringList columns;
    QVariantList values;
    const bool insert = !object->written_;
    std::vector<size_t> unstored;
    for (int i = 0; i < entity.attributes().size(); ++i) {
        const auto index = static_cast<size_t>(i);
        if (!insert && !object->dirtyAttributes_[index]) {
            continue;
        }
        if (!object->loaded_[index]) {
            // An unloaded transformed attribute is never in the insert of a new object, since new
            // objects start with every attribute loaded.
            continue; // never read, never changed: the stored bytes stay as they are
        }
        const auto stored = storedForm(object, i);
        if (isTransformed(entity.attributes()[i].type)) {
            // Counted per attempted write, stored or not, so background reads begun before it
            // treat their bytes as stale.
            ++transformedWrites_;
        }
        if (!stored) {
            // Nothing takes the value's place; it stays pending and the save will fail.
            unstored.push_back(index);
            // The other columns are still written and the write counts as done; the object goes to
            // unstorable_ below and save then fails.
            continue;
        }
        columns << StoreSchema::quoted(entity.attributes()[i].name);
        values << *stored;
    }
    for (int i = 0; i < entity.relationships().size(); ++i) {
        const auto& relationship = entity.relationships()[i];
        const auto index = static_cast<size_t>(i);
        if (relationship.toMany || (!insert && !object->dirtyRelationships_[index])) {
            continue;
        }
        columns << StoreSchema::quoted(relationship.name);
        values << (object->toOne_[index] == 0 ? QVariant() : QVariant(object->toOne_[index]));
        // Only links that have an order column in the schema write the order; for the others
        // order_ stays in memory only.
        if (StoreSchema::hasOrderColumn(model(), relationship)) {
            columns << StoreSchema::quoted(StoreSchema::orderColumn(relationship.name));
            values << object->order_[index];
        }
    }
    bool ok = true;
    // The objects-table row is inserted before the entity row; a failure of either fails the
    // write.
    if (insert) {
        ok = db.execute(QStringLiteral("INSERT INTO %1 (id, entity) VALUES (?, ?)")
                            .arg(StoreSchema::quoted(StoreSchema::kObjectsTable)),
                        {object->objectId(), entity.name()});
        // One placeholder per column plus one for the id: columns title and folder give "(id,
        // title, folder) VALUES (?, ?, ?)".
        QStringList placeholders(columns.size() + 1, QStringLiteral("?"));
        QVariantList binds{object->objectId()};
        binds.append(values);
        ok = ok && db.execute(QStringLiteral("INSERT INTO %1 (id%2) VALUES (%3)")
                                  .arg(table,
                                       columns.isEmpty() ? QString()
                                                         : QStringLiteral(", ") +
                                                               columns.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", "))),
                              binds);
    } else if (!columns.isEmpty()) {
        QStringList assignments;
        for (const auto& column : columns) {
            assignments << column + QStringLiteral(" = ?");
        }
        values << object->objectId();
        ok = db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                            .arg(table, assignments.join(QStringLiteral(", "))),
                        values);
    }
    if (!ok) {
        return false;
    }
    object->written_ = true;
    std::fill(object->dirtyAttributes_.begin(), object->dirtyAttributes_.end(), false);
    std::fill(object->dirtyRelationships_.begin(), object->dirtyRelationships_.end(), false);
    for (const size_t index : unstored) {
        object->dirtyAttributes_[index] = true;
    }
    if (!unstored.empty() && !unstorable_.contains(object)) {
        unstorable_.append(object);
    }
    return true;
}

// With nothing dirty it returns true without opening a transaction. Otherwise it opens one if
// needed and writes objects in the order they became dirty, removing each from the list only after
// its write succeeds; on failure that object and all later ones stay dirty and the transaction
// stays open for save to roll back.
bool ManagedObjectContext::flush(QString* error) {
    if (dirty_.isEmpty()) {
        return true;
    }
    SqliteDatabase& db = store_.database();
    if (!db.inTransaction() && !db.begin()) {
        LOG_ERROR("Could not begin a store transaction: {}", db.lastError().toStdString());
        if (error != nullptr) {
            *error = db.lastError();
        }
        return false;
    }
    while (!dirty_.isEmpty()) {
        ManagedObject* object = dirty_.first();
        if (!writeObject(object)) {
            LOG_ERROR("Could not write {} {}: {}", object->entityName().toStdString(),
                      object->objectId(), db.lastError().toStdString());
            if (error != nullptr) {
                *error = db.lastError();
            }
            return false;
        }
        object->dirty_ = false;
        dirty_.removeFirst();
    }
    return true;
}

// Discards every change since the last commit: the transaction, the queues without notifying, and
// each unsaved object's flags and cached decrypted values. Objects never committed are marked
// deleted and moved to removed_, so pointers to them stay valid while they are unregistered;
// committed ones go back to Registered and reread their row. Objects not changed since the last
// commit are left alone.
void ManagedObjectContext::rollback() {
    SqliteDatabase& db = store_.database();
    if (db.inTransaction()) {
        db.rollback();
    }
    // A copy: the list is cleared before the objects are restored.
    const QList<ManagedObject*> touched = unsaved_;
    sharedReads_->inFlight.clear(); // their bytes may be the ones just dropped
    dirty_.clear();
    unsaved_.clear();
    unstorable_.clear();
    for (QList<ManagedObject*>* queue : {&notifyInserted_, &notifyUpdated_, &notifyDeleted_}) {
        for (ManagedObject* object : std::as_const(*queue)) {
            object->queuedForNotification_ = false;
            object->pendingChanges_.clear();
        }
        queue->clear();
    }
    for (ManagedObject* object : touched) {
        object->dirty_ = false;
        object->unsaved_ = false;
        object->pendingChanges_.clear();
        object->savedChanges_.clear();
        std::fill(object->dirtyAttributes_.begin(), object->dirtyAttributes_.end(), false);
        std::fill(object->dirtyRelationships_.begin(), object->dirtyRelationships_.end(), false);
        object->written_ = object->committed_;
        cache_.removeObject(object->objectId(),
                            static_cast<int>(object->entity().attributes().size()));
        if (!object->committed_) {
            object->state_ = ManagedObject::State::Deleted;
            auto found = objects_.find(object->objectId());
            if (found != objects_.end()) {
                removed_.push_back(std::move(found->second));
                objects_.erase(found);
            }
            continue;
        }
        object->state_ = ManagedObject::State::Registered;
        if (!loadRow(object)) {
            LOG_ERROR("Could not read {} {} back after a rollback",
                      object->entityName().toStdString(), object->objectId());
        }
    }
}

// Pending notifications go out first, before anything is written. Objects left over from earlier
// encryption failures are queued to be written again.
bool ManagedObjectContext::save(QString* error) {
    processPendingChanges();
    SqliteDatabase& db = store_.database();
    // Values that could not be encrypted earlier are tried again now.
    for (ManagedObject* object : std::as_const(unstorable_)) {
        if (!object->dirty_ && !object->isDeleted()) {
            object->dirty_ = true;
            dirty_.append(object);
        }
    }
    // Cleared before the flush, so unstorable_ afterwards lists only this attempt's failures.
    unstorable_.clear();
    unstorableReason_ = SaveFailure::None;
    QString reason;
    SaveFailure failure = SaveFailure::None;
    bool ok = flush(&reason);
    // Store failures come first, then values that could not be encrypted, then a failed commit;
    // when flush had nothing to write no transaction is open and no commit runs.
    if (!ok) {
        failure = failureOfStore();
    } else if (!unstorable_.isEmpty()) {
        ok = false;
        failure = unstorableReason_;
        reason = failure == SaveFailure::KeyStoreLocked
                     ? QStringLiteral("a picture or secure value cannot be encrypted: the key "
                                      "store is locked or does not hold the key")
                     : QStringLiteral("a picture or secure value cannot be stored");
    } else if (db.inTransaction() && !db.commit()) {
        reason = db.lastError();
        failure = failureOfStore();
        ok = false;
    }
    lastSaveFailure_ = failure;
    // On failure the transaction is rolled back but the in-memory changes stay. Each unsaved
    // object forgets the rows written since the last commit and marks every attribute and link
    // dirty, so the next save inserts or rewrites it whole.
    if (!ok) {
        unstorable_.clear();
        if (db.inTransaction()) {
            db.rollback();
            sharedReads_->inFlight.clear(); // their bytes may be the ones just dropped
        }
        // Everything since the last commit is rewritten at the next attempt.
        for (ManagedObject* object : std::as_const(unsaved_)) {
            object->written_ = object->committed_;
            std::fill(object->dirtyAttributes_.begin(), object->dirtyAttributes_.end(), true);
            std::fill(object->dirtyRelationships_.begin(), object->dirtyRelationships_.end(), true);
            if (!object->dirty_) {
                object->dirty_ = true;
                dirty_.append(object);
            }
        }
        if (error != nullptr) {
            *error = reason;
        }
        emit saveFailed(failure, reason);
        return false;
    }
    // On success the written state becomes the committed state. Deleted objects lose their cached
    // values and are unregistered into removed_, inserted ones become Registered, and loaded
    // pictures and secure values move to the cache.
    for (ManagedObject* object : std::as_const(unsaved_)) {
        object->unsaved_ = false;
        object->committed_ = object->written_;
        object->savedChanges_.clear();
        if (object->isDeleted()) {
            cache_.removeObject(object->objectId(),
                                static_cast<int>(object->entity().attributes().size()));
            auto found = objects_.find(object->objectId());
            if (found != objects_.end()) {
                removed_.push_back(std::move(found->second));
                objects_.erase(found);
            }
        } else {
            if (object->isInserted()) {
                object->state_ = ManagedObject::State::Registered;
            }
            releaseTransformed(object);
        }
    }
    unsaved_.clear();
    return true;
}

} // namespace cutivo
