/*
 * Lays out the start screen and connects its composer to the owner. On each build, body fetches
 * the screen's state by name, draws the greeting between the top bar and the composer, and passes
 * the same bindings to composer. A send from there comes back to send, which calls the owner first
 * and clears the draft afterwards. Taps in the middle area reach the composer through a shared
 * counter.
 */
#include "TarvikUI/PhoneStart/StartScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/PhoneStart/Mark.hpp"
#include "TarvikUI/PhoneStart/StartGreeting.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/GeometryReader.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

TarvikStartScreen::TarvikStartScreen(Arguments arguments)
    : composerBindings(std::move(arguments.composerBindings)),
      hasSentFirstMessage(arguments.hasSentFirstMessage),
      modelName(std::move(arguments.modelName)),
      modelEffort(std::move(arguments.modelEffort)),
      onMenu(std::move(arguments.onMenu)),
      onSettings(std::move(arguments.onSettings)),
      onOpenModels(std::move(arguments.onOpenModels)),
      onSend(std::move(arguments.onSend)),
      headline(std::move(arguments.headline))
{}

std::string TarvikStartScreen::placeholderKey(const std::optional<TarvikTool>& tool)
{
    // The key follows the enum's case name, so renaming a tool's case also changes which
    // placeholder is looked up.
    if (tool)
        return "tool." + std::string(tarvik::rawName(*tool)) + ".placeholder";
    return "composer.input.placeholder";
}

View TarvikStartScreen::body(ViewContext& context) const
{
    // The names identify the stored values, so they must stay the same from one build to the next
    // and differ from each other and from "greeting" below.
    const Local local{
        .text = context.state<std::string>("text"),
        .attachments = context.state<std::vector<TarvikComposerAttachment>>("attachments"),
        .focusNonce = context.state<int>("focusNonce", 0),
        .collapseNonce = context.state<int>("collapseNonce", 0),
    };
    // Picked once, when the screen first takes its place: it stays across midnight too.
    const std::optional<std::string> given = headline;
    // The closure supplies only the first value. A headline that changes later does not replace
    // the stored greeting while this state lives.
    const std::string greeting =
        context
            .lazyState<std::string>(
                "greeting",
                [given] { return given ? *given : TarvikStartGreeting::line(tarvik::SystemClock::shared().now()); })
            .get();

    std::vector<View> hero;
    // At the accessibility text sizes the mark is left out, which leaves its room to the enlarged
    // greeting.
    if (!isAccessibilitySize(context.env<DynamicTypeSizeKey>()))
        hero.push_back(View(TarvikMark{markSize}));
    // The text keeps to the width it is offered but takes the height it needs, so a long greeting
    // wraps, up to four lines, instead of being squeezed into one.
    hero.push_back(Text(greeting)
                       .font(Typography::title())
                       .tracking(-0.4)
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                       .multilineTextAlignment(TextAlignment::center)
                       .lineLimit(4)
                       .fixedSize(false, true)
                       .frame({.maxWidth = infinity}));
    // Assistive technology gets the greeting as a single text in place of the stack, so the mark
    // is not presented as a separate item.
    const View heroView = VStack({.alignment = HorizontalAlignment::center, .spacing = 16}, std::move(hero))
                              .frame({.maxWidth = infinity})
                              .accessibilityRepresentation(Text(greeting))
                              .accessibilityLabel(greeting)
                              .id("hero");

    // Copied out so the tap handler holds the binding itself and needs nothing from this call once
    // body has returned.
    const Binding<int> collapse = local.collapseNonce;
    // There is no on-screen keyboard here to dismiss while scrolling; a tap still takes the focus.
    const View centre = GeometryReader([heroView](const GeometryProxy& proxy) {
                            // The minimum height centres a short greeting and lets a tall one
                            // scroll. In an area 600 high, a hero of 200 sits in a frame of 600;
                            // one of 700 makes the content 700 high and scrolls.
                            return ScrollView(ScrollViewOptions{.showsIndicators = true},
                                              heroView.frame({.maxWidth = infinity, .minHeight = proxy.size.height})
                                                  .padding(EdgeInsets{.leading = 20, .trailing = 20}));
                        }).onTapGesture([collapse] { collapse.set(collapse.get() + 1); });

    // The middle part takes all the space left over, which keeps the bar at the top and the
    // composer at the bottom. The composer is built from the same Local, so the tap above and the
    // composer share one collapse counter.
    return VStack({.spacing = 0},
                  {
                      View(TarvikTopBar{
                          .pill = TarvikBarPill::model(modelName, modelEffort),
                          .rightGlyph = std::string("gearshape"),
                          .overContent = false,
                          .leadingGlyph = TarvikIconGlyph::menu(),
                          .onMenu = onMenu,
                          .onPill = onOpenModels,
                          .onRight = onSettings,
                      }),
                      centre.frame({.maxWidth = infinity, .maxHeight = infinity}),
                      View(composer(local)).padding(Edge::bottom, 12),
                  })
        .background(View(tarvik::themed(context, Colors::canvas())));
}

TarvikComposerView TarvikStartScreen::composer(const Local& local) const
{
    // The send handler may run long after this call, so it captures a copy of the screen,
    // callbacks included, rather than a pointer to this one. The bindings in Local are copied
    // along with it and still reach the stored state.
    const TarvikStartScreen screen = *this;
    TarvikComposerView composer = composerBindings.composer(local.text, local.attachments);
    composer.focusNonce = local.focusNonce;
    composer.collapseNonce = local.collapseNonce;
    // Read at build time, so the placeholder matches the tool chosen when body last ran.
    composer.placeholderKey = placeholderKey(composerBindings.tool.get());
    composer.onSend = [screen, local](const std::string& text, const std::vector<TarvikSkill>& applied) {
        screen.send(local, text, applied);
    };
    return composer;
}

void TarvikStartScreen::send(const Local& local, const std::string& text, const std::vector<TarvikSkill>& applied) const
{
    // Trimming serves the test only. With blank text nothing is cleared, so attachments added
    // without any words stay in the composer.
    if (tarvik::text::trimmedOfWhitespaceAndNewlines(text).empty())
        return;
    onSend(text, applied);
    // Emptied only now, so an owner with its own list still finds the attachments while it sends.
    local.text.set(std::string());
    // The screen offers its own list, and attachmentsInUse decides which binding is emptied.
    // Clearing local.attachments directly would miss a list held by the owner.
    composerBindings.attachmentsInUse(local.attachments).set({});
}
