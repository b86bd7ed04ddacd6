#pragma once
// The context the record helpers use when none is given: the shared stack's context.
#include <memory>

#include "orvan-framework/Library/OVManagedObjectContext.h"

std::shared_ptr<OVManagedObjectContext> defaultContext();
