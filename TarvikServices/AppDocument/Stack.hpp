#pragma once

#include "TarvikServices/AppDocument/SourceFile.hpp"
#include "TarvikServices/Records/Platform.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The code stack a made app's project is written in, one per target platform: its toolchain,
// where the project starts and which files are its code, and what the stack can do.
struct TarvikStack {
    std::string id;
    TarvikSourceLanguage language = TarvikSourceLanguage::Case::other;
    std::string displayName;
    std::string entryPath;
    std::string rootFolder;
    std::vector<std::string> codeExtensions;
    bool previewIsLive = false;
    bool canRunOnDevice = false;
    bool canPublishWeb = false;

    static TarvikStack forPlatform(TarvikPlatform platform);
    // The sentence that tells a model which design idiom the stack's apps follow.
    std::string_view designSystem() const;
    // The files that are neither this stack's code nor configuration, documentation or assets,
    // in their given order. The extension is read from the file's name, so a dot in a folder's
    // name says nothing about the file, and a name without a dot belongs.
    std::vector<TarvikSourceFile> foreignFiles(const std::vector<TarvikSourceFile>& files) const;

    // Extensions of files that belong to every stack.
    static const std::vector<std::string_view>& neutralExtensions();

    friend bool operator==(const TarvikStack&, const TarvikStack&) = default;
};

template <>
struct std::hash<TarvikStack> {
    std::size_t operator()(const TarvikStack& stack) const;
};
