#include "orvan-framework/Library/OVLogInfo.h"

#include <cstring>

namespace {

// Copies at most size-1 bytes and keeps the buffer zero-terminated. The cut is moved back to
// the start of a UTF-8 sequence, so a name never ends in half a character.
template <std::size_t N>
void copyName(std::array<char, N>& buffer, const char* name) {
    buffer.fill('\0');
    if (!name) return;
    std::size_t length = strnlen(name, N);
    if (length > N - 1) {
        length = N - 1;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer.data(), name, length);
}

}  // namespace

void OVLogInfo::setCurSourceFileName(const char* name) { copyName(curSourceFileName_, name); }

void OVLogInfo::setCurFuncName(const char* name) { copyName(curFuncName_, name); }
