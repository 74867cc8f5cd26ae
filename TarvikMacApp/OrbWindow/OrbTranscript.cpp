#include "TarvikMacApp/OrbWindow/OrbTranscript.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/OrbLiveTurn.hpp"
#include "TarvikMacApp/OrbWindow/OrbTurn.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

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
    // Only what the reply shows (its text, or its failure note) moves the column: a chat opening or
    // a stored turn arriving does not.
    using Shown = std::pair<std::string, std::optional<std::string>>;
    std::optional<Shown> liveShown;
    if (live && live->chat == chat.id)
        liveShown = Shown{live->text, live->failure};

    // The turns are shared, not copied: a chat may hold turns of many megabytes from before
    // messages were limited, and each turn view takes only what it shows of one.
    std::vector<View> rows{ForEachIndexed(
        chat.turns.size(), [turns = chat.turns](std::size_t index) { return turns.elements()[index].id.string(); },
        [this, teams, turns = chat.turns](std::size_t index) -> View {
            const TarvikLinkTurn& turn = turns.elements()[index];
            return TarvikOrbTurn::of(turn, agentOf(turn), teams);
        })};
    if (live && live->chat == chat.id)
        rows.push_back(View(TarvikOrbLiveTurn{*live, teams, [owner] { owner->clearFailure(); }}).id("live"));

    View column = LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 18}, std::move(rows))
                      .padding(EdgeInsets{.top = 40, .leading = 34, .bottom = 20, .trailing = 34})
                      .frame({.maxWidth = 720})
                      .frame({.maxWidth = infinity});
    // A reply that ends (finished or stopped) is filed as the chat's last turn in the bubble's place:
    // the column keeps its end in view, as it kept the bubble's.
    const std::optional<std::string> lastTurn = chat.turns.empty() ? std::nullopt
                                                                   : std::optional(chat.turns.back().id.string());
    // A chat opens at its end: the reply being written, else its last turn.
    const std::optional<std::string> end = liveShown ? std::optional<std::string>("live") : lastTurn;
    return ScrollViewReader([column, liveShown, lastTurn, end, id = chat.id](ScrollViewProxy proxy) -> View {
        const auto showEnd = [proxy, end] {
            if (end)
                proxy.scrollTo(*end, UnitPoint::bottom());
        };
        return ScrollView({.showsIndicators = true}, column)
            .onAppear(showEnd)
            .onChange(id, [showEnd](const tarvik::Uuid&, const tarvik::Uuid&) { showEnd(); })
            .onChange(liveShown, [proxy, lastTurn](const std::optional<Shown>&, const std::optional<Shown>& now) {
                if (now)
                    withAnimation(Animation::easeOut(0.15), [proxy] { proxy.scrollTo("live", UnitPoint::bottom()); });
                else if (lastTurn)
                    proxy.scrollTo(*lastTurn, UnitPoint::bottom());
            });
    });
}
