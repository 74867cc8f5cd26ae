/*
 * Builds the sheet that edits one agent's permissions. The body keeps a working copy of the grant
 * in view state and passes a binding to it down to the rows, whose segments write each choice back
 * through it. The section on requested capabilities reads the same copy, so it follows the edits.
 * Capabilities that no agent may hold are listed apart, without controls. Done passes the working
 * copy to the caller, while closing the sheet calls the cancel handler with nothing.
 */
#include "TarvikUI/AgentCharacters/AgentPermissionsSheet.hpp"

#include "TarvikKit/EnumCases.hpp"
#include "TarvikKit/Team/PermissionAuthority.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/AgentCharacters/AgentSheetParts.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

std::string capabilityTitle(TarvikCapability capability)
{
    // The key is built from the enum's raw name, so renaming a capability also needs its text
    // entries renamed, both this one and the ".detail" one.
    return TarvikL10n::s("permissions.capability." + std::string(tarvik::rawName(capability)));
}

std::string capabilityDetail(TarvikCapability capability)
{
    return TarvikL10n::s("permissions.capability." + std::string(tarvik::rawName(capability)) + ".detail");
}

// A capability's title over its explanation, which wraps.
View capabilityLabel(const ViewContext& context, TarvikCapability capability, const Font& titleFont,
                     const Font& detailFont)
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {Text(capabilityTitle(capability)).font(titleFont).foregroundColor(themed(context, Colors::textPrimary())),
         Text(capabilityDetail(capability))
             .font(detailFont)
             .foregroundColor(themed(context, Colors::textSecondary()))
             .fixedSize(false, true)});
}

// One level's button for one capability. It looks selected when the grant currently holds that
// level, and pressing it writes the level into the shared working copy.
View permissionSegment(const ViewContext& context, TarvikCapability capability, TarvikPermission level,
                       const Binding<TarvikAgentGrant>& grant)
{
    // Compares against the grant as it is while the view is built, so exactly the segment whose
    // level the grant reports is highlighted.
    const bool selected = grant.get().permission(capability) == level;
    const std::string title = tarvik::text::uppercased(
        TarvikL10n::s("permissions.level." + std::string(tarvik::rawName(level))));
    return Button(
               [grant, capability, level] {
                   // The grant is read again at the press, not captured when the button was built,
                   // so choices made meanwhile for other capabilities are kept. It is edited as a
                   // copy and written back whole through the binding.
                   TarvikAgentGrant edited = grant.get();
                   // The change is recorded under human authority with the time of the press, so
                   // the clock is read inside the action.
                   edited.set(level, capability, TarvikPermissionAuthority::human(tarvik::SystemClock::shared().now()));
                   grant.set(std::move(edited));
               },
               Text(title)
                   .font(Typography::caption())
                   .tracking(1.1)
                   .foregroundColor(themed(context, selected ? Colors::textInverse() : Colors::textSecondary()))
                   .padding(Edge::horizontal, 12)
                   .frame({.height = 34})
                   .background(Capsule().fill(themed(context, selected ? Colors::inverse() : Colors::fillOnSheet())))
                   .contentShape(Capsule()))
        .buttonStyle(PlainButtonStyle{})
        .accessibilityLabel(capabilityTitle(capability) + ", " + title)
        .accessibilityAddTraits(selected ? AccessibilityTrait::isSelected : AccessibilityTrait::isButton);
}

View permissionRow(const ViewContext& context, TarvikCapability capability, const Binding<TarvikAgentGrant>& grant)
{
    std::vector<View> segments;
    // Segments follow the enum's own order, so a level added to the enum gets a button here
    // without further change, but it needs a "permissions.level." text.
    for (const TarvikPermission level : tarvik::allCases<TarvikPermission>())
        segments.push_back(permissionSegment(context, capability, level, grant));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {capabilityLabel(context, capability, Typography::rowTitle(), Typography::rowSubtitle()),
                   HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(segments))})
        .padding(Edge::vertical, 8)
        .id(std::string(tarvik::rawName(capability)));
}

View neverSection(const ViewContext& context)
{
    // Copied into a vector so that it can be sorted without touching the shared collection.
    std::vector<TarvikCapability> never(unownableCapabilities.begin(), unownableCapabilities.end());
    // Sorting by raw name gives the lines a fixed order that depends neither on how the collection
    // is stored nor on the translated titles.
    std::ranges::sort(never, {}, [](TarvikCapability capability) { return tarvik::rawName(capability); });
    std::vector<View> lines;
    for (const TarvikCapability capability : never)
        lines.push_back(HStack({.alignment = VerticalAlignment::top, .spacing = 12},
                               {SystemImage("xmark")
                                    .font(Font::system(12, Font::Weight::semibold))
                                    .foregroundColor(themed(context, Colors::textTertiary()))
                                    .padding(Edge::top, 3),
                                capabilityLabel(context, capability, Typography::rowSubtitle(), Typography::caption())})
                            .id(std::string(tarvik::rawName(capability))));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                  {TarvikAgentSheetParts::sectionTitle(context, TarvikL10n::s("permissions.never")),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(lines))
                       .padding(16)
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .background(RoundedRectangle(18).fill(themed(context, Colors::fillOnSheet())))});
}

// What the brief asked for, and how much of it the grant still denies.
View requestedSection(const ViewContext& context, const std::vector<TarvikCapability>& requested,
                      const TarvikAgentGrant& grant)
{
    std::vector<std::string> titles;
    for (const TarvikCapability capability : requested)
        titles.push_back(capabilityTitle(capability));
    // Only a denied capability counts as unmet; any other level counts as met. With three
    // requested and one denied, the count is 1.
    const auto unmet = std::ranges::count_if(requested, [&](TarvikCapability capability) {
        return grant.permission(capability) == TarvikPermission::denied;
    });
    std::vector<View> lines{Text(TarvikL10n::s("permissions.requested", {tarvik::text::joined(titles, " · ")}))
                                .font(Typography::caption())
                                .foregroundColor(themed(context, Colors::textSecondary()))
                                .fixedSize(false, true)};
    // With nothing denied the second line is left out, rather than shown with a zero.
    if (unmet > 0)
        lines.push_back(Text(TarvikL10n::s("permissions.requested.unmet", {static_cast<long long>(unmet)}))
                            .font(Typography::caption())
                            .foregroundColor(themed(context, Colors::textTertiary())));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(lines));
}

} // namespace

std::vector<TarvikCapability> TarvikAgentPermissionsSheet::grantable()
{
    std::vector<TarvikCapability> capabilities;
    // Filters the full enum, so a new capability shows up as a row unless it is marked unownable.
    for (const TarvikCapability capability : tarvik::allCases<TarvikCapability>())
        if (!isUnownable(capability))
            capabilities.push_back(capability);
    return capabilities;
}

View TarvikAgentPermissionsSheet::body(ViewContext& context) const
{
    // The starting value is the grant passed in, or the standard one for the role. It seeds the
    // state kept under "grant"; later passes read back what the person has chosen so far.
    const Binding<TarvikAgentGrant> edited = context.state<TarvikAgentGrant>(
        "grant", grant.value_or(TarvikAgentGrant::standard(config.identity.role)));
    const auto& identity = config.identity;

    std::vector<View> header;
    // The character neither bobs nor works here, and it is hidden from assistive technologies
    // because the name and role stand beside it as text.
    if (look)
        header.push_back(TarvikAgentPlanet{.look = *look, .size = 44, .working = false, .bobbing = false}.decorative());
    header.push_back(VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {Text(identity.name).font(Typography::rowTitle()).foregroundColor(themed(context, Colors::textPrimary())),
         Text(TarvikAgentSheetParts::byline(identity.name,
                                            TarvikL10n::s("agent.role." + std::string(tarvik::rawName(identity.role)))))
             .font(Typography::rowSubtitle())
             .foregroundColor(themed(context, Colors::textSecondary()))}));
    // Takes up the remaining width, which keeps the character and the name at the leading edge.
    header.push_back(Spacer());

    std::vector<View> parts{HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(header))};
    std::vector<View> rows;
    // Every row gets the same binding, so all of them edit one grant.
    for (const TarvikCapability capability : grantable())
        rows.push_back(permissionRow(context, capability, edited));
    parts.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows)));
    parts.push_back(neverSection(context));
    // An agent whose brief asked for nothing gets no such section. Passing the working copy rather
    // than the original grant lets the unmet count fall as soon as a denied capability is allowed.
    if (!config.requestedCapabilities.empty())
        parts.push_back(requestedSection(context, config.requestedCapabilities, edited.get()));
    // The binding is read when the button is pressed, so the caller gets the latest choices. The
    // handler is copied into the closure, which therefore does not need this sheet value to
    // outlive the call.
    parts.push_back(TarvikAgentSheetParts::primaryButton(context, TarvikL10n::s("permissions.done"),
                                                         [edited, done = onDone] { done(edited.get()); }));

    // The leading close button goes straight to onCancel without the edited grant, so leaving that
    // way hands no change to the caller.
    return View(TarvikSheet{
        .title = TarvikL10n::s("permissions.title"),
        .leading = TarvikSheetLeading::close,
        .onLeading = onCancel,
        .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, std::move(parts))
                       .padding(EdgeInsets{.leading = 16, .bottom = 32, .trailing = 16}),
    });
}
