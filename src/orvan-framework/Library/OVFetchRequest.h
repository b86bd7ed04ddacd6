#pragma once
// What a fetch asks of the record store: the entity, an optional condition, the order and
// the most records to return (0: no limit). Without a sort order records come in the order
// they were first saved.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orvan-framework/Library/OVPredicate.h"

struct OVSortDescriptor {
    std::string key;
    bool ascending = true;
};

struct OVFetchRequest {
    std::string entityName;
    std::optional<OVPredicate> predicate;
    std::vector<OVSortDescriptor> sortDescriptors;
    std::size_t fetchLimit = 0;
};
