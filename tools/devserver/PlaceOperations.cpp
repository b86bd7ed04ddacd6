#include "Operations.h"

namespace tuka::dev {

void addPlaceOperations(OperationTable& table) {
    (void)table;
}

}  // namespace tuka::dev
