#pragma once
// What the stores' reads (file::openStore) leave standing for the program's end.
#include <cstddef>

namespace plat::file {

// How many stores were found refused by the system and not read since: the program's exit
// status says that what they hold was not used.
std::size_t refusedStores();

}  // namespace plat::file
