/*
 * Builds the world screen's view tree on each call of `body`: a top bar, a header, a row of pane
 * chips and the scrolling pane the chosen chip stands for, all wrapped in one text-field alert.
 * `body` first gathers the bindings into a `State`, fetches the kept `Derived`, and passes both
 * down to the parts that need them. A chip writes the `pane` binding, which `paneView` reads to
 * choose the pane. Setting `advancing` to a universe presents the alert, and the three static work
 * functions decide what becomes of the typed intent and when `advancing` is emptied again.
 */
#include "TarvikUI/WorldScreen/WorldScreen.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/WorldScreen/LivingPane.hpp"
#include "TarvikUI/WorldScreen/SimulatePane.hpp"
#include "TarvikUI/WorldScreen/UniversePane.hpp"
#include "TarvikUI/WorldScreen/WorldDerived.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Moves the brain and the snapshots into new shared pointers and delegates to the constructor
// below. Each call therefore yields pointers that differ from those of an earlier screen, so a
// cache keyed by pointer, such as `Derived::time`, has to compare contents after such a rebuild.
TarvikWorldScreen::TarvikWorldScreen(TarvikBrain brain, Pane opening, std::vector<TarvikSnapshot> snapshots,
                                     std::vector<TarvikUniverse> universes,
                                     std::optional<TarvikPredictionCheck> lastCheck,
                                     std::function<void(const TarvikSnapshot&)> onRestore,
                                     std::function<void(const std::string&, const std::string&)> onAdvance,
                                     std::function<void()> onBack)
    : TarvikWorldScreen(std::make_shared<const TarvikBrain>(std::move(brain)), opening,
                        std::make_shared<const std::vector<TarvikSnapshot>>(std::move(snapshots)), std::move(universes),
                        std::move(lastCheck), std::move(onRestore), std::move(onAdvance), std::move(onBack))
{}

// The parameters share the members' names; inside the parentheses the name means the parameter, so
// each one is moved into its member. The body must not read the parameters after that, since the
// moved ones no longer hold their values.
TarvikWorldScreen::TarvikWorldScreen(SharedBrain brain, Pane opening, SharedSnapshots snapshots,
                                     std::vector<TarvikUniverse> universes,
                                     std::optional<TarvikPredictionCheck> lastCheck,
                                     std::function<void(const TarvikSnapshot&)> onRestore,
                                     std::function<void(const std::string&, const std::string&)> onAdvance,
                                     std::function<void()> onBack)
    : brain(std::move(brain)),
      opening(opening),
      snapshots(std::move(snapshots)),
      universes(std::move(universes)),
      lastCheck(std::move(lastCheck)),
      onRestore(std::move(onRestore)),
      onAdvance(std::move(onAdvance)),
      onBack(std::move(onBack))
{}

const std::vector<TarvikWorldScreen::Pane>& TarvikWorldScreen::allCases()
{
    // Built once, on the first call, and shared by reference afterwards. The order is that of the
    // enum's name table, and `switcher` lays out its chips in this order, so reordering the table
    // reorders the chips.
    static const std::vector<Pane> cases = [] {
        std::vector<Pane> all;
        for (const auto& entry : tarvik::EnumNames<Pane>::table)
            all.push_back(entry.first);
        return all;
    }();
    return cases;
}

std::string TarvikWorldScreen::id(Pane pane)
{
    // The raw name serves as the chip's view id and as the tail of the title's translation key, so
    // renaming a pane also needs a matching `world.pane.` entry in the string tables.
    return std::string(tarvik::rawName(pane));
}

std::string TarvikWorldScreen::title(Pane pane)
{
    return TarvikL10n::s("world.pane." + id(pane));
}

std::optional<TarvikWorldScreen::Pane> TarvikWorldScreen::pane(std::string_view rawValue)
{
    return tarvik::enumFromRawName<Pane>(rawValue);
}

View TarvikWorldScreen::body(ViewContext& context) const
{
    // The second argument is the value a state starts with: `opening` picks the first pane, and
    // later choices live in the binding. The names are the keys of the storage, so they must stay
    // distinct within this screen.
    const State state{
        context.state<Pane>("pane", opening),
        context.state<std::optional<std::string>>("selectedGroup", std::nullopt),
        context.state<std::optional<std::string>>("selectedPart", std::nullopt),
        context.state<std::optional<std::string>>("failurePoint", std::nullopt),
        context.state<int>("users", 10000),
        context.state<std::optional<TarvikUniverse>>("advancing", std::nullopt),
        context.state<std::string>("intent", ""),
    };
    // `body` is const and the screen is a value that can be built again, so what the panes derive
    // cannot live in its members. The shared pointer sits in view state instead, and the map and
    // time panes fill the object it points to.
    const std::shared_ptr<Derived> derived =
        context.lazyState<std::shared_ptr<Derived>>("derived", [] { return std::make_shared<Derived>(); }).get();
    const Color canvas = themed(context, Colors::canvas());
    // The bar, header and chips stay outside the vertical scroll view, so they remain in place
    // while the pane's content moves beneath them.
    View screen = VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                         {View(TarvikTopBar{.pill = TarvikBarPill::none(),
                                            .rightGlyph = std::nullopt,
                                            .overContent = false,
                                            .leadingGlyph = TarvikIconGlyph::system("xmark"),
                                            .onMenu = onBack}),
                          header(context), switcher(context, state),
                          ScrollView(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16},
                                            {paneView(context, state, *derived)})
                                         .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 92, .trailing = 20})
                                         .frame({.maxWidth = infinity, .alignment = Alignment::topLeading}))})
                      .background(canvas);
    // The alert is attached to the whole screen rather than to the universes pane, so its
    // presentation depends on `advancing` alone and not on which pane is shown.
    return workAlert(std::move(screen), state);
}

View TarvikWorldScreen::header(const ViewContext& context) const
{
    // A brain without a name falls back to the screen's general title, so the title line is not
    // left blank.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                  {Text(tarvik::text::uppercased(TarvikL10n::s("world.eyebrow")))
                       .font(Typography::caption())
                       .tracking(2)
                       .foregroundColor(themed(context, Colors::textTertiary())),
                   Text(brain->name.empty() ? TarvikL10n::s("world.title") : brain->name)
                       .font(Typography::title())
                       .foregroundColor(themed(context, Colors::textPrimary()))})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 12, .trailing = 20});
}

View TarvikWorldScreen::switcher(const ViewContext& context, const State& state) const
{
    std::vector<View> chips;
    // Read once before the loop, so every chip is compared with the same pane.
    const Pane shown = state.pane.get();
    for (const Pane pane : allCases()) {
        const bool selected = pane == shown;
        // The selected chip is a plain inverse fill; the others take the sheet colour and a thin
        // border. The text colour below follows the same flag and must change together with the
        // fill to stay readable.
        const View capsule = selected ? Capsule().fill(themed(context, Colors::inverse()))
                                      : Capsule()
                                            .fill(themed(context, Colors::sheet()))
                                            .overlay(Capsule().stroke(themed(context, Colors::border()), 0.5));
        View label = Text(title(pane))
                         .font(Typography::rowSubtitle())
                         .foregroundColor(themed(context, selected ? Colors::textInverse() : Colors::textPrimary()))
                         .padding(Edge::horizontal, 12)
                         .frame({.height = 34})
                         .background(capsule);
        // The action runs after this method has returned, so it captures its own copy of the
        // binding and the pane, not a reference to `state` or the loop variable.
        chips.push_back(Button([binding = state.pane, pane] { binding.set(pane); }, std::move(label))
                            .buttonStyle(PlainButtonStyle{})
                            .id(id(pane)));
    }
    return ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                      HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(chips))
                          .padding(EdgeInsets{.top = 0, .leading = 20, .bottom = 16, .trailing = 20}))
        // A scroll view takes all the height offered; the row is as high as a chip and its margin.
        .frame({.height = 34 + 16});
}

View TarvikWorldScreen::paneView(ViewContext& context, const State& state, Derived& derived) const
{
    // There is no default case, so a compiler that checks enum switches can report a newly added
    // pane. The return after the switch covers a value outside the enumerators by showing the map.
    switch (state.pane.get()) {
    case Pane::map: return mapPane(context, state, derived);
    case Pane::simulate: return View(TarvikWorldSimulatePane{*brain, lastCheck, state.failurePoint, state.users});
    case Pane::universes: return View(TarvikWorldUniversePane{universes, state.advancing});
    case Pane::living: return View(TarvikWorldLivingPane{*brain, state.selectedPart});
    case Pane::time: return timePane(context, derived);
    }
    return mapPane(context, state, derived);
}

void TarvikWorldScreen::confirmWork(const State& state, const std::optional<TarvikUniverse>& advancing,
                                    const std::function<void(const std::string&, const std::string&)>& onAdvance)
{
    // Trimming comes before the test, so an intent of blanks or line breaks counts as empty:
    // nothing is started, but the alert's state is still cleared below.
    const std::string intent = tarvik::text::trimmingWhitespaceAndNewlines(state.intent.get());
    // The universe comes from the parameter, not from `state.advancing`, because closing the alert
    // has already emptied that binding when the button's action runs.
    if (advancing && !intent.empty())
        onAdvance(advancing->id, intent);
    state.intent.set("");
    state.advancing.set(std::nullopt);
}

void TarvikWorldScreen::cancelWork(const State& state)
{
    // Emptying the intent here keeps an abandoned text from appearing when the alert is next
    // opened, perhaps for another universe.
    state.intent.set("");
    state.advancing.set(std::nullopt);
}

void TarvikWorldScreen::dismissWork(const State& state)
{
    // The intent must survive this step: it also runs when a button closes the alert, and
    // `confirmWork` reads the text only afterwards.
    state.advancing.set(std::nullopt);
}

View TarvikWorldScreen::workAlert(View content, const State& state) const
{
    // A copy taken while the screen is built; the confirm action captures it, so it outlasts the
    // binding being emptied.
    const std::optional<TarvikUniverse> held = state.advancing.get();
    // The view layer closes the alert through this binding before it runs a button's action, so
    // the confirm button keeps the universe it was shown for.
    const Binding<bool> presented([advancing = state.advancing] { return advancing.get().has_value(); },
                                  [state](bool shown) {
                                      // A write of true is ignored, since the flag alone could not
                                      // say which universe to present; presenting needs
                                      // `advancing` to be set.
                                      if (!shown)
                                          dismissWork(state);
                                  });
    // The texts are built even while no universe is held. The name and the hypothesis are then
    // passed as empty strings, which avoids reading an empty optional.
    return content.alert(
        TarvikL10n::s("world.universes.work.title", {held ? held->name : std::string()}), presented,
        AlertTextField{TarvikL10n::s("world.universes.work.placeholder"), state.intent},
        {AlertButton{TarvikL10n::s("world.universes.work.confirm"), ButtonRole::none,
                     [state, held, advance = onAdvance] { confirmWork(state, held, advance); }},
         AlertButton{TarvikL10n::s("common.cancel"), ButtonRole::cancel, [state] { cancelWork(state); }}},
        TarvikL10n::s("world.universes.work.detail", {held ? held->hypothesis : std::string()}));
}
