/*
 * Each convenience overload fills in an empty sort list, a single sort key or no condition, then
 * forwards to the four-parameter fetchObjectsForEntityName. That overload builds an OVFetchRequest
 * and runs it on the context. The format variants go through withFormat, which parses the
 * condition first. Parse and fetch failures are logged with OVConsoleLog and come back as nullopt.
 */
#include "orvan-framework/Library/OV__Fetch.h"

#include "orvan-framework/Library/OVLogTool.h"

namespace {

// A format that does not parse is logged with the parser's reason and never reaches the context.
OVFetchResult withFormat(const OVContextPtr& context, const std::string& entityName,
                         const std::vector<OVSortDescriptor>& sortWith, std::string_view format,
                         const std::vector<plat::Value>& args) {
    std::string why;
    auto predicate = OVPredicate::parse(format, args, &why);
    if (!predicate) {
        OVConsoleLog("Unresolved error {}, {}", "Unable to parse the format string", why);
        return std::nullopt;
    }
    return fetchObjectsForEntityName(context, entityName, sortWith, predicate);
}

}  // namespace

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::vector<OVSortDescriptor>& sortWith,
                                        const std::optional<OVPredicate>& withPredicate) {
    // A null context answers nullopt at once, without a log line.
    if (!context) return std::nullopt;
    OVFetchRequest request;
    request.entityName = entityName;
    request.predicate = withPredicate;
    request.sortDescriptors = sortWith;
    OVError error;
    // On success the records come back as the context gave them, possibly an empty list; only a
    // nullopt answer is logged, with the error's description and details.
    auto records = context->executeFetchRequest(request, &error);
    if (!records) OVConsoleLog("Unresolved error {}, {}", error.description(), error.details());
    return records;
}

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName) {
    return fetchObjectsForEntityName(context, entityName, std::vector<OVSortDescriptor>{}, std::nullopt);
}

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::string& sortByKey, bool ascending) {
    // A single sort key becomes a one-element sort list.
    return fetchObjectsForEntityName(context, entityName, {OVSortDescriptor{sortByKey, ascending}},
                                     std::nullopt);
}

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::vector<OVSortDescriptor>& sortWith) {
    return fetchObjectsForEntityName(context, entityName, sortWith, std::nullopt);
}

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const OVPredicate& withPredicate) {
    // The condition is wrapped as a present optional, so the request carries it.
    return fetchObjectsForEntityName(context, entityName, std::vector<OVSortDescriptor>{},
                                     std::optional<OVPredicate>(withPredicate));
}

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::string& sortByKey, bool ascending,
                                        const OVPredicate& withPredicate) {
    return fetchObjectsForEntityName(context, entityName, {OVSortDescriptor{sortByKey, ascending}},
                                     std::optional<OVPredicate>(withPredicate));
}

OVFetchResult fetchObjectsForEntityNamePredicateWithFormat(const OVContextPtr& context,
                                                           const std::string& entityName,
                                                           std::string_view format,
                                                           const std::vector<plat::Value>& args) {
    // An empty sort list; only the parsed condition shapes the request.
    return withFormat(context, entityName, {}, format, args);
}

OVFetchResult fetchObjectsForEntityNameSortByKeyPredicateWithFormat(
    const OVContextPtr& context, const std::string& entityName, const std::string& sortByKey,
    bool ascending, std::string_view format, const std::vector<plat::Value>& args) {
    return withFormat(context, entityName, {OVSortDescriptor{sortByKey, ascending}}, format, args);
}

OVFetchResult fetchObjectsForEntityNameSortWithPredicateWithFormat(
    const OVContextPtr& context, const std::string& entityName,
    const std::vector<OVSortDescriptor>& sortWith, std::string_view format,
    const std::vector<plat::Value>& args) {
    return withFormat(context, entityName, sortWith, format, args);
}
