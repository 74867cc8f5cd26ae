/*
 * Wraps shared phone screens in small pages that connect them to the Mac model: usage, skills,
 * team, integrations and the review prompt. A page reads the model, or for the review prompt the
 * defaults, while it is drawn, and passes edits back through bindings and callbacks. The pages
 * keep plain pointers to the model and the clock, so both must outlive the views. The close
 * callback becomes the screen's way back.
 */
#include "TarvikMacApp/Gallery/PhoneScreensDemo.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/AppReviewPrompt.hpp"
#include "TarvikUI/DesignSystem/Card.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Integrations/IntegrationsScreen.hpp"
#include "TarvikUI/PhoneStart/UsageScreen.hpp"
#include "TarvikUI/Skills/SkillsScreen.hpp"
#include "TarvikUI/Team/TeamScreen.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <set>

using namespace tarvik::views;

namespace {

// The assistant that takes a question put to the whole team.
constexpr const char* teamAssistant = "orb";

// An unknown balance is shown as 0. The screen is given the model's own clock, so its dates and
// the rest of the model go by the same time.
struct UsagePage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        return View(TarvikUsageScreen{.ledger = model->library.get().settings.ledger,
                                      .balance = model->wallet.balance().value_or(0),
                                      .onBack = close,
                                      .clock = &model->clock()});
    }
};

// Makes the store hold `wanted`: skills no longer in it are removed, the others saved in order.
void keepSkills(TarvikOrbSkillStore& store, const std::vector<TarvikSkill>& wanted)
{
    // Skills are told apart by their command here, so a skill whose text was edited but whose
    // command stayed is not removed, only saved again below.
    std::set<std::string> kept;
    for (const TarvikSkill& skill : wanted)
        kept.insert(skill.command);
    // The commands to remove are gathered first, because removing while walking the store's list
    // could invalidate the iteration.
    std::vector<std::string> gone;
    for (const TarvikSkill& skill : store.skills())
        if (!kept.contains(skill.command))
            gone.push_back(skill.command);
    for (const std::string& command : gone)
        store.remove(command);
    // Compares whole skills, so unchanged ones are not saved again. With a and b stored and an
    // edited b plus a new c wanted, a is removed, then b and c are saved. The begin and end come
    // from separate calls, which works only while skills() returns a reference to one list.
    for (const TarvikSkill& skill : wanted)
        if (std::find(store.skills().begin(), store.skills().end(), skill) == store.skills().end())
            store.save(skill);
}

// The screen edits a whole list, while the store takes single changes; the binding's setter hands
// the list to keepSkills, which works out the difference.
struct SkillsPage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        TarvikMacModel* central = model;
        // The getter reads the store each time, so after a write the screen sees what the store
        // really holds and not the list it sent.
        return View(TarvikSkillsScreen{
            .skills = Binding<std::vector<TarvikSkill>>(
                [central] { return central->skillStore.skills(); },
                [central](std::vector<TarvikSkill> wanted) { keepSkills(central->skillStore, wanted); }),
            .onBack = close,
            .importer = {.client = TarvikMacChatRun::Connection::standard().client, .hosts = {}},
        });
    }
};

struct TeamPage {
    TarvikMacModel* model;
    TarvikPhoneDemo::Host host;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        TarvikMacModel* central = model;
        const TarvikPhoneDemo::Host windows = host;
        // Opening a member passes its id inside the gallery switch: an id of x asks for
        // "-demoAgentChat=x". A question goes to the model before the main window is raised.
        return View(TarvikTeamScreen{
            .model = central->team.get(),
            .queue = {},
            .onBack = close,
            .onOpen = [windows](const TarvikAgentLook& look) { windows.openGallery("-demoAgentChat=" + look.id); },
            .onCreate = [windows] { windows.openGallery("-demoCreateAgent"); },
            .onAsk =
                [central, windows](const std::string& question) {
                    central->askFromCompanion(teamAssistant, question);
                    windows.raiseMain();
                },
        });
    }
};

struct IntegrationsPage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        TarvikMacModel* central = model;
        // Writing an empty value clears the stored token. The inner closure refers to the setter's
        // own parameter and moves from it, so mutate has to run it before the setter returns.
        return View(TarvikIntegrationsScreen{
            .githubToken = Binding<std::optional<std::string>>(
                [central] { return central->library.get().settings.githubToken; },
                [central](std::optional<std::string> token) {
                    central->library.mutate(
                        [&](TarvikMacLibrary& library) { library.settings.githubToken = std::move(token); });
                }),
            // Paired only while a phone is connected to this computer.
            .macPaired = central->link.get().isConnected(),
            .onBack = close,
        });
    }
};

// Shows the review rule's state and lets it be driven by hand. The clock is dereferenced on each
// draw and so must not be null.
struct ReviewPromptPage {
    std::shared_ptr<tarvik::UserDefaults> defaults;
    const tarvik::Clock* clock;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        // The rule tells no one when its defaults change: each call here redraws the page.
        const auto revision = context.state<int>("revision", 0);
        // Made anew on each draw over the same defaults, so the counts carry over through the
        // defaults and not through this object. It is shared because the chips' callbacks use it
        // after body has returned.
        auto prompt = std::make_shared<TarvikAppReviewPrompt>(defaults, *clock);
        // Takes one of the rule's methods and gives back a callback that calls it first and then
        // raises the revision, so the redraw reads the defaults as the call left them.
        const auto then = [prompt, revision](void (TarvikAppReviewPrompt::*call)()) {
            return [prompt, revision, call] {
                ((*prompt).*call)();
                revision.set(revision.get() + 1);
            };
        };
        const auto yesNo = [](bool value) { return TarvikL10n::s(value ? "reviewprompt.yes" : "reviewprompt.no"); };
        // Asked once per draw, so the card's answer and the chip agree: the chip that asks for a
        // review is selected and usable only while a prompt is due.
        const bool due = prompt->shouldPrompt();
        // Lays out one row of the card, with the name on the left and the value pushed to the
        // right by the spacer. It holds the context by reference and is used only within this
        // body.
        const auto line = [&context](const char* key, const std::string& value) {
            return HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8},
                          {Text(TarvikL10n::s(key))
                               .font(TarvikTokens::Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textPrimary())),
                           Spacer(),
                           Text(value)
                               .font(TarvikTokens::Typography::rowTitle())
                               .monospacedDigit()
                               .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))});
        };
        std::vector<View> blocks{Text(TarvikL10n::s("reviewprompt.title"))
                                     .font(TarvikTokens::Typography::title())
                                     .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textPrimary())),
                                 Text(TarvikL10n::s("reviewprompt.body"))
                                     .font(TarvikTokens::Typography::body())
                                     .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))
                                     .fixedSize(false, true),
                                 tarvikCard(context, {line("reviewprompt.builds", std::to_string(prompt->builds())),
                                                      line("reviewprompt.reviewed", yesNo(prompt->hasReviewed())),
                                                      line("reviewprompt.due", yesNo(due))}),
                                 VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                        {View(TarvikChip{.title = TarvikL10n::s("reviewprompt.count"),
                                                         .action = then(&TarvikAppReviewPrompt::recordBuild)}),
                                         View(TarvikChip{.title = TarvikL10n::s("reviewprompt.ask"),
                                                         .isSelected = due,
                                                         .isDisabled = !due,
                                                         .action = then(&TarvikAppReviewPrompt::requestSystemReview)}),
                                         View(TarvikChip{.title = TarvikL10n::s("reviewprompt.done"),
                                                         .action = then(&TarvikAppReviewPrompt::markReviewed)})})};
        return tarvikCardPage(context, close, std::move(blocks));
    }
};

} // namespace

// This and the three functions after it store the model's address and do not copy it, so the model
// must stay in place while the view is in use.
View TarvikPhoneScreensDemo::usage(TarvikMacModel& model, std::function<void()> close)
{
    return View(UsagePage{&model, std::move(close)});
}

View TarvikPhoneScreensDemo::skills(TarvikMacModel& model, std::function<void()> close)
{
    return View(SkillsPage{&model, std::move(close)});
}

View TarvikPhoneScreensDemo::team(TarvikMacModel& model, TarvikPhoneDemo::Host host, std::function<void()> close)
{
    return View(TeamPage{&model, std::move(host), std::move(close)});
}

View TarvikPhoneScreensDemo::integrations(TarvikMacModel& model, std::function<void()> close)
{
    return View(IntegrationsPage{&model, std::move(close)});
}

// Needs no model: the defaults and the clock come from the caller, so the rule can be tried on a
// separate store and at a chosen time. The defaults are shared with the page, the clock is not.
View TarvikPhoneScreensDemo::reviewPrompt(std::shared_ptr<tarvik::UserDefaults> defaults, const tarvik::Clock* clock,
                                          std::function<void()> close)
{
    return View(ReviewPromptPage{std::move(defaults), clock, std::move(close)});
}
