/*
 * Keeps the records of one store in memory: a registry of per-entity factories shared by every
 * context, a pending list of records with unsaved inserts, updates or deletes, and a map from
 * entity and primary key to weak record pointers, so a stored row has at most one live record per
 * context. Records come from insertNewObject or executeFetchRequest, both through makeObject;
 * edits reach the context through objectDidChange and deleteObject. save turns the pending list
 * into one batch for the coordinator, then hands out keys and moves states in the same order.
 */
#include "orvan-framework/Library/OVManagedObjectContext.h"

#include <algorithm>
#include <mutex>

namespace {

// The registry is shared by every context, so each read and write of it takes this lock.
std::mutex& factoriesLock() {
    static std::mutex m;
    return m;
}

std::map<std::string, OVManagedObjectContext::Factory>& factories() {
    static std::map<std::string, OVManagedObjectContext::Factory> f;
    return f;
}

}  // namespace

// A later registration for the same name replaces the earlier one.
void OVManagedObjectContext::registerClass(const std::string& entityName, Factory factory) {
    std::lock_guard g(factoriesLock());
    factories()[entityName] = std::move(factory);
}

std::shared_ptr<OVManagedObjectContext> OVManagedObjectContext::make(
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator) {
    // Always held by a shared_ptr, which makeObject needs for weak_from_this.
    return std::shared_ptr<OVManagedObjectContext>(new OVManagedObjectContext(std::move(coordinator)));
}

OVManagedObjectContext::OVManagedObjectContext(std::shared_ptr<OVPersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)) {}

std::shared_ptr<OVManagedObject> OVManagedObjectContext::makeObject(const OVEntityDescription& entity) {
    Factory factory;
    {
        std::lock_guard g(factoriesLock());
        if (auto it = factories().find(entity.name()); it != factories().end()) factory = it->second;
    }
    // The factory is copied under the lock and called outside it; with no factory the record is a
    // plain OVManagedObject, and a factory returning null gives null.
    auto object = factory ? factory() : std::make_shared<OVManagedObject>();
    if (!object) return nullptr;
    object->model_ = coordinator_ ? coordinator_->managedObjectModel() : nullptr;
    object->entity_ = &entity;
    object->context_ = weak_from_this();
    return object;
}

void OVManagedObjectContext::addPending(const std::shared_ptr<OVManagedObject>& object) {
    // Linear search keeps each object once, at the position of its first change.
    if (std::find(pending_.begin(), pending_.end(), object) == pending_.end()) pending_.push_back(object);
}

std::shared_ptr<OVManagedObject> OVManagedObjectContext::insertNewObject(const std::string& entityName) {
    const auto& model = coordinator_ ? coordinator_->managedObjectModel() : nullptr;
    const OVEntityDescription* entity = model ? model->entity(entityName) : nullptr;
    if (!entity) return nullptr;
    auto object = makeObject(*entity);
    if (!object) return nullptr;
    object->state_ = OVManagedObject::State::Inserted;
    addPending(object);
    return object;
}

void OVManagedObjectContext::deleteObject(const std::shared_ptr<OVManagedObject>& object) {
    // Null objects and records of another context, or of none, are ignored.
    if (!object || object->context_.lock().get() != this) return;
    switch (object->state_) {
        case OVManagedObject::State::Inserted:
            // A record never saved is simply dropped from the pending list and detached, so save
            // writes nothing for it.
            pending_.erase(std::remove(pending_.begin(), pending_.end(), object), pending_.end());
            object->state_ = OVManagedObject::State::Unattached;
            object->context_.reset();
            break;
        case OVManagedObject::State::Saved:
            object->state_ = OVManagedObject::State::Deleted;
            addPending(object);
            break;
        default: break;
    }
}

void OVManagedObjectContext::objectDidChange(const std::shared_ptr<OVManagedObject>& object) {
    addPending(object);
}

bool OVManagedObjectContext::hasChanges() const {
    // Each pending record is asked, since the list alone does not prove it has something to write.
    return std::any_of(pending_.begin(), pending_.end(), [](const auto& o) { return o->hasChanges(); });
}

bool OVManagedObjectContext::save(OVError* error) {
    using Change = OVPersistentStoreCoordinator::Change;
    std::vector<Change> changes;
    // Inserts carry all values, updates only the changed keys with their current values (null when
    // cleared), deletes only the key.
    for (const auto& o : pending_) {
        Change c;
        c.entityName = o->entityName();
        c.primaryKey = o->primaryKey_;
        c.values = plat::Value::object();
        switch (o->state_) {
            case OVManagedObject::State::Inserted:
                c.kind = Change::Insert;
                c.values = o->values_;
                break;
            case OVManagedObject::State::Saved:
                if (o->changedKeys_.empty()) continue;
                c.kind = Change::Update;
                for (const auto& key : o->changedKeys_) c.values[key] = o->valueForKey(key);
                break;
            case OVManagedObject::State::Deleted: c.kind = Change::Delete; break;
            case OVManagedObject::State::Unattached: continue;
        }
        changes.push_back(std::move(c));
    }
    // With nothing to write the store is not touched, but the list is still emptied.
    if (changes.empty()) {
        pending_.clear();
        return true;
    }
    if (!coordinator_) {
        if (error) {
            error->domain = kOVStoreErrorDomain;
            error->code = OVStoreErrorNoStore;
            error->message = "the context has no coordinator";
        }
        return false;
    }
    auto keys = coordinator_->save(changes, error);
    // On failure the pending list and every record state stay as they were, so a later save can
    // retry.
    if (!keys) return false;

    // The n-th inserted record in pending takes the n-th returned key: with pending [A inserted, B
    // updated, C inserted] and keys {10, 11}, A gets 10 and C gets 11.
    std::size_t next = 0;
    for (const auto& o : pending_) {
        switch (o->state_) {
            case OVManagedObject::State::Inserted:
                o->primaryKey_ = (*keys)[next++];
                o->state_ = OVManagedObject::State::Saved;
                // Registering the new key makes later fetches of that row return this same object.
                registered_[{o->entityName(), o->primaryKey_}] = o;
                break;
            case OVManagedObject::State::Saved: o->changedKeys_.clear(); break;
            case OVManagedObject::State::Deleted:
                // The deleted row is forgotten and the record detached with key 0, so it cannot be
                // saved again.
                registered_.erase({o->entityName(), o->primaryKey_});
                o->state_ = OVManagedObject::State::Unattached;
                o->context_.reset();
                o->primaryKey_ = 0;
                break;
            case OVManagedObject::State::Unattached: break;
        }
    }
    pending_.clear();
    return true;
}

std::optional<std::vector<std::shared_ptr<OVManagedObject>>> OVManagedObjectContext::executeFetchRequest(
    const OVFetchRequest& request, OVError* error) {
    if (!coordinator_) {
        if (error) {
            error->domain = kOVStoreErrorDomain;
            error->code = OVStoreErrorNoStore;
            error->message = "the context has no coordinator";
        }
        return std::nullopt;
    }
    // Only deletions of the requested entity can shorten the result.
    const bool deletesPending = std::any_of(pending_.begin(), pending_.end(), [&](const auto& o) {
        return o->isDeleted() && o->entityName() == request.entityName;
    });
    // With deletions pending the limit applies after they are left out.
    OVFetchRequest storeRequest = request;
    // A limit of 0 means no limit, so all rows are fetched and the limit is applied below after
    // skipping deletions: with limit 2 and the first row pending deletion, rows two and three are
    // returned.
    if (deletesPending) storeRequest.fetchLimit = 0;
    auto rows = coordinator_->fetch(storeRequest, error);
    if (!rows) return std::nullopt;

    const OVEntityDescription* entity = coordinator_->managedObjectModel()->entity(request.entityName);
    std::vector<std::shared_ptr<OVManagedObject>> result;
    for (auto& row : *rows) {
        if (request.fetchLimit && result.size() >= request.fetchLimit) break;
        // operator[] makes an empty slot for a row not yet seen; it is filled below or, when no
        // object is made, erased by the sweep at the end.
        auto& slot = registered_[{request.entityName, row.primaryKey}];
        std::shared_ptr<OVManagedObject> object = slot.lock();
        if (object) {
            // Pending deletions are skipped and do not count toward the limit.
            if (object->isDeleted()) continue;
            // Values changed in memory and not yet saved win over the stored ones.
            for (auto& [key, value] : row.values.items())
                if (!object->changedKeys_.count(key)) object->values_[key] = std::move(value);
        } else {
            object = makeObject(*entity);
            if (!object) continue;
            object->state_ = OVManagedObject::State::Saved;
            object->primaryKey_ = row.primaryKey;
            // The row's values are moved in, so row cannot be used after this.
            object->values_ = std::move(row.values);
            slot = object;
        }
        result.push_back(std::move(object));
    }
    // Forget rows whose objects are gone.
    for (auto it = registered_.begin(); it != registered_.end();)
        it = it->second.expired() ? registered_.erase(it) : std::next(it);
    return result;
}
