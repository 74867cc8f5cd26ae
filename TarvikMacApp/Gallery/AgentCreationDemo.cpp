/*
 * Shows one of three sheets over a themed background: the agent picker, the agent writer, or the
 * permissions of an agent just written. Two values in the view's state decide which, so a callback
 * moves the page on by setting one of them. Finishing goes through `add` or `keep`, which change
 * the model's team first and save the roster last. The page holds the central model by plain
 * pointer, so the model must outlive the page and its callbacks.
 */
#include "TarvikMacApp/Gallery/AgentCreationDemo.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentPermissionsSheet.hpp"
#include "TarvikUI/Creation/CreateAgentModel.hpp"
#include "TarvikUI/Creation/CreateAgentSheet.hpp"
#include "TarvikUI/Creation/NewAgentSheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// Which sheet the page shows; the written agent's model and configuration live as long as it.
struct AgentCreationPage {
    TarvikMacModel* model;
    TarvikAgentCreationDemo::Start start;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        // Null unless the page starts on writing; `onCreate` below fills it later, and a non-null
        // value is what brings up the writing sheet.
        const auto writing = context.state<std::shared_ptr<TarvikCreateAgentModel>>(
            "writing", start == TarvikAgentCreationDemo::Start::createAgent
                           ? TarvikAgentCreationDemo::creationModel(*model)
                           : nullptr);
        // Tested before `writing`, so a configuration handed over by the writing sheet brings up
        // the permissions sheet. Cancelling clears it and leads back to the writing sheet, because
        // `writing` still holds its model.
        const auto granting = context.state<std::optional<TarvikAgentConfig>>("granting", std::nullopt);
        TarvikMacModel* central = model;
        View sheet = EmptyView();
        if (const auto& config = granting.get()) {
            const auto& identity = config->identity;
            sheet = View(TarvikAgentPermissionsSheet{
                .config = *config,
                .look = TarvikAgentPalette::custom(identity.id, identity.name, identity.handle,
                                                   std::string(tarvik::rawName(identity.role))),
                .onDone =
                    [central, config = *config, close = close](const TarvikAgentGrant& grant) {
                        // `config` is the copy captured when the sheet was built, so this does not
                        // depend on `granting` staying set. The roster is saved before the page
                        // closes.
                        TarvikAgentCreationDemo::keep(*central, config, grant);
                        close();
                    },
                .onCancel = [granting] { granting.set(std::nullopt); },
            });
        } else if (const auto& written = writing.get()) {
            sheet = View(TarvikCreateAgentSheet{
                .model = written,
                .onPermissions = [granting](const TarvikAgentConfig& config) { granting.set(config); },
                .onClose = close,
            });
        } else {
            sheet = View(TarvikNewAgentSheet{
                .added = TarvikAgentCreationDemo::added(*model),
                .onAdd = [central](const TarvikRosterEntry& entry) { TarvikAgentCreationDemo::add(*central, entry); },
                .onCreate = [writing, central] { writing.set(TarvikAgentCreationDemo::creationModel(*central)); },
                .onClose = close,
            });
        }
        return sheet.background(Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::sheet())));
    }
};

} // namespace

View TarvikAgentCreationDemo::make(TarvikMacModel& model, Start start, std::function<void()> close)
{
    return View(AgentCreationPage{&model, start, std::move(close)});
}

// Joins both lists in a set, so an agent hired in both places counts once: {a, b} and {b, c} give
// {a, b, c}.
std::set<std::string> TarvikAgentCreationDemo::added(const TarvikMacModel& model)
{
    const auto& desktop = model.library.get().settings.hiredAgents;
    std::set<std::string> ids(desktop.begin(), desktop.end());
    for (const auto& id : model.team.get()->hiredIDs())
        ids.insert(id);
    return ids;
}

// Hires in the same two places that `added` reads; hiring in just one would leave desktop and
// roster disagreeing.
void TarvikAgentCreationDemo::add(TarvikMacModel& model, const TarvikRosterEntry& entry)
{
    model.hire(entry.id());
    model.team.peek()->hire(entry);
    model.saveRoster();
}

std::shared_ptr<TarvikCreateAgentModel> TarvikAgentCreationDemo::creationModel(const TarvikMacModel& model)
{
    auto writing = std::make_shared<TarvikCreateAgentModel>();
    writing->taken = model.team.peek()->takenHandles();
    return writing;
}

// Unlike `add`, this makes no `model.hire` call: a written agent goes to the team together with
// its configuration and grant.
void TarvikAgentCreationDemo::keep(TarvikMacModel& model, const TarvikAgentConfig& config,
                                   const TarvikAgentGrant& grant)
{
    model.team.peek()->add(config, grant);
    model.saveRoster();
}
