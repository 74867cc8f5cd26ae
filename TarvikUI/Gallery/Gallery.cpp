/*
 * Builds one scrolling page of sample components, or hands the whole window to a chrome demo when
 * the launch arguments ask for it. The body chooses between the two at each evaluation; on the
 * normal path it asks for the section list, wraps each section as a view and stacks them in a
 * padded column inside a scroll view. The helpers that make the samples take no view context, so
 * whatever needs a theme colour is a type with its own body, resolved when the page is evaluated.
 * The seed lists and the long text are fixed, which keeps the page the same from run to run.
 */
#include "TarvikUI/Gallery/Gallery.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"
#include "TarvikUI/DesignSystem/Row.hpp"
#include "TarvikUI/DesignSystem/StatusGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Gallery/ComposerDemo.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikUI/Gallery/SheetsDemo.hpp"
#include "TarvikViews/Grids.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Six columns `column` wide where the page has the room; on a phone-wide window, whose padded page
// is narrower than six of the larger columns, the columns give way down to the icon's own side
// rather than push the page past the window's edge.
View iconGrid(const std::vector<int>& seeds, double column, double spacing, double side)
{
    // Cells are identified by position, not by seed, because seeds may repeat: the variation list
    // holds 52 twice (7 * 7 + 3 and 4 + 48) and 59 twice (7 * 8 + 3 and 11 + 48). The size is read
    // before the push, so the first cell is "0".
    std::vector<View> cells;
    for (const int seed : seeds)
        cells.push_back(View(ProjectIcon{.seed = seed, .size = side}).id(std::to_string(cells.size())));
    // Each column flexes between the icon's side and `column`. With 52, 12 and 44 the six columns
    // and five gaps take 6 * 52 + 5 * 12 = 372 at their widest and 6 * 44 + 60 = 324 at their
    // narrowest, before the page's own padding of 16 a side.
    return LazyVGrid(
        std::vector<GridItem>(6, GridItem{.size = GridItem::Size::flexible(side, column), .spacing = spacing}),
        {.spacing = spacing}, std::move(cells));
}

View statusChips()
{
    std::vector<View> chips;
    // The list order is the order on the page. The labels are plain literals, so they appear as
    // written here and do not pass through the string table.
    for (const auto& [state, label] :
         std::initializer_list<std::pair<TarvikStatusState, const char*>>{{TarvikStatusState::success, "Ready"},
                                                                          {TarvikStatusState::inProgress, "Building"},
                                                                          {TarvikStatusState::warning, "2 to fix"},
                                                                          {TarvikStatusState::error, "Build failed"},
                                                                          {TarvikStatusState::disabled, "Submit"}})
        chips.push_back(View(TarvikStatusChip{state, label}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(chips));
}

View rows()
{
    // Takes its strings by value and moves them into the row, so callers can pass literals. The
    // two flags at the end are the hairline and the disabled state, in that order; swapping them
    // still compiles.
    const auto row = [](std::string title, std::optional<std::string> subtitle, TarvikRowTrailing trailing,
                        bool hairline, bool disabled) {
        return View(TarvikRow{.title = std::move(title),
                              .subtitle = std::move(subtitle),
                              .trailing = std::move(trailing),
                              .showsHairline = hairline,
                              .isDisabled = disabled,
                              .edgePadding = 16});
    };
    // The stack has no spacing, so the hairlines are what separates the rows. The last row goes
    // without one because nothing follows it, and it is also the disabled sample.
    return VStack({.spacing = 0},
                  {row("Project", std::nullopt, TarvikRowTrailing::valueChevron("Tarvik"), true, false),
                   row("MCP servers", std::nullopt, TarvikRowTrailing::valueChevron("3"), true, false),
                   row("Plugins", "Connect apps and databases", TarvikRowTrailing::chevron(), true, false),
                   row("Web search", std::nullopt, TarvikRowTrailing::valueChevron("Auto"), true, false),
                   row("Import from Figma", std::nullopt, TarvikRowTrailing::valueOnly("Not connected"), false, true)});
}

View chips()
{
    // One chip for each look: selected with an icon, plain, and disabled. None is given an action
    // here.
    return HStack({.spacing = 8},
                  {View(TarvikChip{.title = "New project",
                                   .icon = SystemImage("plus"),
                                   .isSelected = true,
                                   .feedback = TarvikFeedback::press}),
                   View(TarvikChip{.title = "Slides", .feedback = TarvikFeedback::press}),
                   View(TarvikChip{.title = "Local", .isDisabled = true, .feedback = TarvikFeedback::press})});
}

View circleButtons()
{
    // Named by their glyphs, so that each can be told apart by assistive technologies.
    const auto button = [](TarvikIconGlyph glyph, TarvikIconButtonStyle style, bool enabled, const char* name) {
        // The same flag goes both to the button's own `isEnabled` and to the `disabled` modifier
        // around it. Keep the two in step, or the button would look one way and respond another.
        return View(TarvikIconButton{.glyph = std::move(glyph), .style = style, .isEnabled = enabled})
            .accessibilityLabel(name)
            .disabled(!enabled);
    };
    return HStack({.spacing = 16},
                  {button(TarvikIconGlyph::system("xmark"), TarvikIconButtonStyle::fill, true, "xmark"),
                   button(TarvikIconGlyph::system("arrow.up"), TarvikIconButtonStyle::inverse, true, "arrow.up"),
                   button(TarvikIconGlyph::stop(), TarvikIconButtonStyle::inverse, true, "stop"),
                   button(TarvikIconGlyph::system("paperplane"), TarvikIconButtonStyle::fill, false, "paperplane")});
}

View glassOverContent()
{
    // The label is looked up in the string table first and padded before the glass is applied, so
    // the capsule encloses the padding of 8 above and below and 16 at the sides.
    const auto capsule = [](const char* label, TarvikGlassStyle style) {
        return tarvikGlass(Text(TarvikL10n::s(label)).font(Typography::chip()).padding(EdgeInsets{8, 16, 8, 16}), style,
                           Capsule());
    };
    const View gradient(
        LinearGradient{{{{Color::hex(0xAF52DE), 0}, {Color::hex(0xFF2D55), 0.5}, {Color::hex(0xFF9500), 1}}},
                       UnitPoint::topLeading(),
                       UnitPoint::bottomTrailing()});
    // The gradient comes first and so lies beneath the glass, giving it colours to show through.
    // The frame is set before the clip, so the rounded corners are cut from the full 120-high
    // panel and not from the labels.
    return ZStack({gradient,
                   TarvikGlassGroup(8, HStack({.spacing = 16}, {capsule("clear", TarvikGlassStyle::clearStatic),
                                                                capsule("regular", TarvikGlassStyle::regular)}))})
        .frame({.height = 120, .maxWidth = infinity})
        .clipShape(RoundedRectangle(18));
}

// Three lines in three type styles.
struct TypeSample {
    // This sample is a type rather than a function like its neighbours because the secondary
    // colour has to be resolved from a context, which `sections` does not have.
    View body(ViewContext& context) const
    {
        const Color secondary = tarvik::themed(context, Colors::textSecondary());
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4},
                      {Text(TarvikL10n::s("Workspaces")).font(Typography::title()).tracking(-0.4),
                       Text(TarvikL10n::s("Active")).font(Typography::sectionLabel()).foregroundColor(secondary),
                       Text(TarvikL10n::s("2m ago · 24.1 MB · 12 of 100"))
                           .font(Typography::caption())
                           .foregroundColor(secondary)});
    }
    // With no members to compare, two samples are equal in every case.
    friend bool operator==(const TypeSample&, const TypeSample&) = default;
};

} // namespace

// The caption colour is resolved here, at evaluation, so a section can be built without knowing
// the theme. The content is placed below the title unchanged.
View TarvikGalleryView::Section::body(ViewContext& context) const
{
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text(title).font(Typography::caption()).foregroundColor(tarvik::themed(context, Colors::textTertiary())),
         content});
}

// Seeds 0 to 11, which fill two rows of the six-column grid.
std::vector<int> TarvikGalleryView::projectIconSeeds()
{
    std::vector<int> seeds;
    for (int i = 0; i < 12; ++i)
        seeds.push_back(i);
    return seeds;
}

std::vector<int> TarvikGalleryView::iconVariationSeeds()
{
    // Each first seed varies pattern, quarter turn and ground together; each second repeats the
    // twelve patterns unrotated on the dark ground.
    std::vector<int> seeds;
    // The pairs run 3, 48, then 10, 49, up to 80, 59: 24 seeds, or four rows of six. As six is
    // even, the two kinds keep to alternate columns, which makes them easy to compare; an odd
    // column count would break that.
    for (int i = 0; i < 12; ++i) {
        seeds.push_back(7 * i + 3);
        seeds.push_back(i + 48);
    }
    return seeds;
}

const std::string& TarvikGalleryView::longText()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The pieces join with nothing between them, so each needs its own space at the
    // break.
    static const std::string text =
        "Rebuild the streak screen so the week starts on Monday, keep the ring at the top but move the count under "
        "it, and add a Lock Screen widget that shows today only. The reminder should fire at the time the habit was "
        "last completed rather than a fixed hour, and if it is missed twice in a row the app stops nagging.";
    return text;
}

std::vector<TarvikGalleryView::Section> TarvikGalleryView::sections()
{
    // A fresh list on each call, in page order. The titles are literals shown as they stand. In
    // the two icon grids the last number is the icon's side, the one before it the gap, and the
    // one before that the widest column.
    return {
        {"Sheets — Context and Model over a dialog", View(SheetsDemoView{})},
        {"Composer — interactive (tap, type, send)", View(ComposerDemoView{})},
        {"Composer — six states",
         View(ComposerStateMatrix{"Add a weekly streak view and a Lock Screen widget", longText()})},
        {"Project icons — 12 patterns, 36pt", iconGrid(projectIconSeeds(), 44, 10, 36)},
        {"Icon variations — rotation and polarity", iconGrid(iconVariationSeeds(), 52, 12, 44)},
        {"Status", statusChips()},
        {"Rows", rows()},
        {"Chips", chips()},
        {"Circle buttons", circleButtons()},
        {"Glass over content", glassOverContent()},
        {"Type", View(TypeSample{})},
    };
}

View TarvikGalleryView::galleryBody()
{
    std::vector<View> shown;
    // The temporary list lives until the loop ends, so each section can be moved out of it instead
    // of copied.
    for (Section& section : sections())
        shown.push_back(View(std::move(section)));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 24}, std::move(shown)).padding(16);
}

namespace {

View missingChromePlate(const ViewContext& context)
{
    // The two spacers share the free height and so centre the line. The frame grows to the whole
    // window before the background is added; the other way round, the canvas colour would cover
    // only the text's own area.
    return VStack({Spacer(),
                   Text("ChromeDemoView — subsystem 49 — not built yet")
                       .font(Typography::caption())
                       .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                   Spacer()})
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(View(tarvik::themed(context, Colors::canvas())));
}

} // namespace

View TarvikGalleryView::body(ViewContext& context) const
{
    if (tarvikGalleryHas(context.env<TarvikGalleryArgumentsKey>(), "-demoChrome")) {
        // The chrome is an `std::function` that is empty by default, so it is tested before the
        // call: calling an empty one throws. The plate takes its place in that case.
        const auto chrome = context.env<TarvikGalleryChromeKey>();
        return chrome ? chrome() : missingChromePlate(context);
    }
    // Only the background ignores the safe area, so the canvas colour reaches the window's edges
    // while the scrolled content stays inside them.
    return ScrollView({.showsIndicators = true}, galleryBody())
        .background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea());
}

View galleryFullScreenCover(View presenter, Binding<bool>, std::function<View()>)
{
    return presenter;
}
