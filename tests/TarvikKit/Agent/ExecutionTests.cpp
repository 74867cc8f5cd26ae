/*
 * Checks how a place to run work is chosen for a set of needed capabilities, and how places and
 * their kinds are stored as JSON. choose() takes the first candidate that fits and keeps a reason
 * for each one in the order given. To meet a need a place must be online and have the capability
 * both supported and granted, but with no needs even an offline place fits.
 */
#include "TarvikKit/Agent/ExecutionChoice.hpp"

#include "../KitTesting.hpp"

namespace {

using ExecutionCapability = TarvikExecutionCapability;

// Supported and granted capabilities are passed separately so that a case can supply one without
// the other.
TarvikExecutionEnvironment place(std::string id, bool online, std::set<ExecutionCapability> supports,
                                 std::set<ExecutionCapability> granted)
{
    return {std::move(id), TarvikExecutionKind::cloud("e2b"), online, std::move(supports), std::move(granted), true};
}

TEST(ExecutionChoice, ReasonsAndTheFirstFittingPlace)
{
    // The second argument decides whether git is granted: it is false here, so the first case
    // fails on git, and true in the environment test below.
    const auto mac = TarvikExecutionEnvironment::localMac(true, false);
    struct Case {
        const char* name;
        std::set<ExecutionCapability> needs;
        std::vector<TarvikExecutionEnvironment> places;
        std::optional<std::string> chosen;
        std::vector<std::string> reasons;
    };
    // In the case with several missing, terminal is granted, which leaves browser and screen,
    // named in sorted order. The reason describes the place and not the outcome: with no needs the
    // offline place is chosen and still reads "offline". The list after "missing:" names needs
    // that are not granted, so a granted but unsupported one is turned down with an empty list.
    const std::vector<Case> cases{
        {"git without a repository", {ExecutionCapability::git}, {mac}, std::nullopt, {"missing: git"}},
        {"files and terminal here",
         {ExecutionCapability::terminal, ExecutionCapability::filesystem},
         {mac},
         "local-mac",
         {"satisfies every requirement"}},
        {"several missing, sorted",
         {ExecutionCapability::screen, ExecutionCapability::browser, ExecutionCapability::terminal},
         {place("vm", true, {ExecutionCapability::terminal, ExecutionCapability::screen, ExecutionCapability::browser},
                {ExecutionCapability::terminal})},
         std::nullopt,
         {"missing: browser, screen"}},
        {"offline covers nothing",
         {ExecutionCapability::terminal},
         {place("vm", false, {ExecutionCapability::terminal}, {ExecutionCapability::terminal})},
         std::nullopt,
         {"offline"}},
        {"no needs takes the first, offline too",
         {},
         {place("off", false, {}, {}), mac},
         "off",
         {"offline", "satisfies every requirement"}},
        {"granted but unsupported names nothing",
         {ExecutionCapability::vsCode},
         {place("vm", true, {}, {ExecutionCapability::vsCode})},
         std::nullopt,
         {"missing: "}},
        {"the earlier of two fitting places",
         {ExecutionCapability::terminal},
         {place("a", true, {ExecutionCapability::terminal}, {ExecutionCapability::terminal}),
          place("b", true, {ExecutionCapability::terminal}, {ExecutionCapability::terminal})},
         "a",
         {"satisfies every requirement", "satisfies every requirement"}},
        {"nothing to choose from", {ExecutionCapability::git}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = TarvikExecutionChoice::choose(c.needs, c.places);
        // Comparing ids is enough to tell which of two equally fitting places was taken.
        EXPECT_EQ(choice.chosen ? std::optional(choice.chosen->id) : std::nullopt, c.chosen);
        std::vector<std::string> reasons;
        // Candidates after the chosen one are still judged, so "a" and "b" give two reasons
        // although "a" has already won.
        for (const auto& candidate : choice.considered)
            reasons.push_back(candidate.reason);
        EXPECT_EQ(reasons, c.reasons);
    }
}

TEST(ExecutionEnvironment, LocalMacAndBroadCapabilities)
{
    // There is no project here, yet filesystem and terminal are still granted; the project flag is
    // only recorded.
    const auto repo = TarvikExecutionEnvironment::localMac(false, true);
    EXPECT_EQ(repo.id, "local-mac");
    EXPECT_EQ(repo.granted, (std::set<ExecutionCapability>{ExecutionCapability::filesystem,
                                                           ExecutionCapability::terminal, ExecutionCapability::git}));
    EXPECT_TRUE(repo.allows(ExecutionCapability::git));
    EXPECT_FALSE(repo.hasProject);
    EXPECT_TRUE(isBroad(ExecutionCapability::keyboardMouse));
    EXPECT_FALSE(isBroad(ExecutionCapability::browser));
}

TEST(ExecutionKind, JsonNeedsExactlyOneCase)
{
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikExecutionKind::cloud("e2b"))), R"({"cloud":{"provider":"e2b"}})");
    EXPECT_EQ(tarvik::json::dump(kit::write(TarvikExecutionKind::localWindows())), R"({"localWindows":{}})");
    // Just the known case names are counted, so the extra "note" does no harm. For the same reason
    // "moon" counts as zero cases and fails with the same message as two.
    EXPECT_EQ(kit::read<TarvikExecutionKind>(R"({"localMac":{},"note":1})"), TarvikExecutionKind::localMac());
    for (const char* text : {R"({"localMac":{},"cloud":{"provider":"x"}})", R"({"moon":{}})"})
        EXPECT_EQ(kit::readFailure<TarvikExecutionKind>(text).detail, "Invalid number of keys found, expected one.");
    // A cloud without its provider must be refused; the details of the error are left open.
    kit::readFailure<TarvikExecutionKind>(R"({"cloud":{}})");

    const auto env = place("vm", true, {ExecutionCapability::screen, ExecutionCapability::git},
                           {ExecutionCapability::git});
    EXPECT_EQ(kit::roundTrip(env), env);
    auto json = kit::write(env);
    // One unknown name fails the whole environment instead of being dropped from the set. The rest
    // of the JSON comes from a valid write, so nothing else can cause the failure.
    json["granted"] = tarvik::json::parse(R"(["git","telepathy"])");
    EXPECT_EQ(kit::readFailure<TarvikExecutionEnvironment>(tarvik::json::dump(json)).kind,
              tarvik::json::DecodeError::Kind::dataCorrupted);
}

} // namespace
