/*
 * Reads one file from the bundle's resources folder and returns its lines, skipping blank and '#'
 * lines; a missing file gives no rows and one stderr warning.
 */
#include "platform/foundation/ResourceTable.h"

#include <cstdio>
#include <sstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"

namespace plat {

std::vector<std::string> resourceTableRows(const std::string& fileName) {
    std::vector<std::string> rows;
    auto text = file::readText(file::join(Bundle::main().resourcesPath(), fileName));
    if (!text) {
        std::fprintf(stderr, "plat: warning: resources/%s not found\n", fileName.c_str());
        return rows;
    }
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // Only a truly empty line is skipped: a line of spaces, or "\r" from CRLF endings, is kept
        // as a row.
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(line);
    }
    return rows;
}

}  // namespace plat
