/*
 * Builds a named font, deriving its bold flag from the name.
 */
#include "platform/ui/Font.h"

namespace plat {

Font Font::named(std::string name, float size) {
    bool bold = name.find("Bold") != std::string::npos;
    return {std::move(name), size, bold};
}

}  // namespace plat
