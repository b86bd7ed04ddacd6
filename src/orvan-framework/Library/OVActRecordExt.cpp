/*
 * Implements the record helpers over OVManagedObjectContext. A query is resolved into an optional
 * predicate, which fetch() wraps in an OVFetchRequest; a failed or empty fetch becomes nullopt.
 * Creation inserts an object and then sets its attributes, deleting it again if any key is
 * refused. The save and delete helpers save a context only when it has changes. Failures are
 * reported through OVConsoleLog.
 */
#include "orvan-framework/Library/OVActRecordExt.h"

#include "orvan-framework/Library/OVLogTool.h"

namespace {

void logSaveError(const std::string& what, const OVError& error) {
    OVConsoleLog("Unresolved error in saving context for entity: {}!\n Error: {}", what, error.description());
}

// Only these value kinds are accepted in a dictionary query; a list or object entry makes the
// whole condition fail.
bool isScalar(const plat::Value& v) {
    return v.is_null() || v.is_boolean() || v.is_number() || v.is_string();
}

// A backslash is put before each quote and backslash, so O'Neil becomes O\'Neil.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'' || c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The condition of a query: false when the query cannot be one (already logged); a query
// that is neither text, dictionary nor predicate leaves the condition empty.
bool resolve(const std::string& entity, const OVQuery& query, std::optional<OVPredicate>& out) {
    switch (query.kind()) {
        case OVQuery::Kind::Predicate: out = query.predicate(); return true;
        // With no predicate, the fetch returns every record of the entity.
        case OVQuery::Kind::Other: out.reset(); return true;
        case OVQuery::Kind::Invalid:
            OVConsoleLog("Invalid fetch condition for entity: {}", entity);
            return false;
        case OVQuery::Kind::Text:
        case OVQuery::Kind::Dictionary:
            out = predicateFromStringOrDict(query);
            if (!out) OVConsoleLog("Invalid fetch condition for entity: {}", entity);
            return out.has_value();
    }
    // Reached only for a kind value outside the enum, which counts as a failed query.
    return false;
}

}  // namespace

std::string queryStringFromDictionary(const plat::Value& dictionary) {
    if (!dictionary.is_object()) return {};
    std::string text;
    for (const auto& [key, value] : dictionary.items()) {
        if (!text.empty()) text += " AND ";
        // For example, {"name": "a'b"} gives name == 'a\'b'.
        text += key + " == '" + escaped(plat::describe(value)) + "'";
    }
    return text;
}

std::optional<OVPredicate> predicateFromStringOrDict(const OVQuery& query) {
    if (query.kind() == OVQuery::Kind::Text) {
        std::string why;
        auto p = OVPredicate::parse(query.value().get<std::string>(), &why);
        if (!p) OVConsoleLog("Cannot parse the fetch condition: {}", why);
        return p;
    }
    // An empty dictionary gives nullopt rather than an AND with no parts.
    if (query.kind() != OVQuery::Kind::Dictionary || query.value().empty()) return std::nullopt;
    std::vector<OVPredicate> parts;
    for (const auto& [key, value] : query.value().items()) {
        if (!isScalar(value)) return std::nullopt;
        parts.push_back(OVPredicate::comparison(key, OVPredicate::Operator::EqualTo, value));
    }
    // A single entry returns its comparison alone, not wrapped in an AND.
    if (parts.size() == 1) return std::move(parts.front());
    return OVPredicate::andPredicate(std::move(parts));
}

bool saveTheContext(const std::shared_ptr<OVManagedObject>& record) {
    auto context = record ? record->managedObjectContext() : nullptr;
    // A null record, a record without a context, or a context with no changes counts as success
    // with nothing saved.
    if (!context || !context->hasChanges()) return true;
    OVError error;
    if (context->save(&error)) return true;
    logSaveError(record->description(), error);
    return false;
}

bool saveOneRecord(const std::shared_ptr<OVManagedObject>& record) { return saveTheContext(record); }

bool deleteOneRecord(const std::shared_ptr<OVManagedObject>& record) {
    auto context = record ? record->managedObjectContext() : nullptr;
    if (!context) return true;
    // The description is taken before the delete, so the log names the record as it was.
    const std::string what = record->description();
    context->deleteObject(record);
    // If the delete leaves the context without changes, no save is attempted.
    if (!context->hasChanges()) return true;
    OVError error;
    if (context->save(&error)) return true;
    logSaveError(what, error);
    return false;
}

// Does nothing for a null record or one without a context. The deletion stays unsaved until the
// context is saved.
void deleteOneObject(const std::shared_ptr<OVManagedObject>& record) {
    if (auto context = record ? record->managedObjectContext() : nullptr) context->deleteObject(record);
}

void deleteOneObject(const std::shared_ptr<OVManagedObject>& record,
                     const std::shared_ptr<OVManagedObjectContext>& context) {
    // Deletes from the given context, which need not be the record's own.
    if (context) context->deleteObject(record);
}

namespace ovrecord {

std::optional<Records> fetch(const std::string& entity, const std::optional<OVPredicate>& predicate,
                             const std::vector<OVSortDescriptor>& sortKeys, std::size_t limit,
                             const ContextPtr& context) {
    if (!context) return std::nullopt;
    OVFetchRequest request;
    request.entityName = entity;
    request.predicate = predicate;
    request.sortDescriptors = sortKeys;
    request.fetchLimit = limit;
    OVError error;
    auto records = context->executeFetchRequest(request, &error);
    if (!records) {
        // A store that could not be opened was reported when the stack was set up.
        if (error.code != OVStoreErrorNoStore)
            OVConsoleLog("Unresolved error in fetching entity: {}!\n Error: {}", entity, error.description());
        return std::nullopt;
    }
    // An empty result becomes nullopt, the same as a failed fetch, so callers cannot tell the two
    // apart.
    if (records->empty()) return std::nullopt;
    return records;
}

std::optional<Records> where(const std::string& entity, const OVQuery& query,
                             const std::vector<OVSortDescriptor>& sortKeys, std::size_t limit,
                             const ContextPtr& context) {
    std::optional<OVPredicate> predicate;
    // A query that resolve() rejects is already logged and is never fetched.
    if (!resolve(entity, query, predicate)) return std::nullopt;
    return fetch(entity, predicate, sortKeys, limit, context);
}

std::shared_ptr<OVManagedObject> create(const std::string& entity, const ContextPtr& context) {
    // A null context also ends up here and produces the "no entity" log line.
    auto record = context ? context->insertNewObject(entity) : nullptr;
    if (!record) OVConsoleLog("Cannot create a record: no entity {} in the data model", entity);
    return record;
}

std::shared_ptr<OVManagedObject> create(const std::string& entity, const plat::Value& values,
                                        const ContextPtr& context) {
    auto record = create(entity, context);
    if (!record || !values.is_object()) return record;
    for (const auto& [key, value] : values.items()) {
        if (!record->setValueForKey(key, value)) {
            OVConsoleLog("Cannot create a record of {}: {} is not an attribute that takes the value given",
                         entity, key);
            // The record is removed again so the context is not left holding a half-filled insert.
            // The context is non-null here because a record was created from it.
            context->deleteObject(record);
            return nullptr;
        }
    }
    return record;
}

bool deleteAll(const std::string& entity, const ContextPtr& context) {
    if (!context) return false;
    // No predicate, no sort and limit 0 are passed. When nothing is found or the fetch fails,
    // nothing is deleted, but other pending changes are still saved below.
    if (auto records = fetch(entity, std::nullopt, {}, 0, context))
        for (const auto& r : *records) context->deleteObject(r);
    // Also returns true when the context had nothing to save.
    if (!context->hasChanges()) return true;
    OVError error;
    if (context->save(&error)) return true;
    logSaveError(entity, error);
    return false;
}

}  // namespace ovrecord
