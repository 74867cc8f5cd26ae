#pragma once

#include "TarvikUI/AppDocument/SourceFile.hpp"
#include "TarvikUI/Composer/Platform.hpp"

#include <string>
#include <string_view>

// The code stack a made app's project is written in, one per target platform.
struct TarvikStack {
    std::string id;
    std::string displayName;
    TarvikSourceLanguage language;
    std::string entryPath;

    static TarvikStack forPlatform(TarvikPlatform platform);
    // The sentence that tells a model which design idiom the stack's apps follow.
    std::string_view designSystem() const;
};
