#include "Operations.h"

namespace tuka::dev {

void addTripOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
