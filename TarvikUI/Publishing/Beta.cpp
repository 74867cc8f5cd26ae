/*
 * Turns tester, build and release states into localized words, and supplies sample builds. Tester
 * and build keys are made from the enum's raw name, so renaming or adding a state also needs a
 * matching string.
 */
#include "TarvikUI/Publishing/Beta.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

std::string localizedWord(TarvikTesterState state)
{
    // For example, `installed` looks up "beta.tester.state.installed".
    return TarvikL10n::s("beta.tester.state." + std::string(tarvik::rawName(state)));
}

std::string localizedWord(TarvikBetaBuildState state)
{
    return TarvikL10n::s("beta.build.state." + std::string(tarvik::rawName(state)));
}

std::string localizedWord(TarvikPublishState state)
{
    // The key is all lower case, unlike the raw name.
    return TarvikL10n::s(state == TarvikPublishState::inReview ? "publish.state.inreview" : "publish.state.live");
}

const std::vector<TarvikBetaBuild>& TarvikBetaBuild::sample()
{
    // Built on the first call and then reused, so the random ids do not change between calls.
    static const std::vector<TarvikBetaBuild> builds = [] {
        // Called once per build, so the same three names carry different ids in each.
        const auto testers = [] {
            return std::vector<TarvikTester>{{tarvik::Uuid::random(), "Maya", TarvikTesterState::opened},
                                             {tarvik::Uuid::random(), "Jonas", TarvikTesterState::installed},
                                             {tarvik::Uuid::random(), "Ilse", TarvikTesterState::invited}};
        };
        return std::vector<TarvikBetaBuild>{
            {tarvik::Uuid::random(), "1.0 (4)", TarvikBetaBuildState::live, "2h", "2 hours ago", testers(), 2},
            {tarvik::Uuid::random(), "1.0 (3)", TarvikBetaBuildState::replaced, "Yesterday", std::nullopt, testers(),
             1},
        };
    }();
    return builds;
}
