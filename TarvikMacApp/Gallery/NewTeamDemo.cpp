/*
 * Presents the new-team sheet and connects its actions to the central model, the pasteboard and
 * the window. make() creates the sheet's model from the looks that available() gives. When the
 * page appears it asks the central model for an invite link and keeps the answer in view state,
 * from which the sheet and the note under it are drawn.
 */
#include "TarvikMacApp/Gallery/NewTeamDemo.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Creation/NewTeamSheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

// The sheet's model is held by shared pointer, so copies of this page work on the same one.
struct NewTeamPage {
    TarvikMacModel* central;
    std::shared_ptr<TarvikNewTeamModel> team;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        // Asked for once, when the page first shows; the link is the same for every copy.
        const auto link = context.state<std::optional<std::string>>("link", std::nullopt);
        const auto registered = context.state<bool>("registered", false);
        // That the link gives no credits matters only to whoever copied it to hand on.
        const auto copied = context.state<bool>("copied", false);
        TarvikMacModel* model = central;
        const auto closeWindow = close;
        std::vector<View> parts{
            View(TarvikNewTeamSheet{team, link.get().value_or(""),
                                    [model, closeWindow](const TarvikTeamSummary& summary) {
                                        // The team has to be in the list before saveRoster() for
                                        // the save to include it; the window closes last.
                                        model->team.get()->teams.mutate(
                                            [&](std::vector<TarvikTeamSummary>& teams) { teams.push_back(summary); });
                                        model->saveRoster();
                                        closeWindow();
                                    },
                                    [copied](const std::string& link) {
                                        Pasteboard::setString(link);
                                        copied.set(true);
                                    },
                                    closeWindow})};
        // The note needs all three: a copy was made, the link has come, and it was not registered.
        if (copied.get() && link.get() && !registered.get())
            parts.push_back(Text(TarvikL10n::s("team.new.link.unregistered"))
                                .font(TarvikTokens::Typography::caption())
                                .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))
                                .padding(12)
                                .id("team.link.unregistered"));
        return VStack({.spacing = 0}, parts)
            .background(Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::sheet())))
            .onAppear([model, link, registered] {
                // The page can appear more than once; a link that has already come is kept, so it
                // matches the copies handed out.
                if (link.get())
                    return;
                model->makeInviteLink([link, registered](const std::string& made, bool kept) {
                    // Set before the link, so that a page that sees the link also sees whether it
                    // was registered.
                    registered.set(kept);
                    link.set(made);
                });
            });
    }
};

} // namespace

std::vector<TarvikAgentLook> TarvikNewTeamDemo::available(const TarvikMacModel& model)
{
    // Read with peek(), since the looks are taken once for the sheet's model and do not follow
    // later changes of the roster.
    const auto& members = model.team.peek()->members.peek();
    if (!members.empty())
        return members;
    // The built-in agents' looks, without the palette's template for made agents.
    std::vector<TarvikAgentLook> builtIn;
    for (const auto& entry : TarvikAgentRoster::builtIn())
        builtIn.push_back(entry.look);
    return builtIn;
}

View TarvikNewTeamDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    return View(NewTeamPage{&model, std::make_shared<TarvikNewTeamModel>(available(model)), std::move(close)});
}
