/*
 * Builds the pictures of the self test and turns their measurements into printed verdicts. The
 * functions that list checks only assemble views over the models they are given; drawing and
 * measuring happen later in the caller, so those models must outlive the returned lists. The
 * caller passes each measurement, an ink share or the text of the centre colour, to the matching
 * verdict function, which lays out its line and decides whether it passed. Nothing is counted or
 * remembered here between checks.
 */
#include "TarvikMacApp/SelfTest/SelfTestChecks.hpp"

#include "TarvikMacApp/Account/OrbPetPanel.hpp"
#include "TarvikMacApp/Account/OrbSignIn.hpp"
#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/AgentBuilder/AgentBuilder.hpp"
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/ClassicWindow/MacInspector.hpp"
#include "TarvikMacApp/ClassicWindow/MacNewChatSheet.hpp"
#include "TarvikMacApp/ClassicWindow/MacSidebar.hpp"
#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbPet/OrbPetView.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"
#include "TarvikMacApp/SelfTest/Measurements.hpp"
#include "TarvikMacApp/Teams/OrbPicker.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Orb.hpp"
#include "TarvikUI/DesignSystem/OrbAgents.hpp"
#include "TarvikUI/DesignSystem/OrbAvatar.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

#include <cstdio>

using namespace tarvik::views;

namespace TarvikMacSelfTest {

namespace {

constexpr std::size_t labelWidth = 26;
// The two limits leave a gap in which neither kind of theme passes: a luma of 120 is too dark for
// a light theme, which needs 151, and too bright for a dark one, which may reach 99.
constexpr int darkestLightPanel = 151;
constexpr int lightestDarkPanel = 99;

// "r255 g0 b255" is the ground itself: whatever was drawn left the centre untouched.
constexpr std::string_view magenta = "r255 g0 b255";

// `format` must take exactly one double. snprintf never writes past the buffer and cuts longer
// text, so the result has at most 63 characters; "%.3f" turns 0.01234 into "0.012".
std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A failed measurement arrives as one of these two texts in place of a colour, so the verdicts ask
// this before they read the text as a colour.
bool isNoImage(const std::string& centreText)
{
    return centreText == "no image" || centreText == "no context";
}

// A rectangle in a token colour, resolved in the colour scheme the picture is drawn in.
struct TokenSwatch {
    tarvik::NamedColor colour;

    View body(ViewContext& context) const { return Rectangle().fill(tarvik::themed(context, colour)); }
};

// An agent's page content in its first state: nothing hovered, typed, attached or shown. The
// page is kept here, where the drawn content's closures find it for as long as it is drawn.
struct AgentPageContent {
    TarvikOrbAgentPage page;

    View body(ViewContext& context) const { return page.content(TarvikOrbAgentPage::State::of(context)); }
};

// A still companion whose pop-in has played: a picture taken off screen is never animated, and
// before its arrival the companion is not yet faded in.
std::shared_ptr<TarvikPetMotion> arrivedPet()
{
    auto motion = std::make_shared<TarvikPetMotion>();
    motion->arrived = true;
    return motion;
}

// The checked views are drawn on their own, with no window around them to supply settings, so the
// settings are put into their environment here.
View withSettings(View view, const TarvikMacSettings& settings)
{
    return view.environment<TarvikMacSettingsKey>(settings);
}

} // namespace

std::string resultLine(std::string_view label, std::string_view result)
{
    // Characters are counted as they are seen, not as bytes. The "·" in a label such as "orb ·
    // idle" takes two bytes in UTF-8 but one column, so counting bytes would pad one space too few
    // and shift the result to the left.
    const std::size_t length = tarvik::text::graphemeCount(label);
    std::string line = "  ";
    // Both numbers are unsigned, so the subtraction below is valid only because longer labels take
    // this branch. "agent art" has 9 characters and gets 17 spaces; a label of exactly 26 gets
    // none.
    if (length > labelWidth)
        line += tarvik::text::prefix(label, labelWidth);
    else
        line += std::string(label) + std::string(labelWidth - length, ' ');
    return line + " " + std::string(result);
}

Verdict renderVerdict(std::string_view label, double inkShare, double minimum)
{
    // A negative share means there was no picture to measure. This comes first because such a
    // value is also below any minimum and would otherwise be reported as too little ink.
    if (inkShare < 0)
        return {resultLine(label, "✕ produced no image"), false};
    // A share equal to the minimum passes. The comparison uses the unrounded value, so 0.0008
    // against 0.001 fails although both are printed as 0.001.
    if (inkShare < minimum)
        return {resultLine(label,
                           "✕ " + formatted("%.3f", inkShare) + " ink (wanted ≥ " + formatted("%.3f", minimum) + ")"),
                false};
    return {resultLine(label, "✓ " + formatted("%.3f", inkShare) + " ink"), true};
}

Verdict tokenVerdict(std::string_view name, const std::string& centreText)
{
    if (isNoImage(centreText))
        return {resultLine(name, "✕ produced no image"), false};
    if (centreText == magenta)
        return {resultLine(name, "✕ did not resolve — drew nothing"), false};
    // Any other centre colour passes, since no expected value is kept for a token; the colour is
    // printed for the reader to judge.
    return {resultLine(name, "✓ " + centreText), true};
}

Verdict themeVerdict(const TarvikMacTheme& theme, const std::string& centreText)
{
    const std::string label = "theme · " + std::string(theme.title());
    if (isNoImage(centreText))
        return {resultLine(label, "✕ produced no image"), false};
    // The luma is taken only after the failed measurements have returned, so luma() is given the
    // text of a colour.
    const int brightness = luma(centreText);
    const bool dark = theme.isDark();
    if (dark ? brightness <= lightestDarkPanel : brightness >= darkestLightPanel)
        return {resultLine(label, "✓ " + centreText), true};
    // The message names the opposite kind for every failure, also inside the gap between the
    // limits: a dark theme with a luma of 120 is reported as having drawn light.
    return {resultLine(label, "✕ " + centreText + " — a " + (dark ? "dark" : "light") + " theme drew " +
                                  (dark ? "light" : "dark")),
            false};
}

Verdict agentArtVerdict(const std::vector<std::string>& ids)
{
    std::vector<std::string> missing;
    // The resource name is built from the slug of the id, while the list keeps the id itself. The
    // loop goes on after a miss, so one line names every agent without a portrait.
    for (const auto& id : ids)
        if (!TarvikAgentArt::image("agent-" + TarvikAgentArt::slug(id), "png"))
            missing.push_back(id);
    if (missing.empty())
        return {resultLine("agent art", "✓ all " + std::to_string(ids.size()) + " drawn"), true};
    return {resultLine("agent art", "✕ no drawing for " + tarvik::text::joined(missing, ", ")), false};
}

std::optional<Verdict> sidebarColumnsVerdict(std::optional<int> gap)
{
    if (!gap)
        return std::nullopt;
    // These two lines keep their own, narrower label column.
    if (*gap == 0)
        return Verdict{"  sidebar columns          ✓ titles share a column", true};
    // The gap is printed with its sign, so a negative value is also out of line.
    return Verdict{"  sidebar columns          ✕ chat title is " + std::to_string(*gap) + "pt out of line", false};
}

Verdict agentNamesVerdict(const std::vector<std::string>& duplicates, std::size_t idCount)
{
    // The duplicates alone decide the verdict; `idCount` only fills in the number of the passing
    // line.
    if (duplicates.empty())
        return {resultLine("agent names", "✓ " + std::to_string(idCount) + " unique"), true};
    return {resultLine("agent names", "✕ shared by two agents: " + tarvik::text::joined(duplicates, ", ")), false};
}

std::vector<std::string> agentArtIds()
{
    std::vector<std::string> ids{"orb"};
    const auto& everyone = TarvikOrbCopy::everyone();
    ids.insert(ids.end(), everyone.begin(), everyone.end());
    return ids;
}

TarvikLinkTurn sampleTurn()
{
    return {
        .id = tarvik::Uuid::random(),
        .chat = tarvik::Uuid::random(),
        .chatTitle = "A weather app",
        .author = TarvikLinkTurn::Author::person,
        .text = "Make the header stick when it scrolls",
        .at = tarvik::SystemClock::shared().now(),
        .agent = std::nullopt,
        .evidence = std::nullopt,
    };
}

TarvikMacFolder sampleFolder(const std::string& name)
{
    // One reading of the clock serves both dates, so the chat was last active exactly when it was
    // created.
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    TarvikMacChat chat;
    chat.id = tarvik::Uuid::random();
    chat.title = "Pricing page";
    chat.run = TarvikRunLocation::thisMac();
    chat.created = now;
    chat.lastActive = now;
    return {.id = tarvik::Uuid::random(), .name = name, .chats = {std::move(chat)}, .isExpanded = true};
}

void fileSampleFolder(TarvikMacModel& model, const std::string& name)
{
    // Only the folders of the copied library are replaced. Settings stored earlier survive, which
    // the theme checks rely on when they set a theme before filing the folder.
    TarvikMacLibrary library = model.library.peek();
    library.folders = {sampleFolder(name)};
    model.library.set(std::move(library));
}

std::vector<RenderCheck> textChecks()
{
    const Font font = Font::system(40);
    // The minimum is a share of the whole square: 0.01 of 120 × 120 asks for 144 of 14,400 square
    // points.
    return {
        {"system text", Text("TARVIK").font(font).foregroundColor(Color::black), 120, 0.01},
        {"SF Symbol", SystemImage("person.2.fill").font(font).foregroundColor(Color::black), 120, 0.01},
    };
}

View tokenPicture(const tarvik::NamedColor& colour)
{
    return TokenSwatch{colour};
}

std::vector<std::pair<std::string, tarvik::NamedColor>> tokenColours()
{
    using Colors = TarvikTokens::Colors;
    return {{"Canvas", Colors::canvas()},
            {"Sheet", Colors::sheet()},
            {"TextPrimary", Colors::textPrimary()},
            {"Separator", Colors::separator()}};
}

std::vector<RenderCheck> chatChecks(TarvikMacModel& transcriptModel, TarvikMacModel& emptyModel)
{
    const TarvikMacWindow withTurn{&transcriptModel};
    const TarvikMacWindow empty{&emptyModel};
    // The settings and the visible turns are taken at this moment, so a turn remembered after this
    // call would not be in the transcript picture.
    return {
        {"chat transcript",
         withTurn.transcript(transcriptModel.library.peek().settings, TarvikMacWindow::visibleTurns(transcriptModel)),
         600, 0.001},
        {"chat empty state", empty.chat(emptyModel.library.peek().settings), 600, 0.001},
    };
}

std::vector<RenderCheck> orbChecks()
{
    std::vector<RenderCheck> checks;
    for (const auto state :
         {TarvikOrbState::idle, TarvikOrbState::work, TarvikOrbState::celebrate, TarvikOrbState::dizzy})
        checks.push_back(
            {"orb · " + std::string(tarvik::rawName(state)), TarvikOrb{.state = state, .size = 120}, 120, 0.02});
    return checks;
}

std::vector<RenderCheck> screenChecks(TarvikMacModel& agents, TarvikMacModel& window, TarvikMacModel& pet)
{
    const auto services = TarvikMacModel::Services::standard();
    // Signed out, with no access token: nothing is read from the keyring when it is made.
    auto auth = std::make_shared<TarvikOrbAuth>(*services.queue, services.session, *services.clock);
    // The sign-in screen gets only a raw pointer, so its check also holds the shared pointer;
    // otherwise the sign-in object would be destroyed when this function returns. The empty
    // closures stand in for actions that a still picture does not trigger.
    return {
        {"orb window", TarvikOrbWindow(window), 700, 0.001},
        {"marketplace", TarvikOrbMarketplace{.model = &agents}, 700, 0.001},
        {"team picker", TarvikOrbPicker{.onClose = [] {}}, 700, 0.001},
        {"agent page", AgentPageContent{{.model = &agents, .id = "forge"}}, 700, 0.001},
        {"agent builder", TarvikOrbAgentBuilder{.model = &agents, .onClose = [] {}}, 700, 0.001},
        {"pet panel", TarvikOrbPetPanel{.model = &pet, .onClose = [] {}}, 500, 0.001},
        {"sign in", TarvikOrbSignIn{auth.get()}, 700, 0.004, auth},
        {"pet", TarvikOrbPetView{.state = TarvikOrbState::idle, .motion = arrivedPet()}, 190, 0.02},
    };
}

std::vector<RenderCheck> avatarChecks()
{
    std::vector<RenderCheck> checks;
    // One check is made for each listed look, so a look added to that list is covered without a
    // change here.
    for (const auto& look : TarvikOrbAgents::all())
        checks.push_back(
            {"avatar · " + look.id, TarvikOrbAvatar{.look = look, .size = 80, .showsBacking = true}, 80, 0.02});
    return checks;
}

std::vector<RenderCheck> classicChecks(TarvikMacModel& classic)
{
    // This refers to the model's own library and is not a copy, so the library must not be
    // replaced while the checks are being built.
    const TarvikMacLibrary& library = classic.library.peek();
    // The draft has no title, folder, repository or model chosen, which gives the sheet its blank
    // starting form.
    const TarvikMacDraft draft{.id = tarvik::Uuid::random(),
                               .title = "",
                               .folderID = std::nullopt,
                               .repoPath = std::nullopt,
                               .remote = std::nullopt,
                               .run = TarvikRunLocation::thisMac(),
                               .model = std::nullopt};
    return {
        {"sidebar", withSettings(TarvikMacSidebar{&classic}, library.settings), 600, 0.001},
        {"inspector", withSettings(TarvikMacInspector{&classic}, library.settings), 600, 0.001},
        {"new chat sheet",
         withSettings(TarvikMacNewChatSheet{.draft = draft,
                                            .folders = library.folders,
                                            .settings = library.settings,
                                            .onCreate = [](const TarvikMacDraft&) {},
                                            .onCancel = [] {}},
                      library.settings),
         600, 0.001},
    };
}

View themePicture(const TarvikMacSettings& settings)
{
    // The panel is applied to a clear view, which adds no colour of its own, so the measured
    // centre shows the panel's look. The settings go both to the panel directly and into the
    // environment.
    return withSettings(TarvikMacPanel(settings, Rectangle()).apply(View(Color::clear)), settings);
}

} // namespace TarvikMacSelfTest
