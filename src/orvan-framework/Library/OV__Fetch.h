#pragma once
// Fetches on a context by entity name, with an optional condition and sort order. All answer
// the records found (possibly none); an error is logged and answers nullopt.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvan-framework/Library/OVFetchRequest.h"
#include "orvan-framework/Library/OVManagedObjectContext.h"

using OVFetchResult = std::optional<std::vector<std::shared_ptr<OVManagedObject>>>;
using OVContextPtr = std::shared_ptr<OVManagedObjectContext>;

OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName);
OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::string& sortByKey, bool ascending);
OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::vector<OVSortDescriptor>& sortWith);
OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const OVPredicate& withPredicate);
OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::string& sortByKey, bool ascending,
                                        const OVPredicate& withPredicate);
// Where everything leads: the fetch with an optional condition and sort list.
OVFetchResult fetchObjectsForEntityName(const OVContextPtr& context, const std::string& entityName,
                                        const std::vector<OVSortDescriptor>& sortWith,
                                        const std::optional<OVPredicate>& withPredicate);

// With the condition made from a format whose "%@" take args as values (OVPredicate::parse).
OVFetchResult fetchObjectsForEntityNamePredicateWithFormat(const OVContextPtr& context,
                                                           const std::string& entityName,
                                                           std::string_view format,
                                                           const std::vector<plat::Value>& args);
OVFetchResult fetchObjectsForEntityNameSortByKeyPredicateWithFormat(
    const OVContextPtr& context, const std::string& entityName, const std::string& sortByKey,
    bool ascending, std::string_view format, const std::vector<plat::Value>& args);
OVFetchResult fetchObjectsForEntityNameSortWithPredicateWithFormat(
    const OVContextPtr& context, const std::string& entityName,
    const std::vector<OVSortDescriptor>& sortWith, std::string_view format,
    const std::vector<plat::Value>& args);
