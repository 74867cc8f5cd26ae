#include "TarvikPlatform/SafeName.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace tarvik {

bool isSafeNameComponent(std::string_view name)
{
    if (name.empty() || !text::isValidUtf8(name) || name.find("..") != std::string_view::npos)
        return false;
    // Bytes of multi-byte UTF-8 sequences are all 0x80 or above, so a byte test finds every ASCII
    // separator and control character; C1 controls (U+0080–U+009F) are encoded as 0xC2 0x80–0x9F.
    for (std::size_t index = 0; index < name.size(); ++index) {
        auto byte = static_cast<unsigned char>(name[index]);
        if (byte < 0x20 || byte == 0x7f || byte == '/' || byte == '\\')
            return false;
        if (byte == 0xc2 && index + 1 < name.size()) {
            auto next = static_cast<unsigned char>(name[index + 1]);
            if (next >= 0x80 && next <= 0x9f)
                return false;
        }
    }
    return true;
}

} // namespace tarvik
