#pragma once
// The rows of a tab-separated list in the resources folder (images.tsv, sounds.tsv): blank
// lines and lines starting with '#' left out. A missing list gives no rows and one warning.
#include <string>
#include <vector>

namespace plat {

std::vector<std::string> resourceTableRows(const std::string& fileName);

}  // namespace plat
