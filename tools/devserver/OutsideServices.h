#pragma once
// Stand-ins of the two outside map services the client asks without signing: the travel time
// of the approaching taxi ("navtime", GET) and the network position's place ("loc", POST JSON).
#include "Operations.h"

namespace tuka::dev {

void addOutsideServices(OperationTable& table);

}  // namespace tuka::dev
