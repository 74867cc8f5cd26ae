/*
 * Holds the fixed facts about each platform's kind of project: its language, entry file, root
 * folder, code extensions and a few flags. The id chosen in forPlatform later selects the design
 * guidance text, and the code extensions decide which files are foreign to the project. Extensions
 * are compared in one form, lower case without the dot, which extensionOf produces and the lists
 * must follow.
 */
#include "TarvikServices/AppDocument/Stack.hpp"

#include "TarvikServices/AppDocument/DocumentHasher.hpp"

#include <algorithm>
#include <cctype>

namespace {

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    // Taking the character as unsigned is required: std::tolower is undefined for negative values,
    // which bytes of non-ASCII text can be.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The last piece after a "." of the file's name, lower-cased; nothing when the name has no "."
// or ends with one.
std::string extensionOf(std::string_view path)
{
    // The folder part is cut off first so that its dots don't count: "v1.2/Makefile" has no
    // extension.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // A name ending in a dot gives an empty string, as substr accepts a start equal to the size.
    // ".gitignore" gives "gitignore", which is why that word is in the neutral list.
    return lowerAscii(name.substr(dot + 1));
}

} // namespace

TarvikStack TarvikStack::forPlatform(TarvikPlatform platform)
{
    using Language = TarvikSourceLanguage::Case;
    // The values in each case are matched by position, so they must follow the order TarvikStack
    // expects.
    switch (platform) {
    case TarvikPlatform::ios:
        return {"ios-swiftui", Language::swift, "SwiftUI", "Sources/App/App.swift", "Sources", {"swift"}, true, true,
                false};
    case TarvikPlatform::android:
        return {"android-compose",
                Language::kotlin,
                "Jetpack Compose",
                "app/src/main/java/MainActivity.kt",
                "app",
                {"kt", "kts"},
                false,
                false,
                false};
    case TarvikPlatform::web:
        // The only stack that lists "css" as code; as it isn't a neutral extension either, a
        // stylesheet is foreign to the other three.
        return {"web-vite-react",
                Language::typescript,
                "React + TypeScript",
                "src/App.tsx",
                "src",
                {"ts", "tsx", "css"},
                false,
                false,
                true};
    case TarvikPlatform::expo:
        return {"expo-universal",
                Language::typescript,
                "Expo + React Native",
                "app/(tabs)/index.tsx",
                "app",
                {"ts", "tsx"},
                false,
                false,
                false};
    }
    // Reached only for a value without a case above. The recursion ends at once, since iOS has
    // one.
    return forPlatform(TarvikPlatform::ios);
}

std::string_view TarvikStack::designSystem() const
{
    // These ids must match the ones set in forPlatform; an id changed in one place only would get
    // the general sentence at the end.
    if (id == "ios-swiftui")
        return "Apple's Human Interface Guidelines — large titles, SF Symbols, TabView, system materials, sheets "
               "with detents";
    if (id == "android-compose")
        return "Material 3 — top app bar, NavigationBar with its pill indicator, a FAB for the create action, tonal "
               "elevation instead of glass, Material icons and the named type scale, snackbars and bottom sheets";
    if (id == "web-vite-react")
        return "web layout — a header with real navigation, a hero, a max-width container, a genuine grid above "
               "768px, a footer, hover and :focus-visible states, semantic HTML; never a phone column stretched "
               "wide and never a bottom tab bar";
    if (id == "expo-universal")
        return "one layout, two idioms — iOS shadows and opacity presses, Android elevation and ripple, "
               "per-platform icons, headers and back handling";
    return "the platform's own design system, not a translated iOS app";
}

const std::vector<std::string_view>& TarvikStack::neutralExtensions()
{
    // Extensions accepted in a project of any stack.
    static const std::vector<std::string_view> extensions{
        "json",         "md",      "xml",      "yml",  "yaml",      "plist", "gradle", "html", "properties",
        "entitlements", "pbxproj", "resolved", "lock", "gitignore", "txt",   "svg",    "toml", "pro"};
    return extensions;
}

std::vector<TarvikSourceFile> TarvikStack::foreignFiles(const std::vector<TarvikSourceFile>& files) const
{
    std::vector<TarvikSourceFile> foreign;
    for (const TarvikSourceFile& file : files) {
        const std::string extension = extensionOf(file.path);
        // Files without an extension are never foreign. In a web project "src/App.tsx" passes as
        // code and "package.json" as neutral, while "App.swift" is reported.
        if (extension.empty() || std::ranges::find(codeExtensions, extension) != codeExtensions.end() ||
            std::ranges::find(neutralExtensions(), extension) != neutralExtensions().end())
            continue;
        // Copies the file; the input stays unchanged and its order is kept.
        foreign.push_back(file);
    }
    return foreign;
}

std::size_t std::hash<TarvikStack>::operator()(const TarvikStack& stack) const
{
    TarvikDocumentHasher hasher;
    hasher.addText(stack.id);
    hasher.addText(stack.language.rawValue());
    hasher.addText(stack.displayName);
    hasher.addText(stack.entryPath);
    hasher.addText(stack.rootFolder);
    // The length goes in ahead of the extensions, so the hash also reflects where the list ends.
    hasher.addIndex(stack.codeExtensions.size());
    for (const std::string& extension : stack.codeExtensions)
        hasher.addText(extension);
    hasher.addFlag(stack.previewIsLive);
    hasher.addFlag(stack.canRunOnDevice);
    hasher.addFlag(stack.canPublishWeb);
    return hasher.finish();
}
