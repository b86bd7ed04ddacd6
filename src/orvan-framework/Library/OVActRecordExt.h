#pragma once
// Record-style helpers: a record class (an OVManagedObject naming its entity in kEntityName)
// is its own entity, and these operations fetch, create and delete its records. Operations
// without a context work in defaultContext(). A fetch that finds nothing answers absent
// (nullopt or null), never an empty list.
//
// A query is a predicate, a predicate text, or a dictionary of attribute values that must all
// be equal. Values from outside (a contact's name, a typed number) are passed apart from the
// condition, never pasted into its text:
//
//   oneRecord<TAdrInvite>(plat::Value{{"name", name}, {"phone", phone}});
//   oneRecord<TAdrInvite>(OVPredicate::parse("name = '%@' AND phone = '%@'", {name, phone}));
//
// A text or dictionary that is not a condition makes the query fail (absent, logged); any
// other value is no condition at all.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvan-framework/Library/OVFetchRequest.h"
#include "orvan-framework/Library/OVManagedObject.h"
#include "orvan-framework/Library/OVManagedObjectContext.h"
#include "orvan-framework/Library/OVPredicate.h"
#include "orvan-framework/Library/OV__ActRecordExt.h"
#include "platform/foundation/Value.h"

class OVQuery {
public:
    enum class Kind { Predicate, Invalid, Text, Dictionary, Other };

    OVQuery(OVPredicate predicate) : kind_(Kind::Predicate), predicate_(std::move(predicate)) {}
    // nullopt: a condition that could not be made (a failed parse); the query fails.
    OVQuery(std::optional<OVPredicate> predicate)
        : kind_(predicate ? Kind::Predicate : Kind::Invalid), predicate_(std::move(predicate)) {}
    OVQuery(std::string text) : kind_(Kind::Text), value_(std::move(text)) {}
    OVQuery(const char* text) : kind_(Kind::Text), value_(text) {}
    OVQuery(plat::Value value)
        : kind_(value.is_string() ? Kind::Text : value.is_object() ? Kind::Dictionary : Kind::Other),
          value_(std::move(value)) {}

    Kind kind() const { return kind_; }
    const std::optional<OVPredicate>& predicate() const { return predicate_; }
    const plat::Value& value() const { return value_; }

private:
    Kind kind_;
    std::optional<OVPredicate> predicate_;
    plat::Value value_;
};

template <class T>
using OVRecords = std::vector<std::shared_ptr<T>>;

// "key == 'value'" per entry, joined by " AND "; quotes and backslashes in a value are escaped
// so that the text reads back as the same values. Anything but a dictionary gives "".
std::string queryStringFromDictionary(const plat::Value& dictionary);
// The condition of a text or dictionary query (a dictionary's entries all equal, the values
// kept as values); nullopt for anything else, a text that is not a condition, an empty
// dictionary or one holding lists or dictionaries.
std::optional<OVPredicate> predicateFromStringOrDict(const OVQuery& query);

// Instance operations.
// True when the record has no context, its context has no changes, or the save succeeded.
bool saveTheContext(const std::shared_ptr<OVManagedObject>& record);
bool saveOneRecord(const std::shared_ptr<OVManagedObject>& record);
// Deletes the record from its context and saves the context.
bool deleteOneRecord(const std::shared_ptr<OVManagedObject>& record);
// Deletes without saving.
void deleteOneObject(const std::shared_ptr<OVManagedObject>& record);
void deleteOneObject(const std::shared_ptr<OVManagedObject>& record,
                     const std::shared_ptr<OVManagedObjectContext>& context);

namespace ovrecord {
using Records = std::vector<std::shared_ptr<OVManagedObject>>;
using ContextPtr = std::shared_ptr<OVManagedObjectContext>;

std::optional<Records> fetch(const std::string& entity, const std::optional<OVPredicate>& predicate,
                             const std::vector<OVSortDescriptor>& sortKeys, std::size_t limit,
                             const ContextPtr& context);
std::optional<Records> where(const std::string& entity, const OVQuery& query,
                             const std::vector<OVSortDescriptor>& sortKeys, std::size_t limit,
                             const ContextPtr& context);
std::shared_ptr<OVManagedObject> create(const std::string& entity, const ContextPtr& context);
std::shared_ptr<OVManagedObject> create(const std::string& entity, const plat::Value& values,
                                        const ContextPtr& context);
bool deleteAll(const std::string& entity, const ContextPtr& context);

template <class T>
void registerClass() {
    static const bool registered = [] {
        OVManagedObjectContext::registerClass(std::string(T::kEntityName),
                                              [] { return std::make_shared<T>(); });
        return true;
    }();
    (void)registered;
}

template <class T>
std::string entityOf() {
    registerClass<T>();
    return std::string(T::kEntityName);
}

template <class T>
std::optional<OVRecords<T>> typed(std::optional<Records> records) {
    if (!records) return std::nullopt;
    OVRecords<T> out;
    for (auto& r : *records)
        if (auto t = std::dynamic_pointer_cast<T>(r)) out.push_back(std::move(t));
    if (out.empty()) return std::nullopt;
    return out;
}

inline std::vector<OVSortDescriptor> sortBy(const std::optional<std::string>& key, bool ascending) {
    if (!key) return {};
    return {OVSortDescriptor{*key, ascending}};
}
}  // namespace ovrecord

// Class operations; T is the record class.
template <class T>
std::optional<OVRecords<T>> allInContext(const ovrecord::ContextPtr& context) {
    return ovrecord::typed<T>(ovrecord::fetch(ovrecord::entityOf<T>(), std::nullopt, {}, 0, context));
}
template <class T>
std::optional<OVRecords<T>> all() {
    return allInContext<T>(defaultContext());
}

template <class T>
std::optional<OVRecords<T>> where(const OVQuery& query, const ovrecord::ContextPtr& context) {
    return ovrecord::typed<T>(ovrecord::where(ovrecord::entityOf<T>(), query, {}, 0, context));
}
template <class T>
std::optional<OVRecords<T>> where(const OVQuery& query) {
    return where<T>(query, defaultContext());
}

// The format's "%@" are filled from args as values (see OVPredicate::parse).
template <class T>
std::optional<OVRecords<T>> whereFormat(std::string_view format, const std::vector<plat::Value>& args) {
    return where<T>(OVQuery(OVPredicate::parse(format, args)));
}

template <class T>
std::optional<OVRecords<T>> whereKeyEqualTo(const std::string& key, const plat::Value& value,
                                            const ovrecord::ContextPtr& context) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::EqualTo, value), context);
}
template <class T>
std::optional<OVRecords<T>> whereKeyEqualTo(const std::string& key, const plat::Value& value) {
    return whereKeyEqualTo<T>(key, value, defaultContext());
}
// The records whose value is one of values (a list).
template <class T>
std::optional<OVRecords<T>> whereKeyIN(const std::string& key, const plat::Value& values) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::In, values));
}
template <class T>
std::optional<OVRecords<T>> whereKeyCONTAINS(const std::string& key, const std::string& text) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::Contains, text));
}
// The whole text matches the regular expression.
template <class T>
std::optional<OVRecords<T>> whereKeyMATCHES(const std::string& key, const std::string& regex) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::Matches, regex));
}
template <class T>
std::optional<OVRecords<T>> whereKeyBEGINSWITH(const std::string& key, const std::string& text) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::BeginsWith, text));
}
// "*" any run of characters, "?" one character.
template <class T>
std::optional<OVRecords<T>> whereKeyLIKE(const std::string& key, const std::string& pattern) {
    return where<T>(OVPredicate::comparison(key, OVPredicate::Operator::Like, pattern));
}
template <class T>
std::optional<OVRecords<T>> whereKeyPredicate(const std::string& key, const std::string& pattern) {
    return whereKeyLIKE<T>(key, pattern);
}

// The first match (fetched with a limit of one); null when none.
template <class T>
std::shared_ptr<T> oneRecord(const OVQuery& query, const ovrecord::ContextPtr& context) {
    auto r = ovrecord::typed<T>(ovrecord::where(ovrecord::entityOf<T>(), query, {}, 1, context));
    return r ? r->front() : nullptr;
}
template <class T>
std::shared_ptr<T> oneRecord(const OVQuery& query) {
    return oneRecord<T>(query, defaultContext());
}

// Sorted by key; no sorting for an absent key.
template <class T>
std::optional<OVRecords<T>> all(const std::optional<std::string>& key, bool ascending,
                                const ovrecord::ContextPtr& context) {
    return ovrecord::typed<T>(
        ovrecord::fetch(ovrecord::entityOf<T>(), std::nullopt, ovrecord::sortBy(key, ascending), 0, context));
}
template <class T>
std::optional<OVRecords<T>> all(const std::optional<std::string>& key, bool ascending) {
    return all<T>(key, ascending, defaultContext());
}

template <class T>
std::optional<OVRecords<T>> where(const OVQuery& query, const std::optional<std::string>& sortBy,
                                  bool ascending, const ovrecord::ContextPtr& context) {
    return ovrecord::typed<T>(
        ovrecord::where(ovrecord::entityOf<T>(), query, ovrecord::sortBy(sortBy, ascending), 0, context));
}
template <class T>
std::optional<OVRecords<T>> where(const OVQuery& query, const std::optional<std::string>& sortBy,
                                  bool ascending) {
    return where<T>(query, sortBy, ascending, defaultContext());
}

// A new record inserted into the context (not yet saved); null when the model lacks the entity.
template <class T>
std::shared_ptr<T> createInContext(const ovrecord::ContextPtr& context) {
    return std::dynamic_pointer_cast<T>(ovrecord::create(ovrecord::entityOf<T>(), context));
}
template <class T>
std::shared_ptr<T> create() {
    return createInContext<T>(defaultContext());
}
// With its attributes set from the dictionary; null (and nothing inserted) when a key is not
// an attribute or a value does not fit it.
template <class T>
std::shared_ptr<T> create(const plat::Value& values, const ovrecord::ContextPtr& context) {
    return std::dynamic_pointer_cast<T>(ovrecord::create(ovrecord::entityOf<T>(), values, context));
}
template <class T>
std::shared_ptr<T> create(const plat::Value& values) {
    return create<T>(values, defaultContext());
}

// Deletes every record of the entity, then saves.
template <class T>
bool deleteAllInContext(const ovrecord::ContextPtr& context) {
    return ovrecord::deleteAll(ovrecord::entityOf<T>(), context);
}
template <class T>
bool deleteAll() {
    return deleteAllInContext<T>(defaultContext());
}

template <class T>
OVFetchRequest createFetchRequestInContext(const ovrecord::ContextPtr&) {
    OVFetchRequest request;
    request.entityName = ovrecord::entityOf<T>();
    return request;
}

template <class T>
std::optional<OVRecords<T>> fetchWithPredicate(const std::optional<OVPredicate>& predicate,
                                               const std::vector<OVSortDescriptor>& sortKeys,
                                               std::size_t fetchLimit,
                                               const ovrecord::ContextPtr& context) {
    return ovrecord::typed<T>(ovrecord::fetch(ovrecord::entityOf<T>(), predicate, sortKeys, fetchLimit, context));
}
template <class T>
std::optional<OVRecords<T>> fetchWithPredicate(const std::optional<OVPredicate>& predicate,
                                               const std::vector<OVSortDescriptor>& sortKeys,
                                               const ovrecord::ContextPtr& context) {
    return fetchWithPredicate<T>(predicate, sortKeys, 0, context);
}
template <class T>
std::optional<OVRecords<T>> fetchWithPredicate(const std::optional<OVPredicate>& predicate,
                                               const ovrecord::ContextPtr& context) {
    return fetchWithPredicate<T>(predicate, {}, 0, context);
}
