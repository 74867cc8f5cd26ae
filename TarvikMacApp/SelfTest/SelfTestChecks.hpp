#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikUI/DesignSystem/NamedColor.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikMacModel;

// The pieces the visual self test is made of: the pictures it draws over its sample models and
// how it judges and prints each check. `run()` strings them together; the benchmark draws the same
// pictures on their own.
namespace TarvikMacSelfTest {

// A picture that passes when it draws at least `minimum` ink in a side × side square.
struct RenderCheck {
    std::string label;
    tarvik::views::View picture;
    double side = 0;
    double minimum = 0;
    // What the picture draws from and must outlive it (the sign-in screen's sign-in object).
    std::shared_ptr<void> keeps = nullptr;
};

// One printed result: the line without its end, and whether the check passed.
struct Verdict {
    std::string line;
    bool passed = true;
};

// Two spaces, the label brought to 26 characters (cut at the end when longer), a space and the result.
std::string resultLine(std::string_view label, std::string_view result);
Verdict renderVerdict(std::string_view label, double inkShare, double minimum);
// A token colour passes unless its rectangle left the magenta ground showing.
Verdict tokenVerdict(std::string_view name, const std::string& centreText);
// A dark theme's panel passes at a luma of at most 99, a light theme's at 151 or more.
Verdict themeVerdict(const TarvikMacTheme& theme, const std::string& centreText);
// "agent art": every id of `ids` has its portrait among the resources.
Verdict agentArtVerdict(const std::vector<std::string>& ids);
// "sidebar columns": no line at all when the titles could not be measured.
std::optional<Verdict> sidebarColumnsVerdict(std::optional<int> gap);
// "agent names": no display name shared; `idCount` is the number of agent ids looked at.
Verdict agentNamesVerdict(const std::vector<std::string>& duplicates, std::size_t idCount);

// "orb" and every agent the dispatcher may choose.
std::vector<std::string> agentArtIds();

// The sample data drawn: a turn in a chat no folder holds, and a folder holding one chat.
TarvikLinkTurn sampleTurn();
TarvikMacFolder sampleFolder(const std::string& name);
// Replaces the library's folders by one sample folder named `name`.
void fileSampleFolder(TarvikMacModel& model, const std::string& name);

// The pictures, in the order the run checks them.
std::vector<RenderCheck> textChecks();
tarvik::views::View tokenPicture(const tarvik::NamedColor& colour);
std::vector<std::pair<std::string, tarvik::NamedColor>> tokenColours();
// The transcript of `transcriptModel` and the chat pane of `emptyModel`.
std::vector<RenderCheck> chatChecks(TarvikMacModel& transcriptModel, TarvikMacModel& emptyModel);
std::vector<RenderCheck> orbChecks();
// The orb window over `window`, the marketplace, agent page and builder over `agents`, the pet
// panel over `pet`, and the sign-in screen, the team picker and the pet.
std::vector<RenderCheck> screenChecks(TarvikMacModel& agents, TarvikMacModel& window, TarvikMacModel& pet);
std::vector<RenderCheck> avatarChecks();
// The classic sidebar, inspector and new-chat sheet over `classic`.
std::vector<RenderCheck> classicChecks(TarvikMacModel& classic);
// A clear rectangle with the panel look of `settings`.
tarvik::views::View themePicture(const TarvikMacSettings& settings);

} // namespace TarvikMacSelfTest
