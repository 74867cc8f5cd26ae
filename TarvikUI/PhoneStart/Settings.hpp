#pragma once

#include "TarvikPlatform/Json.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/View.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The appearance the person picks on the settings screen: follow the desktop, light or dark.
enum class TarvikAppearance { system, light, dark };

namespace TarvikAppearanceCases {
inline constexpr std::array<TarvikAppearance, 3> allCases{TarvikAppearance::system, TarvikAppearance::light,
                                                          TarvikAppearance::dark};
std::string_view rawValue(TarvikAppearance appearance);
// Exactly the raw values, in their letter case.
std::optional<TarvikAppearance> fromRawValue(std::string_view raw);
std::string localizedName(TarvikAppearance appearance);
// The symbol of its chip.
std::string_view symbol(TarvikAppearance appearance);
// The colour scheme it stands for; none follows the desktop's.
std::optional<tarvik::views::ColorScheme> colorScheme(TarvikAppearance appearance);
} // namespace TarvikAppearanceCases

// Written as its raw value alone ("dark").
template <>
struct tarvik::json::Coding<TarvikAppearance> {
    static constexpr std::string_view expected = "appearance";
    static Value encode(TarvikAppearance appearance);
    static TarvikAppearance decode(const Value& value, const Path& path);
};

// The phone-style settings screen: who is signed in, grouped rows that hand every action to the
// owner, the appearance chips and two switches bound to the owner's values, and sign-out and
// account deletion behind a confirmation each. It keeps nothing and talks to no service; only the
// help, privacy and terms pages and the feedback mail open here, through the desktop's opener.
struct TarvikSettingsScreen {
    tarvik::views::Binding<TarvikAppearance> appearance;
    tarvik::views::Binding<bool> hapticsEnabled;
    std::string accountName;
    std::string accountEmail;
    // Without a leading "@": the screen puts one in front.
    std::string accountHandle;
    std::function<void()> onProfile;
    std::function<void()> onUsage;
    std::function<void()> onPairMac;
    tarvik::views::Binding<bool> anyoneCanAdd;
    std::optional<std::string> accountPictureURL;
    std::int64_t creditsLeft = 0;
    std::string modelName;
    std::string modelEffort;
    std::string version;
    std::function<void()> onBack;
    std::function<void()> onOpenModels;
    std::function<void()> onOpenIntegrations;
    std::function<void()> onSignOut;
    // Empty: no delete-account button.
    std::function<void()> onDeleteAccount;

    // The application's information keys, as a JSON object; none when there is no such record.
    using BundleInfo = std::optional<tarvik::json::Value>;
    // This application's: its version, and build 1.
    static const BundleInfo& mainBundleInfo();
    // "CFBundleShortVersionString", or "1.0" when it is missing or not text.
    static std::string bundleVersion(const BundleInfo& info = mainBundleInfo());
    // The version, then " (", "CFBundleVersion" (else "1") and ")".
    static std::string bundleVersionWithBuild(const BundleInfo& info = mainBundleInfo());

    // The pages of the maker's site the about rows open, and the feedback mail's address with its
    // subject encoded as one query value.
    static std::string sitePage(std::string_view path);
    static std::string feedbackMail();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
