#include "TarvikPlatform/SafeName.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace tarvik {
namespace {

// The length in bytes of the separator or control character at `index`, or 0. Bytes of multi-byte
// UTF-8 sequences are all 0x80 or above, so a byte test finds every ASCII separator and control
// character; C1 controls (U+0080–U+009F) are encoded as 0xC2 0x80–0x9F.
std::size_t unsafeCharacterLength(std::string_view name, std::size_t index)
{
    const auto byte = static_cast<unsigned char>(name[index]);
    if (byte < 0x20 || byte == 0x7f || byte == '/' || byte == '\\')
        return 1;
    if (byte == 0xc2 && index + 1 < name.size()) {
        const auto next = static_cast<unsigned char>(name[index + 1]);
        if (next >= 0x80 && next <= 0x9f)
            return 2;
    }
    return 0;
}

} // namespace

bool isSafeNameComponent(std::string_view name)
{
    if (name.empty() || !text::isValidUtf8(name) || name.find("..") != std::string_view::npos)
        return false;
    for (std::size_t index = 0; index < name.size(); ++index)
        if (unsafeCharacterLength(name, index) > 0)
            return false;
    return true;
}

std::string safeNameComponent(std::string_view name)
{
    const std::string valid = text::replacingInvalidUtf8(name);
    std::string safe;
    safe.reserve(valid.size());
    for (std::size_t index = 0; index < valid.size();) {
        if (const std::size_t length = unsafeCharacterLength(valid, index)) {
            safe += '-';
            index += length;
        } else {
            if (valid[index] != '.' || !safe.ends_with('.'))
                safe += valid[index];
            ++index;
        }
    }
    return safe;
}

} // namespace tarvik
