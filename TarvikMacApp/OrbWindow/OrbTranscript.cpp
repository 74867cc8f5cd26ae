#include "TarvikMacApp/OrbWindow/OrbTranscript.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbLiveTurn.hpp"
#include "TarvikMacApp/OrbWindow/OrbTurn.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// Takes a failed reply down; a reply still being written is never touched.
void dismissFailure(TarvikMacModel& model)
{
    if (model.live.peek() && model.live.peek()->failure)
        model.live = std::nullopt;
}

} // namespace

std::string TarvikOrbTranscript::agentOf(const TarvikLinkTurn& turn) const
{
    if (turn.agent)
        return *turn.agent;
    if (chat.model)
        return *chat.model;
    return selectedAgent.value_or("orb");
}

View TarvikOrbTranscript::body() const
{
    TarvikMacModel* owner = model;
    const std::optional<TarvikMacModel::Live> live = owner->live.get();
    const std::vector<TarvikOrbTeam> teams = owner->teamStore.teams();
    // Only the text moves the column: a chat opening or a stored turn arriving does not.
    std::optional<std::string> liveText;
    if (live)
        liveText = live->text;

    std::vector<View> rows{ForEach(
        chat.turns, [](const TarvikLinkTurn& turn) { return turn.id.string(); },
        [this, teams](const TarvikLinkTurn& turn) -> View {
            return TarvikOrbTurn{turn, agentOf(turn), teams};
        })};
    if (live && live->chat == chat.id)
        rows.push_back(View(TarvikOrbLiveTurn{*live, teams, [owner] { dismissFailure(*owner); }}).id("live"));

    View column = LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 18}, std::move(rows))
                      .padding(EdgeInsets{.top = 40, .leading = 34, .bottom = 20, .trailing = 34})
                      .frame({.maxWidth = 720})
                      .frame({.maxWidth = infinity});
    return ScrollViewReader([column, liveText](ScrollViewProxy proxy) -> View {
        return ScrollView({.showsIndicators = true}, column)
            .onChange(liveText, [proxy](const std::optional<std::string>&, const std::optional<std::string>&) {
                withAnimation(Animation::easeOut(0.15), [proxy] { proxy.scrollTo("live", UnitPoint::bottom()); });
            });
    });
}
