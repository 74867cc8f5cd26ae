/*
 * Shows a working chat with one agent or one team in a gallery window, using the person's own
 * roster and kept chats. A ChatSubject is looked up from the system state, ChatPage turns it into
 * a ChatOwner, and the owner's callbacks answer turns, build apps and plan walks. Slow work runs
 * as a job on the owner's WorkHandoff, and each job returns a closure that delivers the result.
 * When no one is signed in, replies and walk plans are samples. The sample file requests go
 * through shared static state, so they reach chats opened before and after they are asked for.
 */
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"

#include "TarvikKit/Team/PromptBuilder.hpp"
#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/Gallery/DiffDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/MockBuilder.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/Providers/AgentError.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Chat/AgentChatScreen.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>

using namespace tarvik::views;

namespace {

// How many of the latest messages go to the model with a reply.
constexpr std::size_t replyTurns = 16;
// The pause before a sample answer; stopping the worker cuts it short.
constexpr std::chrono::milliseconds sampleDelay{600};

// One agent or team of the person's roster as a chat sees it.
struct ChatSubject {
    // Its id is also the key the chat's messages are kept under. Teams carry the prefix "team:"
    // there, which sets them apart from agent ids.
    TarvikChatPeer peer;
    // Unset for a chat with a single agent.
    std::optional<TarvikTeamSummary> team;
    // Holds only the members that agentOf could resolve, so it may be shorter than the team's list
    // of ids.
    std::vector<TarvikAgentLook> teamLooks;
    // Filled for an agent and left empty for a team.
    std::string summary;
    // Each member's (or the agent's) configuration, by id, for its system text.
    std::map<std::string, TarvikAgentConfig> configs;
};

const TarvikSystemState& stateOf(const TarvikMacModel& model)
{
    // One shared empty state takes the place of a null one, so callers get a valid reference and
    // simply find no hired agents, teams or chats.
    static const TarvikSystemState none;
    const TarvikSystemState* state = model.systemState();
    return state ? *state : none;
}

// The look and configuration of a hired built-in or own agent.
std::optional<std::pair<TarvikAgentLook, TarvikAgentConfig>> agentOf(const TarvikSystemState& state,
                                                                     const std::string& id)
{
    // The roster is asked first, so a built-in agent wins over a created one with the same id.
    if (const auto entry = TarvikAgentRoster::entry(id))
        return std::pair{entry->look, entry->agent.config};
    if (const auto made = state.created.find(id); made != state.created.end()) {
        const auto& identity = made->second.identity;
        return std::pair{
            TarvikAgentPalette::custom(id, identity.name, identity.handle, std::string(tarvik::rawName(identity.role))),
            made->second};
    }
    return std::nullopt;
}

std::optional<ChatSubject> agentSubject(const TarvikSystemState& state, std::string id)
{
    // Without an id, the first hired agent that is in the roster is taken, so agents the person
    // made are passed over here. With none hired, the first roster agent is used, and with an
    // empty roster the lookup below fails.
    if (id.empty()) {
        const auto hired = std::ranges::find_if(
            state.hired, [](const std::string& agent) { return TarvikAgentRoster::entry(agent).has_value(); });
        if (hired != state.hired.end())
            id = *hired;
        else if (!TarvikAgentRoster::builtIn().empty())
            id = TarvikAgentRoster::builtIn().front().id();
    }
    const auto found = agentOf(state, id);
    if (!found)
        return std::nullopt;
    const auto& [look, config] = *found;
    ChatSubject subject;
    subject.peer = {id, look.name, config.identity.handle, TarvikChatPeer::Agent{look}, TarvikPresence::online};
    subject.summary = config.identity.summary;
    subject.configs.emplace(id, config);
    return subject;
}

std::optional<ChatSubject> teamSubject(const TarvikSystemState& state, const std::string& id)
{
    // An id that is given must match, or there is no subject; falling back to another team would
    // hide a mistyped id. Only an empty id picks the last team of the list, or the sample when
    // there are no teams.
    std::optional<TarvikTeamSummary> team;
    if (!id.empty()) {
        const auto found = std::ranges::find(state.teams, id, &TarvikTeamSummary::id);
        if (found == state.teams.end())
            return std::nullopt;
        team = *found;
    } else if (!state.teams.empty()) {
        team = state.teams.back();
    } else {
        // Nothing to show a team chat with: a team of the first three roster agents, named as a sample.
        TarvikTeamSummary sample{"sample", "Sample team", {}, {}};
        // The loop walks the whole roster but adds only while there are fewer than three members,
        // so a shorter roster gives a smaller team.
        for (const auto& entry : TarvikAgentRoster::builtIn())
            if (sample.agentIDs.size() < 3)
                sample.agentIDs.push_back(entry.id());
        team = sample;
    }
    ChatSubject subject;
    // The member count comes from the id list, so it includes members that the loop below cannot
    // resolve.
    subject.peer = {"team:" + team->id,
                    team->name,
                    {},
                    TarvikChatPeer::Team{static_cast<int>(team->agentIDs.size())},
                    TarvikPresence::online};
    for (const auto& member : team->agentIDs)
        if (const auto found = agentOf(state, member)) {
            subject.teamLooks.push_back(found->first);
            subject.configs.emplace(member, found->second);
        }
    // Moved only now, because the peer and the member loop above still read it.
    subject.team = std::move(team);
    return subject;
}

bool signedIn(const TarvikMacModel& model)
{
    // Decides between sample and real work in chatReply and planWalk; chatMake does not ask it.
    return model.auth.stage().kind == TarvikOrbAuth::Stage::Kind::signedIn;
}

std::string sampleAnswer(const std::string& name, const std::string& text)
{
    return "(A sample answer: sign in on this computer for " + name + "'s real reply.) You wrote: “" +
           tarvik::text::trimmingWhitespaceAndNewlines(text) + "”. " + name +
           " would answer that here, and can build an app when you ask it to make one.";
}

// The closing text of a build: its narration, else its thought, else its questions.
std::string closingText(const TarvikAgentBuildResult& result)
{
    std::vector<std::string> said;
    // Beats without text are left out so that joining adds no double spaces: "Added a list.", an
    // empty beat and "Done." give "Added a list. Done."
    for (const auto& beat : result.narration)
        if (beat.text && !beat.text->empty())
            said.push_back(*beat.text);
    if (!said.empty())
        return tarvik::text::joined(said, " ");
    if (!result.thought.empty())
        return result.thought;
    std::vector<std::string> questions;
    for (const auto& question : result.questions)
        questions.push_back(question.prompt);
    return tarvik::text::joined(questions, "\n");
}

std::string samplePlan(const TarvikDriveSurface& surface)
{
    // A step is added only for a kind of element the surface has, and it names the first of that
    // kind. A surface with one screen and two buttons gives an "open" and a "tap" step; one with
    // nothing gives an empty array.
    tarvik::json::Value plan = tarvik::json::Value::array();
    if (!surface.screens.empty())
        plan.push_back({{"say", "This is where the app starts."}, {"do", "open"}, {"what", surface.screens.front()}});
    if (!surface.fields.empty())
        plan.push_back(
            {{"say", "You type here."}, {"do", "type"}, {"what", surface.fields.front()}, {"text", "Sample"}});
    if (!surface.buttons.empty())
        plan.push_back({{"say", "And this button does the work."}, {"do", "tap"}, {"what", surface.buttons.front()}});
    return tarvik::json::dump(plan);
}

// The sample file requests of -demoFileRequests: two an Always can cover, two it cannot.
std::vector<TarvikFileRequest> sampleRequests()
{
    using Action = TarvikFileRequest::Action;
    // Every call makes new random ids, so the same samples put to two chats remain separate
    // requests.
    return {
        {tarvik::Uuid::random(), Action::edit, "Sources/App.swift", true, "To add the streak counter (sample data)."},
        {tarvik::Uuid::random(), Action::create, "Sources/Streaks.swift", true,
         "A new file for streaks (sample data)."},
        {tarvik::Uuid::random(), Action::run, "make test", true, "To check the change (sample data)."},
        {tarvik::Uuid::random(), Action::delete_, "../notes.txt", false, "An old note (sample data)."},
    };
}

bool& fileRequestsAsked()
{
    // Handed out by reference so that askFileRequests can set it. makeOwner reads it for chats
    // that open later.
    static bool asked = false;
    return asked;
}

std::vector<std::weak_ptr<TarvikAgentChatModel>>& openChats()
{
    // Weak pointers, so this list does not keep a chat alive after its owner is gone; an entry
    // that no longer locks is passed over.
    static std::vector<std::weak_ptr<TarvikAgentChatModel>> chats;
    return chats;
}

void askSampleRequests(TarvikAgentChatModel& chat)
{
    // The mode is set before the requests go in, so that they meet a policy that asks.
    chat.permissions.mutate([](TarvikPermissionPolicy& policy) { policy.mode = TarvikPermissionMode::ask; });
    for (const auto& request : sampleRequests())
        chat.mayTouch(request);
}

// The owner's side of one chat: the model, and the workers its replies, builds and walks run on.
// Ending it stops them.
struct ChatOwner {
    // The callbacks hold this weakly and lock it only for the length of a call, so the owner's
    // reference is the lasting one. Members are destroyed in reverse order, so the model goes
    // before the handoff.
    std::shared_ptr<tarvik::WorkHandoff> work;
    // The model stores callbacks that need the model itself; they reach it through a weak pointer,
    // since a shared one would form a cycle and keep it alive.
    std::shared_ptr<TarvikAgentChatModel> model;
};

// Answers a turn: a sample answer after a pause when no one is signed in, else the model's reply
// over the last turns, its spend kept in the ledger.
TarvikAgentChatModel::Reply chatReply(TarvikMacModel* model, std::weak_ptr<tarvik::WorkHandoff> work,
                                      std::shared_ptr<std::weak_ptr<TarvikAgentChatModel>> self,
                                      std::shared_ptr<const std::map<std::string, TarvikAgentConfig>> configs)
{
    return [model, work, self, configs](std::string text, std::optional<std::string> member, std::stop_token,
                                        TarvikAgentChatModel::Done done) {
        const auto worker = work.lock();
        const auto chat = self->lock();
        // With the owner gone there is no one to answer, so the turn is dropped without calling
        // done.
        if (!worker || !chat)
            return;
        // In a team chat the member's id picks the configuration; with one agent the peer id does.
        // A team turn without a member looks for "team:…", finds nothing, and goes on with the
        // team's name and an empty system text.
        const auto config = configs->find(member.value_or(chat->peer().id));
        const std::string name = config != configs->end() ? config->second.identity.name : chat->peer().name;
        if (!signedIn(*model)) {
            worker->start([done, name, text](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                // A stopped pause returns an empty job, so no answer is delivered.
                if (!tarvik::sleepFor(sampleDelay, stop))
                    return {};
                return [done, answer = sampleAnswer(name, text)] { done(answer); };
            });
            return;
        }
        const std::string system = config != configs->end() ? TarvikPromptBuilder::system(config->second) : "";
        std::vector<TarvikLinkTurn> turns;
        const auto& messages = chat->messages.peek();
        const tarvik::Uuid chatID = tarvik::Uuid::random();
        // With 20 messages the copy starts at index 4 and takes the last 16; with 10 it starts at
        // the first. The turns are copied before the worker starts, so the job never reads the
        // live message list.
        for (auto it = messages.size() > replyTurns ? messages.end() - replyTurns : messages.begin();
             it != messages.end(); ++it) {
            // An agent's message keeps the agent's id so that team members can be told apart; any
            // other author is sent as the person.
            const auto* agent = std::get_if<TarvikChatMessage::Agent>(&it->author);
            turns.push_back({tarvik::Uuid::random(), chatID, chat->peer().name,
                             agent ? TarvikLinkTurn::Author::tarvik : TarvikLinkTurn::Author::person, it->text, it->at,
                             agent ? std::optional(agent->id) : std::nullopt, std::nullopt});
        }
        const std::string modelName = TarvikModel::resolvedName(model->library.peek().settings.modelName);
        worker->start([model, done, name, system, turns, modelName](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            std::optional<std::int64_t> balance;
            std::optional<TarvikMacReply> answer;
            std::string failure;
            try {
                const auto token = model->auth.accessToken(stop);
                if (!token)
                    throw TarvikMacRunError::signedOut();
                // The credits are written straight into the job's local, which is read only after
                // the reply has returned or thrown.
                TarvikMacChatRun::Listener listener{.credits = [&balance](std::int64_t credits) { balance = credits; }};
                answer = TarvikMacChatRun::reply(turns, system, modelName, *token, listener, {}, stop);
            } catch (const std::exception& error) {
                // A failure after a stop is a result of the stop, so it is not shown. Any other
                // one is kept as text and delivered in place of an answer.
                if (stop.stop_requested())
                    return {};
                failure = error.what();
            }
            return [model, done, name, modelName, balance, answer, failure] {
                // Noted before the answer is checked, so a balance reported ahead of a failed
                // reply still reaches the wallet.
                if (balance)
                    model->wallet.note(*balance);
                if (!answer)
                    return done(failure);
                // The counts stay at their default unless both sides were reported, and a negative
                // count is taken as 0: an input of -1 with an output of 40 is recorded as 0 and
                // 40.
                TarvikTokenCount tokens;
                if (answer->input && answer->output)
                    tokens = TarvikTokenCount(std::max<std::int64_t>(*answer->input, 0),
                                              std::max<std::int64_t>(*answer->output, 0));
                TarvikSpend spend(tarvik::Uuid::random(), model->clock().now(), tokens, 0, name + " · " + modelName);
                // The wallet and the library are changed in this returned closure, not in the body
                // of the worker's job.
                model->library.mutate(
                    [&spend](TarvikMacLibrary& library) { library.settings.ledger.record(std::move(spend)); });
                done(answer->text);
            };
        });
    };
}

// Builds the app asked for, revising the chat's document, and notes the build for the diff demo.
TarvikAgentChatModel::Make chatMake(std::weak_ptr<tarvik::WorkHandoff> work,
                                    std::shared_ptr<std::weak_ptr<TarvikAgentChatModel>> self)
{
    return [work, self](std::string request, TarvikAgentChatModel::CursorCallback, std::stop_token,
                        TarvikAgentChatModel::Done done) {
        const auto worker = work.lock();
        const auto chat = self->lock();
        if (!worker || !chat)
            return;
        // The document is copied when the request is made. The build revises that copy, and the
        // same copy is later given to the diff demo as the state before the build.
        worker->start(
            [self, done, request, revising = chat->document.peek()](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                std::optional<TarvikAgentBuildResult> result;
                const auto attempt = galleryBuilderAttempt(
                    stop, [&] { result = TarvikGalleryBuilder::make().builder->build(request, revising, stop); });
                // No value means the build was stopped, so nothing is delivered. An empty string
                // is success and leaves the failure text unused.
                if (!attempt)
                    return {};
                const std::string failure = *attempt;
                return [self, done, result, failure, revising] {
                    // Locked again because the chat may have ended during the build. The build is
                    // still noted for the diff demo then; only setting the document is skipped.
                    const auto chat = self->lock();
                    if (!result)
                        return done(failure);
                    TarvikDiffDemo::noteBuild(*result, revising);
                    // Only a result that carries a document replaces the chat's; one with nothing
                    // but questions leaves the current app in place.
                    if (chat && result->document)
                        chat->document = *result->document;
                    done(closingText(*result));
                };
            });
    };
}

std::shared_ptr<ChatOwner> makeOwner(TarvikMacModel& central, ChatSubject subject)
{
    auto owner = std::make_shared<ChatOwner>();
    owner->work = std::make_shared<tarvik::WorkHandoff>(central.queue().poster());
    // The callbacks have to be made before the model exists, so they share this empty slot, which
    // is filled right after the model is created. Until then a lock on it gives null.
    auto self = std::make_shared<std::weak_ptr<TarvikAgentChatModel>>();
    TarvikMacModel* model = &central;
    const std::weak_ptr<tarvik::WorkHandoff> work = owner->work;
    const std::string key = subject.peer.id;
    const auto configs = std::make_shared<const std::map<std::string, TarvikAgentConfig>>(subject.configs);

    // Messages kept under the same key become the start of the chat; without any it starts empty.
    owner->model = TarvikAgentChatModel::create(subject.peer,
                                                stateOf(central).chats.contains(key) ? stateOf(central).chats.at(key)
                                                                                     : std::vector<TarvikChatMessage>{},
                                                chatReply(model, work, self, configs), chatMake(work, self),
                                                {.queue = &central.queue(), .clock = &central.clock()});
    *self = owner->model;
    owner->model->planWalk = [model, work](TarvikDriveSurface surface, std::stop_token,
                                           TarvikAgentChatModel::Done done) {
        const auto worker = work.lock();
        if (!worker)
            return;
        // The sample plan needs no worker, so it is answered within the call itself.
        if (!signedIn(*model)) {
            done(samplePlan(surface));
            return;
        }
        worker->start([surface, done](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            std::string reply;
            try {
                const TarvikAppBuilderAgent agent = TarvikAppBuilderAgent::withKeptKeys(
                    std::make_shared<tarvik::http::CurlHttpClient>());
                reply = agent.converse({{"user", TarvikDrivePlanner::requestFor(surface)}},
                                       TarvikDrivePlanner::instructionFor(surface), {}, std::nullopt, stop);
            } catch (const std::exception&) {
                // Only a stop ends without an answer. After any other failure the reply stays
                // empty and is still delivered, so the caller is not left waiting.
                if (stop.stop_requested())
                    return {};
            }
            return [done, reply] { done(reply); };
        });
    };
    owner->model->team = subject.team;
    owner->model->teamLooks = subject.teamLooks;
    owner->model->summary = subject.summary;
    // Saves under the key that makeOwner reads above, which is how a chat opened again finds its
    // messages.
    owner->model->onChange = [model, key](const std::vector<TarvikChatMessage>& messages) {
        model->keepChat(key, messages);
    };
    openChats().push_back(owner->model);
    // Covers a chat that opens after the requests were asked for; askFileRequests itself reaches
    // those already open.
    if (fileRequestsAsked())
        askSampleRequests(*owner->model);
    return owner;
}

View unknownPage(ViewContext& context, const std::string& sentence)
{
    return Text(sentence)
        .font(TarvikTokens::Typography::body())
        .foregroundColor(tarvik::themed(context, TarvikTokens::Colors::textSecondary()))
        .padding(24)
        .frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::canvas())));
}

struct ChatPage {
    TarvikMacModel* central;
    std::optional<ChatSubject> subject;
    std::string missing;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        // Checked first, because the factory below dereferences the subject.
        if (!subject)
            return unknownPage(context, missing);
        TarvikMacModel* model = central;
        // The owner is made in the state's factory and not directly in the body, so the chat and
        // its workers belong to the view's state and not to a single pass through body.
        const auto owner = context.lazyState<std::shared_ptr<ChatOwner>>(
            "owner", [model, this] { return makeOwner(*model, *subject); });
        return View(TarvikAgentChatScreen{owner.get()->model, close});
    }
};

} // namespace

View TarvikAgentChatDemo::make(TarvikMacModel& model, Kind kind, const std::string& value, std::function<void()> close)
{
    const TarvikSystemState& state = stateOf(model);
    // The subject is looked up once, here, and the page keeps its own copy, so later changes to
    // the roster do not alter this view. The page also keeps a plain pointer to the model, which
    // therefore has to outlive it.
    auto subject = kind == Kind::agent ? agentSubject(state, value) : teamSubject(state, value);
    const std::string missing = kind == Kind::agent ? "There is no agent with the id “" + value + "” on this computer."
                                                    : "There is no team with the id “" + value + "” on this computer.";
    return View(ChatPage{&model, std::move(subject), missing + " The messenger (-demoMessenger) lists every chat.",
                         std::move(close)});
}

void TarvikAgentChatDemo::askFileRequests()
{
    // The samples are asked for once per process; a second call must not put the same questions to
    // the open chats again.
    if (fileRequestsAsked())
        return;
    fileRequestsAsked() = true;
    for (const auto& weak : openChats())
        if (const auto chat = weak.lock())
            askSampleRequests(*chat);
}

void openGalleryChat(TarvikMacModel& model, const TarvikChatPeer& peer)
{
    // Owns the windows, at most one per peer id, beyond the end of this call.
    static std::map<std::string, std::unique_ptr<WindowHost>> windows;
    // A visible window is brought forward instead of opening a second chat on the same messages.
    // One that was closed or hidden stays in the map until the insert at the end replaces it.
    if (const auto open = windows.find(peer.id); open != windows.end() && open->second->window()->isVisible()) {
        open->second->window()->raise();
        open->second->window()->requestActivate();
        return;
    }
    const bool team = std::holds_alternative<TarvikChatPeer::Team>(peer.kind);
    // teamSubject searches by the bare id and puts the prefix back on the peer, so "team:abc" is
    // passed on as "abc", with 5 being the length of the prefix.
    const std::string id = team && peer.id.starts_with("team:") ? peer.id.substr(5) : peer.id;
    // The close callback is needed to build the window it closes, so it shares this pointer, which
    // is set once the window exists. QPointer turns null when the window is destroyed, making a
    // late call harmless.
    auto shown = std::make_shared<QPointer<QWindow>>();
    const auto close = [shown] {
        // Queued so that the close runs from the event loop, after the handler that asked for it
        // has returned.
        if (*shown)
            QMetaObject::invokeMethod(shown->data(), &QWindow::close, Qt::QueuedConnection);
    };
    auto window = std::make_unique<WindowHost>(
        TarvikAgentChatDemo::make(model, team ? TarvikAgentChatDemo::Kind::team : TarvikAgentChatDemo::Kind::agent, id,
                                  close),
        WindowOptions{
            .title = peer.name,
            .defaultSize = {390, 844},
            .minimumSize = {320, 480},
            .environment = TarvikDesktopAppearance::read().environment(),
        });
    *shown = window->window();
    window->show();
    windows.insert_or_assign(peer.id, std::move(window));
}

std::optional<std::string> galleryBuilderAttempt(const std::stop_token& stop, const std::function<void()>& work)
{
    // There are three outcomes: an empty string for success, a text for a failure, and no value
    // for a stop. Callers must tell the empty string from the missing value.
    try {
        work();
        return std::string();
    } catch (const TarvikAgentError& error) {
        // Caught ahead of the general case to use the error's own description. It is reported even
        // when a stop was requested, unlike the exceptions below.
        return error.errorDescription();
    } catch (const std::exception& error) {
        if (stop.stop_requested())
            return std::nullopt;
        return std::string(error.what());
    }
}

TarvikGalleryBuilder TarvikGalleryBuilder::make()
{
    // Creating the real builder can throw TarvikAgentError; the sample builder then takes over
    // with the habit tracker app, and the second value tells the two apart. Other exceptions pass
    // through to the caller.
    try {
        return {std::make_unique<TarvikAppBuilderAgent>(std::make_shared<tarvik::http::CurlHttpClient>()), false};
    } catch (const TarvikAgentError&) {
        return {std::make_unique<MockBuilder>(TarvikAppExample::habitTracker(), std::chrono::seconds(1)), true};
    }
}
