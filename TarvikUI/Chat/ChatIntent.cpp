#include "TarvikUI/Chat/ChatIntent.hpp"

#include "TarvikKit/Work/Phrasebook.hpp"
#include "TarvikPlatform/Text.hpp"

#include <string>

bool TarvikChatIntent::isBuildRequest(std::string_view text)
{
    // Both sides composed, so a letter typed as base and combining mark matches its single form.
    const std::string lowered = tarvik::text::nfc(tarvik::text::lowercased(text));
    for (const std::string_view verb : TarvikPhrasebook::makeVerbs)
        if (lowered.find(tarvik::text::nfc(verb)) != std::string::npos)
            return true;
    return false;
}
