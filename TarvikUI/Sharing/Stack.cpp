/*
 * Maps a target platform to the stack its project is written in, and a stack to the sentence on
 * its design idiom. The two are tied by the id string: forPlatform() sets it and designSystem()
 * compares against it, so a changed id must be changed in both.
 */
#include "TarvikUI/Sharing/Stack.hpp"

TarvikStack TarvikStack::forPlatform(TarvikPlatform platform)
{
    using Language = TarvikSourceLanguage::Case;
    switch (platform) {
    case TarvikPlatform::ios: return {"ios-swiftui", "SwiftUI", Language::swift, "Sources/App/App.swift"};
    case TarvikPlatform::android:
        return {"android-compose", "Jetpack Compose", Language::kotlin, "app/src/main/java/MainActivity.kt"};
    case TarvikPlatform::web: return {"web-vite-react", "React + TypeScript", Language::typescript, "src/App.tsx"};
    case TarvikPlatform::expo:
        return {"expo-universal", "Expo + React Native", Language::typescript, "app/(tabs)/index.tsx"};
    }
    // Reached only with a value outside the cases above. The call ends after one step because ios
    // has a case of its own; without that case it would recurse forever.
    return forPlatform(TarvikPlatform::ios);
}

std::string_view TarvikStack::designSystem() const
{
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
    // An id that matches none of the above gets this general sentence.
    return "the platform's own design system, not a translated iOS app";
}
