/*
 * Draws the hub of a project's test builds and store releases from records and callbacks its owner
 * supplies. The screen shows a card for each build, or a notice when there are none, followed by
 * the store section. Two flags in the view's state open the preflight and publish sheets; the
 * buttons either raise a flag or call one of the owner's callbacks, and none of them changes the
 * records. Confirming in a sheet lowers its flag first and then calls the owner. The first build
 * in the list supplies the tester count for the preflight sheet, so the order of the list matters.
 */
#include "TarvikUI/Publishing/BetaHub.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/Publishing/BetaSheets.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

namespace betaHubViews {

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

Color themed(ViewContext& context, const tarvik::NamedColor& color)
{
    return tarvik::themed(context, color);
}

// Takes a text key, not finished text; the lookup happens here.
View sectionLabel(ViewContext& context, const std::string& key)
{
    return Text(TarvikL10n::s(key))
        .font(Typography::sectionLabel())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .padding(EdgeInsets{.top = 4});
}

// Also takes a text key. Callers pass `selected` as true to set off the main action, as with new
// build, rebuild and share, and false for copying the link.
View chip(const std::string& key, bool selected, std::function<void()> action)
{
    return View(
        TarvikChip{TarvikL10n::s(key), std::nullopt, selected, false, TarvikFeedback::press, std::move(action)});
}

// Prepares the same facts in two layouts, and the available width picks one. A change to what the
// header says has to be made in both.
View cardHeader(ViewContext& context, const TarvikBetaBuild& build)
{
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    const std::string word = localizedWord(build.state);
    // Adding the two texts joins them into one, so the version, the middle dot and the state word
    // read as a single line while keeping their own fonts and colours.
    const View oneLine = HStack(
        {.alignment = VerticalAlignment::center},
        {Text(build.version).font(Typography::rowTitle()).foregroundColor(primary) +
             Text(" \u00b7 " + word).font(Typography::rowQualifier()).foregroundColor(secondary),
         Spacer(), Text(build.time).font(Typography::caption()).foregroundColor(secondary)});
    // A line of its own leaves room for the longer time. The live sample shows "2 hours ago" here
    // and "2h" on one line; the replaced sample has no long form, so it shows "Yesterday" in both.
    const View stacked = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {Text(build.version).font(Typography::rowTitle()).foregroundColor(primary),
         Text(word).font(Typography::rowQualifier()).foregroundColor(secondary),
         Text(build.timeLong.value_or(build.time)).font(Typography::caption()).foregroundColor(secondary)});
    // The order is the preference: the single line is used if it fits, otherwise the stacked form.
    // The flags limit the test to width, so height plays no part.
    return ViewThatFits({oneLine, stacked}, true, false);
}

// Has two layouts. At ordinary sizes the row is a circle with an initial, the name and the state
// on one line; at accessibility text sizes the circle is dropped and the state moves under the
// name, which leaves the text more width.
View testerRow(ViewContext& context, const TarvikTester& tester, bool showsHairline)
{
    const bool large = isAccessibilitySize(context.env<DynamicTypeSizeKey>());
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    const Text name = Text(tester.name).font(Typography::rowTitle()).foregroundColor(primary);
    const Text word = Text(localizedWord(tester.state)).font(Typography::rowQualifier()).foregroundColor(secondary);
    std::vector<View> items;
    if (!large) {
        // Takes the first grapheme and not the first byte, so an accented letter or an emoji stays
        // whole. "Maya" gives "M"; an empty name gives an empty circle, and the test keeps
        // `front()` from being called on an empty list.
        const auto graphemes = tarvik::text::graphemes(tester.name);
        const std::string initial = graphemes.empty() ? std::string() : std::string(graphemes.front());
        // An invited tester gets an outlined circle with a letter in the primary colour. The other
        // states get a filled circle, so the letter needs the inverse colour to stand out.
        const bool invited = tester.state == TarvikTesterState::invited;
        const View letter = Text(initial)
                                .font(Typography::caption())
                                .fontWeight(Font::Weight::semibold)
                                .foregroundColor(invited ? primary : themed(context, Colors::textInverse()));
        // Hidden from accessibility because the initial merely repeats the name beside it.
        items.push_back(letter.frame({.width = 28, .height = 28})
                            .background(invited ? View(Circle().stroke(themed(context, Colors::border()), 1))
                                                : View(Circle().fill(themed(context, Colors::inverse()))))
                            .accessibilityHidden());
        items.insert(items.end(), {name, Spacer(), word});
    } else {
        items.insert(items.end(),
                     {VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, {name, word}), Spacer()});
    }
    View row = HStack({.alignment = VerticalAlignment::center, .spacing = 12}, std::move(items))
                   .padding(EdgeInsets{.top = 8, .bottom = 8});
    // The line starts where the name does: 28 for the circle plus 12 of spacing makes 40. Large
    // text has no circle, so the inset is 0. Change the circle or the spacing and this number must
    // follow.
    if (showsHairline)
        row = row.overlay(Rectangle()
                              .fill(themed(context, Colors::separator()))
                              .frame({.height = 1})
                              .padding(EdgeInsets{.leading = large ? 0.0 : 40.0}),
                          Alignment::bottom);
    // Uses the tester's id, so two testers with the same name remain separate rows.
    return row.id(tester.id.string());
}

// The border and the clip use the same radius, 18. If they differed, the clip would cut into the
// line at the corners or let content show outside it.
View card(ViewContext& context, View content)
{
    return content.padding(16)
        .overlay(RoundedRectangle(18).stroke(themed(context, Colors::border()), 1))
        .clipShape(RoundedRectangle(18));
}

// The state decides how much a card offers: a live build lists its testers and actions, a replaced
// one shrinks to a summary, and an expired one explains itself and offers a rebuild. `hub` and
// `build` are references, so the button actions copy what they need from them.
View buildCard(ViewContext& context, const TarvikBetaHub& hub, const TarvikBetaBuild& build)
{
    const Color secondary = themed(context, Colors::textSecondary());
    switch (build.state) {
    case TarvikBetaBuildState::live: {
        std::vector<View> children{cardHeader(context, build).padding(EdgeInsets{.bottom = 12})};
        // The last tester gets no hairline: with 3 testers, indexes 0 and 1 pass true and index 2
        // passes false.
        for (std::size_t index = 0; index < build.testers.size(); ++index)
            children.push_back(testerRow(context, build.testers[index], index + 1 < build.testers.size()));
        // The row is left out when there are no notes. The count is stored in 64 bits and narrowed
        // to int for the text argument.
        if (build.notes >= 1)
            children.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                                      {SystemImage("bubble.left").font(Font::system(15)).foregroundColor(secondary),
                                       Text(TarvikL10n::s("beta.build.notes", {static_cast<int>(build.notes)}))
                                           .font(Typography::rowQualifier())
                                           .foregroundColor(secondary),
                                       Spacer(),
                                       SystemImage("chevron.right")
                                           .font(Font::system(12, Font::Weight::semibold))
                                           .foregroundColor(themed(context, Colors::textTertiary()))
                                           .accessibilityHidden()})
                                   .padding(EdgeInsets{.top = 8, .bottom = 8}));
        // Copies the callbacks out of the hub, since a button may be pressed after this call has
        // returned and the reference is no longer valid. The build is captured by value for the
        // same reason and handed back to the owner.
        const auto copy = hub.onCopyLink;
        const auto next = hub.onNewBuild;
        children.push_back(HStack({.alignment = VerticalAlignment::center},
                                  {chip("beta.action.copylink", false, [copy, build] { copy(build); }), Spacer(),
                                   chip("beta.action.newbuild", true, [next, build] { next(build); })})
                               .padding(EdgeInsets{.top = 12}));
        return card(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(children)));
    }
    // Testers and notes appear as numbers, in that order, which the localized string has to match.
    // The sample "1.0 (3)" passes 3 and 1. There are no buttons on this card.
    case TarvikBetaBuildState::replaced:
        return card(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                                    {cardHeader(context, build),
                                     Text(TarvikL10n::s("beta.build.summary", {static_cast<int>(build.testers.size()),
                                                                               static_cast<int>(build.notes)}))
                                         .font(Typography::rowQualifier())
                                         .foregroundColor(secondary)})
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    // The rebuild callback receives the expired build itself, so the owner can tell which one was
    // meant.
    case TarvikBetaBuildState::expired: {
        const auto rebuild = hub.onRebuild;
        return card(context, VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                                    {cardHeader(context, build),
                                     Text(TarvikL10n::s("beta.build.expired.body"))
                                         .font(Typography::body())
                                         .foregroundColor(secondary)
                                         .fixedSize(false, true),
                                     chip("beta.action.rebuild", true, [rebuild, build] { rebuild(build); })})
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading}));
    }
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum; it also
    // gives the function a result on every path.
    return EmptyView();
}

// Lists the releases and ends with the publish button, which is there even when nothing has been
// published. The flag comes in as a binding because the sheet it opens is attached in `body`.
View appStoreSection(ViewContext& context, const TarvikBetaHub& hub, Binding<bool> publishPresented)
{
    std::vector<View> children{sectionLabel(context, "beta.section.appstore")};
    for (const auto& app : hub.published)
        children.push_back(
            HStack(
                {.alignment = VerticalAlignment::center, .spacing = 12},
                {tarvikProjectIconOf(app.name),
                 Text(app.version).font(Typography::rowTitle()).foregroundColor(themed(context, Colors::textPrimary())),
                 Text(localizedWord(app.state))
                     .font(Typography::rowQualifier())
                     .foregroundColor(themed(context, Colors::textSecondary())),
                 Spacer(),
                 Text(app.time).font(Typography::caption()).foregroundColor(themed(context, Colors::textSecondary()))})
                .id(app.id.string()));
    // Opens the sheet and nothing more; `onPublish` is called once the person confirms there.
    children.push_back(Button([publishPresented] { publishPresented.set(true); },
                              Text(TarvikL10n::s("beta.publish.title"))
                                  .font(Typography::rowTitle())
                                  .foregroundColor(themed(context, Colors::textInverse()))
                                  .frame({.maxWidth = infinity})
                                  .frame({.height = 52})
                                  .background(Capsule().fill(themed(context, Colors::inverse()))))
                           .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press})
                           .accessibilityHint(TarvikL10n::s("beta.publish.body")));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(children));
}

} // namespace betaHubViews

tarvik::views::View TarvikBetaHub::body(tarvik::views::ViewContext& context) const
{
    using namespace betaHubViews;
    // `preflightInitiallyOpen` is just the starting value of the flag; from then on the buttons,
    // the scrim and the sheet change the state.
    const auto preflightPresented = context.state<bool>("preflightPresented", preflightInitiallyOpen);
    const auto publishPresented = context.state<bool>("publishPresented", false);
    std::vector<View> children{Text(TarvikL10n::s("beta.title"))
                                   .font(Typography::title())
                                   .tracking(-0.4)
                                   .foregroundColor(themed(context, Colors::textPrimary())),
                               sectionLabel(context, "beta.section.testflight")};
    // The chip here opens the same sheet as the plus in the top bar, which is absent while there
    // are no builds.
    if (builds.empty()) {
        children.push_back(
            VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                   {Text(TarvikL10n::s("beta.empty.title")).font(Typography::rowTitle()),
                    Text(TarvikL10n::s("beta.empty.body"))
                        .font(Typography::body())
                        .foregroundColor(themed(context, Colors::textSecondary()))
                        .fixedSize(false, true),
                    chip("beta.action.share", true, [preflightPresented] { preflightPresented.set(true); })})
                .padding(EdgeInsets{.top = 24}));
    }
    // Does nothing when the notice above was added, so the notice and the cards never appear
    // together. Cards keep the order in which the owner supplied the builds.
    for (const auto& build : builds)
        children.push_back(buildCard(context, *this, build).id(build.id.string()));
    children.push_back(appStoreSection(context, *this, publishPresented).padding(EdgeInsets{.top = 12}));

    // `showsBack` changes the icon alone: `onMenu` is called in both cases, so the owner must make
    // it go back when it asks for the back arrow.
    const TarvikTopBar bar{TarvikBarPill::none(),
                           builds.empty() ? std::nullopt : std::optional<std::string>("plus"),
                           false,
                           showsBack ? TarvikIconGlyph::system("chevron.left") : TarvikIconGlyph::menu(),
                           onMenu,
                           [] {},
                           [preflightPresented] { preflightPresented.set(true); }};
    const View screen =
        VStack({.spacing = 0},
               {View(bar),
                ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(children))
                               .padding(EdgeInsets{.top = 8, .leading = 20, .bottom = 24, .trailing = 20}))})
            .background(View(themed(context, Colors::canvas())).ignoresSafeArea());
    // The test comes first because `front()` on an empty vector is undefined. Only the first build
    // counts: with the two samples the result is 3, not 6.
    const int testerCount = builds.empty() ? 0 : static_cast<int>(builds.front().testers.size());
    // Copied into locals because naming a member inside a `[=]` lambda would capture `this` and
    // not the value. The names and versions below are captured by initializers for the same
    // reason, so the sheets do not depend on this hub object staying alive.
    const auto share = onShare;
    const auto publish = onPublish;
    // The scrim follows the preflight flag, and its callback lowers that same flag, so the scrim
    // and the sheet go away together. The publish flag does not affect it.
    return tarvikScrim(screen, preflightPresented.get(), std::nullopt,
                       [preflightPresented] { preflightPresented.set(false); })
        .sheet(preflightPresented,
               [=, name = projectName, version = nextVersion] {
                   return View(TarvikPreflightSheet{name, version, testerCount,
                                                    [preflightPresented, share](const std::string& notes) {
                                                        // Lowers the flag before calling the owner, so the
                                                        // sheet is already on its way out whatever `share`
                                                        // goes on to do. The notes pass through unchanged.
                                                        preflightPresented.set(false);
                                                        share(notes);
                                                    },
                                                    [preflightPresented] { preflightPresented.set(false); }})
                       .presentationDetents({PresentationDetent::height(430)})
                       .presentationCornerRadius(TarvikTokens::Radii::sheet)
                       .presentationDragIndicator(Visibility::hidden);
               })
        .sheet(publishPresented, [=, name = projectName, version = nextVersion] {
            return View(TarvikPublishSheet{name, version,
                                           [publishPresented, publish] {
                                               // The same order as for sharing. `publish` takes no
                                               // arguments, so the owner has to know for itself
                                               // which project and version are meant.
                                               publishPresented.set(false);
                                               publish();
                                           },
                                           [publishPresented] { publishPresented.set(false); }})
                .presentationDetents({PresentationDetent::height(360)})
                .presentationCornerRadius(TarvikTokens::Radii::sheet)
                .presentationDragIndicator(Visibility::hidden);
        });
}
