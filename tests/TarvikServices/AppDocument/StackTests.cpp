/*
 * Checks the fixed description of each platform's stack, the design sentence chosen by its id, and
 * the sorting out of files that do not belong to it. Expected stacks are written out in full and
 * compared whole, so changing one value of a stack means changing its row here. The last test runs
 * lists of paths through `foreignFiles` and compares the paths that come back, order included.
 */
#include "TarvikServices/AppDocument/Stack.hpp"

#include <gtest/gtest.h>

namespace stackTests {

TEST(Stack, EachPlatformHasItsToolchainAndAbilities)
{
    using Language = TarvikSourceLanguage::Case;
    // Values are given by position. The three flags at the end share a type, so swapping two of
    // those fields in `TarvikStack` would still compile and change what a row means.
    const std::vector<TarvikStack> expected{
        {"ios-swiftui", Language::swift, "SwiftUI", "Sources/App/App.swift", "Sources", {"swift"}, true, true, false},
        {"android-compose",
         Language::kotlin,
         "Jetpack Compose",
         "app/src/main/java/MainActivity.kt",
         "app",
         {"kt", "kts"},
         false,
         false,
         false},
        {"web-vite-react",
         Language::typescript,
         "React + TypeScript",
         "src/App.tsx",
         "src",
         {"ts", "tsx", "css"},
         false,
         false,
         true},
        {"expo-universal",
         Language::typescript,
         "Expo + React Native",
         "app/(tabs)/index.tsx",
         "app",
         {"ts", "tsx"},
         false,
         false,
         false},
    };
    // Paired with the rows above by index, so both lists must keep the same order and length.
    const TarvikPlatform platforms[] = {TarvikPlatform::ios, TarvikPlatform::android, TarvikPlatform::web,
                                        TarvikPlatform::expo};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const TarvikStack stack = TarvikStack::forPlatform(platforms[index]);
        EXPECT_EQ(stack, expected[index]) << expected[index].id;
        EXPECT_EQ(std::hash<TarvikStack>{}(stack),
                  std::hash<TarvikStack>{}(TarvikStack::forPlatform(platforms[index])));
    }
    // Every field takes part in equality and hashing.
    TarvikStack swapped = expected[1];
    // The same extensions in another order make a different stack, for equality as well as for the
    // hash.
    swapped.codeExtensions = {"kts", "kt"};
    EXPECT_NE(swapped, expected[1]);
    EXPECT_NE(std::hash<TarvikStack>{}(swapped), std::hash<TarvikStack>{}(expected[1]));
    TarvikStack publishing = expected[1];
    // The Android row has all its flags off, so turning this one on is a real change.
    publishing.canPublishWeb = true;
    EXPECT_NE(std::hash<TarvikStack>{}(publishing), std::hash<TarvikStack>{}(expected[1]));
}

TEST(Stack, TheDesignSentenceFollowsTheIdentifierExactly)
{
    // The id must match exactly, letter case included; anything else gets the general sentence, as
    // the last two rows show.
    const struct {
        const char* id;
        const char* sentence;
    } cases[] = {
        {"ios-swiftui",
         "Apple's Human Interface Guidelines \u2014 large titles, SF Symbols, TabView, system materials, "
         "sheets with detents"},
        {"android-compose",
         "Material 3 \u2014 top app bar, NavigationBar with its pill indicator, a FAB for the create "
         "action, tonal elevation instead of glass, Material icons and the named type scale, "
         "snackbars and bottom sheets"},
        {"web-vite-react", "web layout \u2014 a header with real navigation, a hero, a max-width container, a genuine "
                           "grid above 768px, a footer, hover and :focus-visible states, semantic HTML; never a phone "
                           "column stretched wide and never a bottom tab bar"},
        {"expo-universal", "one layout, two idioms \u2014 iOS shadows and opacity presses, Android elevation and "
                           "ripple, per-platform icons, headers and back handling"},
        {"IOS-SWIFTUI", "the platform's own design system, not a translated iOS app"},
        {"flutter", "the platform's own design system, not a translated iOS app"},
    };
    for (const auto& [id, sentence] : cases) {
        // Language, framework and paths stay those of iOS while the id changes, which proves that
        // the sentence depends on the id alone.
        TarvikStack stack = TarvikStack::forPlatform(TarvikPlatform::ios);
        stack.id = id;
        EXPECT_EQ(stack.designSystem(), sentence) << id;
    }
}

TEST(Stack, ForeignFilesAreThoseNeitherCodeNorNeutralReadFromTheFileName)
{
    // The contents are the same for each file because they play no part in the decision.
    const auto files = [](std::initializer_list<const char*> paths) {
        std::vector<TarvikSourceFile> list;
        for (const char* path : paths)
            list.emplace_back(path, "x");
        return list;
    };
    const auto paths = [](const std::vector<TarvikSourceFile>& list) {
        std::vector<std::string> result;
        for (const auto& file : list)
            result.push_back(file.path);
        return result;
    };
    using Paths = std::vector<std::string>;
    // A file is kept when its last extension is one of the stack's own or is neutral.
    // `build.gradle.kts` counts as `kts` and stays on Android. `styles.css` is foreign to Expo but
    // `src/app.css` is not to the web, whose list has `css`; that list lacks `jsx`, so `src/x.jsx`
    // is foreign even there. A name ending in a dot has an empty extension and is kept.
    const struct {
        TarvikPlatform platform;
        std::vector<TarvikSourceFile> files;
        Paths foreign;
    } cases[] = {
        {TarvikPlatform::ios, {}, {}},
        // Extensions are compared lower-cased; other stacks' code is foreign, in the given order.
        {TarvikPlatform::ios,
         files({"App.SWIFT", "web/index.ts", "Package.resolved", "b/Main.kt", "Info.plist"}),
         {"web/index.ts", "b/Main.kt"}},
        {TarvikPlatform::android,
         files({"app/Main.kt", "build.gradle.kts", "App.swift", "proguard.pro"}),
         {"App.swift"}},
        {TarvikPlatform::expo, files({"app/index.tsx", "styles.css", "yarn.lock", ".gitignore"}), {"styles.css"}},
        {TarvikPlatform::web,
         files({"src/App.tsx", "src/app.css", "README.md", "index.html", "src/x.jsx"}),
         {"src/x.jsx"}},
        // A name without a dot belongs, and a dot in a folder's name does not give the file an extension.
        {TarvikPlatform::ios, files({"Dockerfile", "LICENSE", "my.app/README", "a.b/c.rb", "trailing."}), {"a.b/c.rb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths(TarvikStack::forPlatform(c.platform).foreignFiles(c.files)), c.foreign)
            << tarvik::rawName(c.platform);
}

} // namespace stackTests
