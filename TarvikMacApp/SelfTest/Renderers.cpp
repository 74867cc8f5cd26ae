/*
 * Draws app screens over sample data, and three fixed pictures, each handed as one view to
 * writePicture, whose 0 or 1 becomes the result. For a screen, shot builds the base model,
 * shotContent picks the view by name and adds further models where the screen needs them, and the
 * view is drawn while those models are still alive. That order matters because views such as the
 * sidebar and the sign-in form take plain pointers to their models. The installer art has a fixed
 * size, while the agent and orb sheets pass no size and are measured first.
 */
#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikMacApp/Account/CodeField.hpp"
#include "TarvikMacApp/Account/OrbSignIn.hpp"
#include "TarvikMacApp/Account/OrbUsage.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikMacApp/Connectors/OrbConnectorsSheet.hpp"
#include "TarvikMacApp/OrbPet/PetAskView.hpp"
#include "TarvikMacApp/OrbSidebar/OrbSidebar.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbModelList.hpp"
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikMacApp/OrbWindow/OrbComputerPanel.hpp"
#include "TarvikMacApp/OrbWindow/OrbLiveTurn.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikMacApp/SelfTest/Chunked.hpp"
#include "TarvikMacApp/SelfTest/DragArrow.hpp"
#include "TarvikMacApp/SelfTest/PngWriter.hpp"
#include "TarvikMacApp/SelfTest/SampleContent.hpp"
#include "TarvikMacApp/SelfTest/SelfTest.hpp"
#include "TarvikMacApp/Teams/OrbPicker.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Views.hpp"

namespace TarvikMacSelfTest {

using namespace tarvik::views;
namespace Dad = ::Dad;

namespace {

// In points. writePicture draws two pixels per point, so a screen shot comes out 2200 by 1400
// pixels.
constexpr Size shotSize{1100, 700};

// The models a screen shot draws over; they must outlive the drawing.
struct ShotModels {
    // Must be set before shotContent runs, which dereferences it at once, even for screens that go
    // on to use other models.
    std::unique_ptr<TarvikMacModel> base;
    std::vector<std::unique_ptr<TarvikMacModel>> more;
    // Filled for the "signin" screen and null for the others. It lives here because the sign-in
    // view gets only a plain pointer to it.
    std::unique_ptr<TarvikOrbAuth> auth;

    // Takes ownership and hands back a reference that stays good for the life of this struct. The
    // vector holds pointers, so a later add may move the pointers but not the models they point
    // to; the "computer" screen relies on this when it adds three in a row.
    TarvikMacModel& add(std::unique_ptr<TarvikMacModel> model)
    {
        more.push_back(std::move(model));
        return *more.back();
    }
};

View rowsScreen()
{
    // The modifier order sets the widths: the rows are laid out 244 points wide, the padding adds
    // 8 on each side, and the background, coming last, covers the full 260.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 2},
                  {View(OrbSidebarRow{
                       .leading = TarvikAgentFace{"orb", 34, {}}, .title = "Ambrel", .leadingWidth = 34, .height = 44}),
                   View(OrbSidebarRow{.leading = OrbChatDot{false}, .title = "kkl", .leadingWidth = 34})})
        .frame({.width = 244})
        .padding(EdgeInsets{.leading = 8, .trailing = 8})
        .background(Dad::panelWarm);
}

View modelsScreen()
{
    const TarvikOrbModelList list{"Gemini Flash", [](const std::string&) {}};
    std::vector<View> rows;
    for (const TarvikModel& model : TarvikModel::sample())
        rows.push_back(list.row(model));
    // The background follows the 240-point frame, so the rounded panel is 240 wide with the rows
    // inset by 7. The last padding comes after it and leaves 30 points bare around the panel, 300
    // in all. The stroke lies over the fill, as later ZStack children are drawn on top.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 1}, std::move(rows))
        .padding(7)
        .frame({.width = 240})
        .background(ZStack({RoundedRectangle(12).fill(Dad::canvas), RoundedRectangle(12).stroke(Dad::hairline, 1)}))
        .padding(30);
}

View connectorsScreen()
{
    std::vector<View> groups;
    for (const TarvikOrbConnectorsSheet::Group& group : TarvikOrbConnectorsSheet::groups()) {
        // The heading is the first line of its group and the rows are appended after it, so a
        // group without kinds would still show its heading.
        std::vector<View> lines{Text(tarvik::text::uppercased(group.section))
                                    .font(Font::system(10.5, Font::Weight::semibold))
                                    .foregroundColor(Dad::inkTertiary)};
        for (const TarvikConnectorKind kind : group.kinds)
            lines.push_back(TarvikOrbConnectorsSheet::row(kind, std::nullopt, [](TarvikConnectorKind) {}));
        groups.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(lines)));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 18}, std::move(groups))
        .padding(24)
        .frame({.width = 460})
        .background(Dad::canvas);
}

// Fills the given model's ledger with sample spending, then shows the usage sheet over that model
// with a table of the same days below it. The ledger must be stored before the days are read,
// because both the sheet and the loop go through the model. The model's settings are changed for
// good, so shotContent passes a fresh scratch model, not the shared base.
View usageScreen(TarvikMacModel& model)
{
    TarvikMacLibrary library = model.library.get();
    library.settings.ledger = Samples::fortnightLedger(tarvik::SystemClock::shared().now());
    model.library.set(std::move(library));

    // The sheet's list, here of the tokens in the usage ledger day by day, oldest day first.
    const TarvikCalendar calendar = TarvikCalendar::current();
    // Counting back from the start of today gives each entry the start of its day, whatever the
    // time of the run.
    const tarvik::Date today = calendar.startOfDay(tarvik::SystemClock::shared().now());
    std::vector<TarvikOrbUsageSheet::Day> fortnight;
    // Runs from days - 1 down to 0, so today is the last entry: with 3 days it would visit two
    // days ago, yesterday and today. A day the calendar cannot work out is left out, which makes
    // the list shorter instead of wrong.
    for (int back = TarvikOrbUsageSheet::days - 1; back >= 0; --back)
        if (const auto day = calendar.addingDays(-back, today))
            fortnight.emplace_back(*day, model.library.get().settings.ledger.spent(*day, calendar));

    const TarvikOrbUsageSheet sheet{&model};
    // The sheet is held to 300 points, aligned to its top, and clipped, so that content running
    // past that height is cut off and does not paint over the table below.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 18},
                  {View(sheet).frame({.width = 560, .height = 300, .alignment = Alignment::top}).clipped(),
                   sheet.table(fortnight).frame({.width = 512})})
        .padding(24);
}

View liveScreen()
{
    std::vector<View> turns;
    // The list is a temporary that lives until the loop ends, so its replies can be moved into the
    // views; each element is visited once and not read again.
    for (TarvikMacModel::Live& live : Samples::liveReplies())
        turns.push_back(View(TarvikOrbLiveTurn{std::move(live), {}}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 26}, std::move(turns))
        .padding(34)
        .frame({.width = 720, .alignment = Alignment::leading});
}

// Compares the name with each known screen in turn and returns the first match. A name that
// matches none, a misspelt one included, falls through to the whole window over the base model, so
// a wrong name gives a picture and no error. Whatever the view points to is kept in `models`,
// which has to outlive the returned view.
View shotContent(const std::string& screen, ShotModels& models)
{
    TarvikMacModel& base = *models.base;
    if (screen == "marketplace")
        return TarvikOrbMarketplace{.model = &base};
    if (screen == "picker")
        return TarvikOrbPicker{.onClose = [] {}};
    if (screen == "signin") {
        const auto services = TarvikMacModel::Services::standard();
        models.auth = std::make_unique<TarvikOrbAuth>(*services.queue, services.session);
        return TarvikOrbSignIn{models.auth.get()};
    }
    if (screen == "code")
        return View(TarvikCodeField{Binding<std::string>::constant("9414"), [] {}, 6})
            .padding(40)
            .background(Dad::canvas);
    if (screen == "rows")
        return rowsScreen();
    if (screen == "sidebar") {
        TarvikMacModel& model = models.add(
            Samples::modelWith({Samples::folder("P", {Samples::chat("kkl", "orb"), Samples::chat("zzz", "luna")})}));
        // The bindings are constants: "orb" is the selected agent and no agent is open, and
        // nothing in the drawing can change either.
        return TarvikOrbSidebar{.model = &model,
                                .selectedAgent = Binding<std::optional<std::string>>::constant("orb"),
                                .openAgent = Binding<std::optional<std::string>>::constant(std::nullopt)};
    }
    if (screen == "models")
        return modelsScreen();
    if (screen == "computer") {
        // Each panel needs a model of its own, since the three states differ only in what is set
        // on the model: nothing, a running session, or an error text.
        TarvikMacModel& untouched = models.add(TarvikMacModel::scratch());
        TarvikMacModel& running = models.add(TarvikMacModel::scratch());
        TarvikMacModel& refused = models.add(TarvikMacModel::scratch());
        running.computer.set(TarvikComputerSession{"pu_4c1r88j9c6s6", TarvikComputerSession::State::running(),
                                                   tarvik::SystemClock::shared().now(), std::nullopt});
        refused.computerError.set("E2B_API_KEY is not set on this project");
        return HStack({.alignment = VerticalAlignment::top, .spacing = 20},
                      {View(TarvikOrbComputerPanel(untouched)), View(TarvikOrbComputerPanel(running)),
                       View(TarvikOrbComputerPanel(refused))})
            .padding(20);
    }
    if (screen == "connectors")
        return connectorsScreen();
    if (screen == "usage")
        return usageScreen(models.add(TarvikMacModel::scratch()));
    if (screen == "live")
        return liveScreen();
    if (screen == "ask")
        return View(TarvikPetAskView{.agent = "mira",
                                     .team = {"orb", "luna", "mira"},
                                     .onPick = [](const std::string&) {},
                                     .chosen = "Claude Haiku 4.5",
                                     .onModel = [](const std::string&) {},
                                     .onSend = [](const std::string&) {},
                                     .onClose = [] {}})
            .padding(20);
    // The default, reached by any name not handled above.
    return TarvikOrbWindow(base);
}

// One cell of the orb sheet: the mascot in a state over the state's name.
struct OrbSheetCell {
    TarvikOrbState state;

    View body(ViewContext& context) const
    {
        // The fixed 150-point square keeps the columns of the sheet in line however long a state's
        // name is. The label's colour is looked up through the context, so it is resolved when the
        // cell is drawn.
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 6},
                      {View(TarvikOrb{state, 104}),
                       Text(std::string(tarvik::rawName(state)))
                           .font(Font::system(11, Font::Weight::regular, Font::Design::monospaced))
                           .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))})
            .frame({.width = 150, .height = 150});
    }
};

std::vector<TarvikOrbState> orbStates()
{
    std::vector<TarvikOrbState> states;
    // Reads the states from the name table, so the sheet follows the table's order, and a state
    // added to the table appears without a change here.
    for (const auto& entry : tarvik::EnumNames<TarvikOrbState>::table)
        states.push_back(entry.first);
    return states;
}

} // namespace

// Draws the named screen over a base model with three folders, one of them holding a chat.
// `models` is declared before `picture`, so it is destroyed after it, and the pointers inside the
// view stay valid through the drawing.
int shot(const std::string& screen, const std::string& path)
{
    ShotModels models;
    models.base = Samples::modelWith({Samples::folder("TarvikAI", {Samples::chat("Pricing page")}),
                                      Samples::folder("TarvikApp"), Samples::folder("airesearch")});
    const View picture = shotContent(screen, models)
                             .frame({.width = shotSize.width, .height = shotSize.height})
                             .background(Color::white)
                             .ignoresSafeArea();
    return writePicture(picture, shotSize, path, "could not render");
}

static View dmgArtPicture()
{
    const Gradient fade{{{Color::rgb(0.996, 0.996, 0.992), 0}, {Color::rgb(0.949, 0.941, 0.925), 1}}};
    // Children are drawn in order: gradient, then text, then arrow. The clear 62-point block sets
    // the gap above the title and the spacer takes the height left over, which holds both texts at
    // the top. The arrow is centred by the stack and then raised by 4 points.
    return ZStack({View(LinearGradient{fade, UnitPoint::top(), UnitPoint::bottom()}),
                   VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                          {View(Color::clear).frame({.width = 0, .height = 62}),
                           Text("ViruviRedaro")
                               .font(Font::system(34, Font::Weight::semibold))
                               .foregroundColor(Color::grey(0.07)),
                           Text("Drag it across to install")
                               .font(Font::system(15))
                               .foregroundColor(Color::black.opacity(0.4))
                               .padding(Edge::top, 7),
                           Spacer()}),
                   TarvikDragArrow{}
                       .body()
                       .fill(Color::black.opacity(0.26))
                       .frame({.width = 268, .height = 130})
                       .offset(0, -4)})
        .frame({.width = 880, .height = 560});
}

int dmgArt(const std::string& path)
{
    // The size repeats the frame set in dmgArtPicture and the two must agree; at two pixels per
    // point the file is 1760 by 1120 pixels.
    return writePicture(dmgArtPicture(), Size{880, 560}, path, "could not render");
}

int agentSheet(const std::string& path)
{
    const View row = HStack({.alignment = VerticalAlignment::center, .spacing = 14},
                            {ForEach(
                                TarvikOrbAgents::all(), [](const TarvikOrbAgentLook& look) { return look.id; },
                                [](const TarvikOrbAgentLook& look) {
                                    return VStack(
                                        {.alignment = HorizontalAlignment::center, .spacing = 6},
                                        {View(TarvikOrbAvatar{look, 92, true}),
                                         Text(look.id)
                                             .font(Font::system(12, Font::Weight::regular, Font::Design::monospaced))
                                             .foregroundColor(look.role)});
                                })});
    // Without a size, writePicture measures the row first, so the sheet grows with the number of
    // agents.
    return writePicture(row.padding(24).background(Color::white).ignoresSafeArea(), std::nullopt, path,
                        "could not render the sheet");
}

int orbSheet(const std::string& path)
{
    std::vector<View> rows;
    // Four states go in a row. A full row is 4 × 150 = 600 points wide, and the padding of 20 on
    // each side makes the sheet 640 points, or 1280 pixels.
    for (const std::vector<TarvikOrbState>& states : chunked(orbStates(), 4)) {
        std::vector<View> cells;
        for (const TarvikOrbState state : states)
            cells.push_back(View(OrbSheetCell{state}).id(std::string(tarvik::rawName(state))));
        // The row takes its id from its first state. That needs a group with at least one state in
        // it, since front() on an empty vector is undefined.
        rows.push_back(HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(cells))
                           .id(std::string(tarvik::rawName(states.front()))));
    }
    const View sheet = VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(rows));
    return writePicture(sheet.padding(20).background(Color::white).ignoresSafeArea(), std::nullopt, path,
                        "could not render the sheet");
}

} // namespace TarvikMacSelfTest
