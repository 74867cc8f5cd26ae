/*
 * Carries one question from the person through to a stored answer. `ask` files the message and
 * sets the budgets, `answer` opens a bubble and a stop source, and `ReplyLoop` then fetches a
 * token, lets the router choose who answers, calls the model and sorts what came back before
 * `carryOut` takes over. Slow calls run on workers and return a closure that goes on with the
 * model, so each stage looks at the step's stop source again before acting. The visible state is
 * `live`: partial text is matched to it by bubble id, and finishing, failing or stopping decides
 * whether that text becomes a turn in the chat.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "TarvikKit/Team/PromptBuilder.hpp"
#include "TarvikMacApp/AgentTools/ComputerUse.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/ReplyLoop.hpp"
#include "TarvikMacApp/Pipeline/Brief.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Team/SystemState.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Counted in characters as a reader sees them, not in bytes, both for titles cut from a question
// and for those cut from an answer.
constexpr std::int64_t replyTitleLength = 40;
// The dispatcher always asks the same small, quick model, whatever the person chose.
constexpr std::string_view replyDispatchModel = "Claude Haiku 4.5";
constexpr std::size_t replyCreditedSources = 10;
// Closes the text of a reply that ended before the model finished it.
constexpr std::string_view replyCutOffMark = "\n\n*— cut off*";

const std::string replyFolderParagraph =
    "Never write out a command's output yourself, and never imitate the way results are shown in this "
    "conversation. Ask for the command to run and wait for what actually comes back. A made-up result is "
    "indistinguishable from a real one until somebody relies on it.";

// Spaces and line breaks alone count as blank. `replied` uses this to tell a reply worth storing
// from one that merely carries a call.
bool replyIsBlank(const std::string& text)
{
    return tarvik::text::trimmingWhitespaceAndNewlines(text).empty();
}

} // namespace

// ---- Asking and answering ----

void TarvikMacModel::ask(const std::string& message, const std::string& agent)
{
    // One reply at a time: while the current task has not been stopped, a new question is dropped
    // without a word. A failed bubble keeps its task too, which is why `askFromCompanion` calls
    // `clearFailure` before asking. A bubble whose task is gone or stopped is cleared and the
    // question asked again; the second pass finds `live` empty, so it goes no deeper.
    if (live.peek()) {
        if (replyTask && !replyTask->stop_requested())
            return;
        live = std::nullopt;
        replyTask.reset();
        return ask(message, agent);
    }
    const tarvik::Uuid chat = openChatID.peek().value_or(tarvik::Uuid::random());
    // A title of exactly 40 characters stays whole; one of 41 becomes its first 40 followed by an
    // ellipsis. Cutting by character keeps an accented letter or an emoji from being split.
    std::string title = message;
    if (static_cast<std::int64_t>(tarvik::text::graphemeCount(message)) > replyTitleLength)
        title = tarvik::text::prefix(message, replyTitleLength) + "…";
    remember({tarvik::Uuid::random(), chat, title, TarvikLinkTurn::Author::person, message, m_services.clock->now(),
              std::nullopt, std::nullopt});
    // The budgets and the source list belong to the question, not to a single step. `answer`
    // leaves them alone, so a further step started through it works with what is left instead of a
    // fresh allowance.
    commandsLeft = 5;
    toolsLeft = 6;
    sourcesThisTurn.clear();
    searchesThisTurn = 0;
    answer(message, agent, openChatID.peek().value_or(chat), 0);
}

// Begins one step of the loop. Everything the step needs later is copied into `Step`, because its
// stages run after this call has returned and the chat or the settings may have changed by then.
void TarvikMacModel::answer(const std::string& input, const std::string& agent, const tarvik::Uuid& chat, int hop)
{
    ReplyLoop::Step step;
    step.input = input;
    step.agent = agent;
    step.chat = chat;
    step.hop = hop;
    if (const auto known = library.peek().chat(chat))
        step.turns = known->turns;
    step.model = TarvikModel::resolvedName(library.peek().settings.modelName);
    step.bubble = tarvik::Uuid::random();
    // The empty bubble goes up before any work starts, so there is something to show while the
    // token and the router are waited for. Its id is the step's, which is how later text finds it.
    live = Live{step.bubble, chat, agent, "", std::nullopt};
    // Copies of a stop source share one state, so a stop requested through `replyTask` reaches
    // this step even after `replyTask` itself has been reset or replaced.
    replyTask = step.task;
    m_replyAccount = signedInAccount();
    ReplyLoop::onMain(*this, [step = std::move(step)](TarvikMacModel& model) { ReplyLoop::start(model, step); });
}

// ---- The reply step ----

void TarvikMacModel::ReplyLoop::start(TarvikMacModel& model, Step step)
{
    // Fetching a token may wait on the network, so it happens on a worker; the model is touched
    // again in the closure handed back.
    onWorker(model, step.task.get_token(), [&auth = model.auth, step](std::stop_token stop) -> Resume {
        std::optional<std::string> token = auth.accessToken(stop);
        return [step, token = std::move(token)](TarvikMacModel& model) { tokenArrived(model, step, token); };
    });
}

void TarvikMacModel::ReplyLoop::tokenArrived(TarvikMacModel& model, const Step& step,
                                             const std::optional<std::string>& token)
{
    // A step stopped while its token was fetched ends here; stopping has dealt with the bubble.
    if (step.task.stop_requested())
        return;
    // Without a token nothing can be asked. The message tells a server that did not answer from a
    // person who is signed out, since each calls for a different remedy.
    if (!token)
        return model.finish((model.auth.backendWasUnreachable() ? TarvikMacRunError::backendUnreachable()
                                                                : TarvikMacRunError::signedOut())
                                .errorDescription());
    // In a team's chat the router picks who of the members answers; in any other chat, who of the
    // hired agents does.
    const auto teamOfChat = model.teamStore.team(step.agent);
    // `handoffTeam` starts with "orb", so a size above one means that somebody is hired. With
    // nobody hired the router would have no one to choose, and the question goes straight to the
    // model.
    const std::vector<std::string> team = teamOfChat ? teamOfChat->members : handoffTeam(model);
    const bool routed = teamOfChat ? !team.empty() : step.agent == "orb" && team.size() > 1;
    // Routing happens at hop 0 alone. A later hop already names its agent, and asking the router
    // again could send the question elsewhere.
    if (!routed || step.hop != 0)
        return callModel(model, step, *token, step.agent);

    // The agents known to the app come first, then those the person created. A created agent whose
    // id is already listed is not added twice, so the router sees each of them once.
    std::vector<std::string> catalogue = TarvikOrbCopy::everyone();
    for (const auto& created : model.team.peek()->created.peek())
        if (std::find(catalogue.begin(), catalogue.end(), created.first) == catalogue.end())
            catalogue.push_back(created.first);
    // The dispatcher's question reads the agent catalogue, which lives here; only the call waits.
    const std::string prompt = TarvikMacRouting::prompt(step.input, team, catalogue);
    onWorker(model, step.task.get_token(),
             [step, prompt, team, catalogue, token = *token,
              connection = model.m_services.connection](std::stop_token stop) -> Resume {
                 auto decision = TarvikMacRouting::decide(prompt, team, catalogue, token, replyDispatchModel, stop,
                                                          connection);
                 return [step, token, decision = std::move(decision)](TarvikMacModel& model) {
                     decided(model, step, token, decision);
                 };
             });
}

void TarvikMacModel::ReplyLoop::decided(TarvikMacModel& model, Step step, const std::string& token,
                                        const std::optional<TarvikMacRouting::Decision>& decision)
{
    // Without a decision the router answers itself, and says nothing about it.
    std::string answering = "orb";
    if (model.teamStore.team(step.agent)) {
        // A team's chat stays with its team: a member answers, or the team as a whole when the
        // router picks nobody; nobody from outside is hired into it.
        answering = step.agent;
        // Naming "orb" means the router picked nobody, so the team's own id stays in `answering`
        // and `brief` later describes the team as a whole.
        if (decision && decision->agent != "orb") {
            model.note(*decision, step.chat);
            answering = decision->agent;
        }
    } else if (decision && decision->agent != "orb") {
        model.note(*decision, step.chat);
        answering = decision->agent;
    } else if (decision && decision->createInstead) {
        // A wish for an agent that does not exist leaves a note and nothing more: `answering` is
        // still "orb", which then answers the question as well as it can.
        model.noteCreate(*decision->createInstead, step.chat);
    } else if (decision && decision->suggested) {
        // The suggested agent is hired before the note says so, and before `callModel` reads the
        // team, so that the new agent is already part of it when hand-offs are checked.
        model.hire(*decision->suggested);
        model.noteHired(*decision->suggested, step.chat);
        model.live = Live{tarvik::Uuid::random(), step.chat, *decision->suggested, "", std::nullopt};
        answering = *decision->suggested;
    }
    if (step.task.stop_requested())
        return;
    // The answer gets a bubble of its own under the name of whoever was chosen. The id is set in
    // `step` and in `live` together; if they differed, `showPartial` would discard every piece of
    // the reply.
    step.bubble = tarvik::Uuid::random();
    model.live = Live{step.bubble, step.chat, answering, "", std::nullopt};
    callModel(model, std::move(step), token, answering);
}

void TarvikMacModel::ReplyLoop::callModel(TarvikMacModel& model, Step step, const std::string& token,
                                          const std::string& agent)
{
    Work work;
    work.agent = agent;
    work.chat = step.chat;
    work.hop = step.hop;
    // Hand-off lines are read against the team as it was when the step began, once, not at every
    // streamed piece.
    work.team = std::make_shared<const std::vector<std::string>>(handoffTeam(model));
    std::vector<std::string> colleagues;
    // Hops 0 and 1 may pass the question on; from hop 2 the colleagues stay empty and no
    // permission is given, which keeps agents from handing a question round in circles. The agent
    // is taken out of its own list so that it is not offered itself.
    if (step.hop < 2) {
        colleagues = *work.team;
        std::erase(colleagues, agent);
        work.handoffAllowed = true;
    }
    std::string system = model.brief(agent, colleagues);

    // A computer and a folder can both be present, and then the folder's paragraph is the one
    // added. With no commands left neither text is, so the model is not told how to use something
    // it can no longer ask for.
    work.computer = model.runningComputer();
    if (model.workHere.peek())
        work.folder = TarvikMacHere::folder();
    const auto tools = TarvikMacAgentTools::available(work.computer, work.folder, model.commandsLeft);
    if (!work.folder && work.computer && model.commandsLeft >= 1) {
        if (const auto rule = TarvikMacComputerUse::rule(model.commandsLeft))
            system += "\n\n" + *rule;
    } else if (work.folder && model.commandsLeft >= 1) {
        system += "\n\n" + replyFolderParagraph;
    }
    const auto connected = TarvikConnectorRegistry::shared().connected();
    system += "\n\n" + TarvikMacChatRun::reach({connected.begin(), connected.end()});

    // The chat is read again because the router's note may have been added since the step began.
    // The turns copied at the start serve when the library no longer has the chat.
    const auto known = model.library.peek().chat(step.chat);
    const auto conversation = TarvikMacChatRun::conversation((known ? known->turns : step.turns).elements(), step.input,
                                                             step.chat);

    // The worker gets copies of what it uses and a weak handle to the model. Pieces of text are
    // posted to the main queue one by one, and one that arrives after the model has gone finds the
    // handle empty and is dropped.
    onWorker(model, step.task.get_token(),
             [step, token, agent, work = std::move(work), system, tools, conversation,
              post = model.m_services.queue->poster(), self = std::weak_ptr<TarvikMacModel*>(model.m_self),
              connection = model.m_services.connection](std::stop_token stop) mutable -> Resume {
                 std::optional<std::int64_t> balance;
                 const TarvikMacChatRun::Listener listener{
                     .partial =
                         [&post, &self, chat = step.chat, bubble = step.bubble,
                          team = work.team](std::string_view piece, std::size_t at) {
                             post([self, chat, bubble, team, piece = std::string(piece), at] {
                                 if (const auto alive = self.lock(); alive && *alive)
                                     showPartial(**alive, chat, bubble, *team, piece, at);
                             });
                         },
                     .credits = [&balance](std::int64_t credits) { balance = credits; },
                 };
                 // Holds either the reply or the text of what went wrong. An exception is turned
                 // into text here, so that a failed call comes back through the same path as a
                 // good one and `replied` can show it in the bubble.
                 std::variant<TarvikMacReply, std::string> outcome;
                 try {
                     outcome = TarvikMacChatRun::reply(conversation, system, step.model, token, listener, tools, stop,
                                                       connection);
                 } catch (const std::exception& error) {
                     outcome = std::string(error.what());
                 }
                 return [step, agent, work, outcome = std::move(outcome), balance](TarvikMacModel& model) {
                     // The balance is noted before `replied` looks for a stop or a failure,
                     // because the credits are spent whichever way the reply ended.
                     if (balance)
                         model.wallet.note(*balance);
                     replied(model, step, agent, work, outcome);
                 };
             });
}

void TarvikMacModel::ReplyLoop::showPartial(TarvikMacModel& model, const tarvik::Uuid& chat, const tarvik::Uuid& bubble,
                                            const std::vector<std::string>& team, std::string_view piece,
                                            std::size_t at)
{
    // Only the bubble the text was produced for takes it: a partial that arrives after its step was
    // stopped or moved on must not land on the next bubble of the same chat.
    const auto& shown = model.live.peek();
    if (!shown || shown->chat != chat || shown->id != bubble)
        return;
    // `m_streamed` remembers how far the raw text has been read, so that a long reply is not
    // scanned from the start for each piece. `raw` is what the model sent, while the bubble's text
    // may lack instruction lines.
    Streamed& streamed = model.m_streamed;
    // A new bubble, or a new attempt at the same reply, starts the text afresh.
    if (streamed.bubble != bubble || at != streamed.raw.size()) {
        // `at` is where the piece belongs in the raw reply. With 12 bytes held, a piece at 12 is
        // appended and one at 0 starts again. Any other position means a gap: the text is cleared
        // and pieces are ignored until one arrives at 0.
        streamed = Streamed();
        streamed.bubble = bubble;
        if (at != 0)
            return;
    }
    std::string& raw = streamed.raw;
    const std::size_t from = raw.size();
    raw += piece;
    // Scans the new bytes alone. For "Hi\n@x", the line break marks "Hi" as the last ordinary
    // line, starting at 0, and the next line begins at 3 with '@', so an instruction is now last.
    // A blank line changes neither mark, so an instruction followed by empty lines still counts as
    // last.
    for (std::size_t index = from; index < raw.size(); ++index) {
        const char c = raw[index];
        if (c == '\n') {
            if (streamed.lineFirst) {
                streamed.instructionLast = raw[*streamed.lineFirst] == '@';
                if (!streamed.instructionLast)
                    streamed.lastOrdinary = streamed.lineStart;
            }
            streamed.lineStart = index + 1;
            streamed.lineFirst.reset();
        } else if (!streamed.lineFirst && c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') {
            streamed.lineFirst = index;
        }
    }
    const bool instructionLast = streamed.lineFirst ? raw[*streamed.lineFirst] == '@' : streamed.instructionLast;

    // A command or hand-off line can only be among the lines after the last ordinary one, and
    // only while an instruction is the last line written: then only those lines are read again.
    std::size_t keep = raw.size();
    std::string tail;
    if (instructionLast) {
        // The window starts at the last ordinary line itself, not after it. The text goes through
        // the same two parsers as in `replied`, command first and hand-off second, so that the
        // bubble hides what the stored turn will leave out.
        const std::string_view window = std::string_view(raw).substr(streamed.lastOrdinary);
        const std::string asked = TarvikMacComputerUse::command(std::string(window)).first;
        std::string visible = TarvikMacRouting::handoff(asked, team).first;
        if (visible != window) {
            keep = streamed.lastOrdinary;
            if (keep > 0)
                tail = window.substr(0, window.find_first_not_of(" \t"));
            tail += visible;
        }
    }
    model.live.mutate([&](std::optional<Live>& live) {
        std::string& text = live->text;
        // `agreed` is how much of the bubble matched `raw` last time; anything after it was parsed
        // text and is written anew. With 100 bytes agreed and 110 to keep, 10 are appended. The
        // lowest of the three lengths is taken because the window may now reach back before what
        // was agreed.
        text.resize(std::min({streamed.agreed, text.size(), keep}));
        // The reader takes only what was added, unless text it has read was taken off.
        const std::size_t unchanged = text.size();
        text.append(raw, text.size(), keep - text.size());
        text += tail;
        // The reader can add text but not take it back. If it has read past the unchanged part,
        // say 85 bytes where 80 still stand, a new one reads the whole text again.
        if (!streamed.reading || streamed.reading->text().size() > unchanged)
            streamed.reading = std::make_shared<TarvikOrbMarkdown::Reader>();
        streamed.reading->append(std::string_view(text).substr(streamed.reading->text().size()));
        live->reading = streamed.reading;
    });
    streamed.agreed = keep;
}

void TarvikMacModel::ReplyLoop::replied(TarvikMacModel& model, const Step& step, const std::string& agent, Work work,
                                        const std::variant<TarvikMacReply, std::string>& outcome)
{
    if (step.task.stop_requested())
        return;
    if (const auto* failure = std::get_if<std::string>(&outcome))
        return model.finish(*failure);
    const auto& reply = std::get<TarvikMacReply>(outcome);

    std::string visible = reply.text;
    // A tool call that holds a command wins, and the text is then not searched for one. Otherwise
    // a command written as a line in the text is taken out of it and run.
    if (const auto command = reply.toolCall ? reply.toolCall->command() : std::nullopt) {
        work.command = command;
    } else {
        auto [shown, asked] = TarvikMacComputerUse::command(reply.text);
        visible = std::move(shown);
        work.command = std::move(asked);
    }
    work.toolCall = reply.toolCall;
    auto [kept, handoff] = TarvikMacRouting::handoff(visible, *work.team);
    work.handoff = std::move(handoff);
    // A reply that was nothing but an instruction leaves no text once that is removed. Its
    // original wording is then kept, so that the chat still shows what was asked for.
    if (kept.empty())
        kept = reply.text;

    // An empty reply with nothing to carry out is stored too, because otherwise the bubble would
    // wait for an answer that is not coming.
    if (!replyIsBlank(kept) || (!work.command && !work.toolCall)) {
        model.finish(TarvikMacReply{kept, reply.input, reply.output, std::nullopt}, agent, step.chat, step.model);
        work.stored = true;
        // The balance came along with the answer, but what was spent this week is read from the
        // account's ledger.
        model.refreshWallet();
    } else {
        // `finish` is skipped on this path, so the tokens are entered in the ledger here. The
        // bubble stays, emptied, while a command or tool still has budget; a command call with
        // `commandsLeft` at 0 takes it down instead.
        recordUsage(model, reply, agent, step.model);
        const bool goesOn = (work.command && model.commandsLeft >= 1) ||
                            (work.toolCall && work.toolCall->name != TarvikMacTooling::runCommand().name &&
                             model.toolsLeft >= 1);
        if (goesOn && model.live.peek()) {
            Live waiting = *model.live.peek();
            waiting.text.clear();
            waiting.reading = nullptr;
            model.live = std::move(waiting);
        } else if (!goesOn) {
            model.live = std::nullopt;
        }
    }
    carryOut(model, work);
}

// ---- Storing, failing and stopping ----

void TarvikMacModel::finish(const TarvikMacReply& reply, const std::string& agent, const tarvik::Uuid& chat,
                            const std::string& model)
{
    // The bubble goes before the turn is stored, so that the same text is not on screen twice.
    live = std::nullopt;
    std::string title = ReplyLoop::chatTitle(*this, chat);
    if (!library.peek().chat(chat))
        title = tarvik::text::prefix(reply.text, replyTitleLength);
    ReplyLoop::recordLoopTurn(*this,
                              {tarvik::Uuid::random(), chat, title, TarvikLinkTurn::Author::tarvik,
                               reply.text + credit(sourcesThisTurn), m_services.clock->now(), agent, std::nullopt});
    // Cleared once credited, or the next answer to the same question would list these sources
    // again.
    sourcesThisTurn.clear();
    ReplyLoop::recordUsage(*this, reply, agent, model);
    // Only a reply that came back whole counts as a completed run towards reviewing the agent.
    store().countRun(agent);
}

void TarvikMacModel::finish(const std::string& failure)
{
    // No bubble means the reply was stopped or taken down already, and a late failure has nothing
    // to show itself in.
    if (!live.peek())
        return;
    Live failed = *live.peek();
    // What the person already read stays in the chat; the failure shows under it.
    fileCutOff(failed);
    failed.failure = failure;
    failed.text.clear();
    failed.reading = nullptr;
    live = std::move(failed);
}

// Files text that was on screen when a reply broke off, with a mark saying so. A bubble that
// already shows a failure is left out, since `finish` filed its text before setting the failure.
void TarvikMacModel::fileCutOff(const Live& shown)
{
    if (shown.failure || shown.text.empty())
        return;
    ReplyLoop::recordLoopTurn(*this, {tarvik::Uuid::random(), shown.chat, ReplyLoop::chatTitle(*this, shown.chat),
                                      TarvikLinkTurn::Author::tarvik, shown.text + std::string(replyCutOffMark),
                                      m_services.clock->now(), shown.agent, std::nullopt});
}

void TarvikMacModel::interruptReply()
{
    if (replyTask) {
        replyTask->request_stop();
        replyTask.reset();
    }
    // The bubble is copied before `live` is cleared, because `shown` refers into the value that
    // the clearing destroys.
    if (const auto& shown = live.peek()) {
        const Live interrupted = *shown;
        live = std::nullopt;
        fileCutOff(interrupted);
    }
}

// An empty string stands for nobody signed in.
std::string TarvikMacModel::signedInAccount() const
{
    const auto& stage = auth.stage();
    return stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? stage.text : std::string();
}

TarvikMacModel::~TarvikMacModel()
{
    // A reply still streaming when the application ends keeps what it had shown.
    interruptReply();
    // The folder being read winds down before its worker is joined.
    m_folderOpening.request_stop();
}

// Unlike `interruptReply`, this stores the shown text through `finish`, without the cut-off mark.
// An empty bubble, including one that shows a failure, is just removed.
void TarvikMacModel::stop()
{
    if (replyTask) {
        replyTask->request_stop();
        replyTask.reset();
    }
    const auto& bubble = live.peek();
    if (!bubble)
        return;
    if (bubble->text.empty()) {
        live = std::nullopt;
        return;
    }
    const Live stopped = *bubble;
    // The token counts are not known for a stopped reply, so they are left empty and the ledger
    // entry gets the default count.
    finish(TarvikMacReply{stopped.text, std::nullopt, std::nullopt, std::nullopt}, stopped.agent, stopped.chat,
           TarvikModel::resolvedName(library.peek().settings.modelName));
    refreshWallet();
}

void TarvikMacModel::clearFailure()
{
    if (live.peek() && live.peek()->failure)
        live = std::nullopt;
}

// ---- What the model is told ----

std::string TarvikMacModel::brief(const std::string& agent, const std::vector<std::string>& colleagues) const
{
    if (const auto team = teamStore.team(agent))
        return TarvikMacChatRun::brief(team->name, team->members);
    // An agent the person wrote answers as its own configuration says.
    const auto& ownAgents = this->team.peek()->created.peek();
    // `team` inside the block above is the chat's team, which is why the member is reached through
    // `this`. An agent found among the created ones uses its own configuration; any other id goes
    // to the built-in brief.
    const auto own = ownAgents.find(agent);
    std::string text = own != ownAgents.end() ? TarvikPromptBuilder::system(own->second)
                                              : TarvikMacChatRun::brief(agent);
    if (const auto rule = TarvikMacRouting::handoffRule(colleagues))
        text += "\n\n" + *rule;
    if (agent != "orb")
        text += "\n\n" + TarvikMacChatRun::whenItIsNotYours(ReplyLoop::handoffTeam(*this), TarvikOrbCopy::everyone());
    return text;
}

std::optional<std::string> TarvikMacModel::runningComputer() const
{
    const auto& session = computer.peek();
    if (!session || session->state.kind() != TarvikComputerSession::State::Kind::running)
        return std::nullopt;
    return session->sandboxID;
}

// Sources that were opened come first, then those merely found, each group in its own order. Of 12
// sources with 4 read, the list holds those 4 and the first 6 of the rest. No sources give an
// empty string, so the reply stays as it was.
std::string TarvikMacModel::credit(const std::vector<TarvikMacSource>& sources)
{
    if (sources.empty())
        return {};
    std::vector<TarvikMacSource> ordered;
    std::copy_if(sources.begin(), sources.end(), std::back_inserter(ordered),
                 [](const TarvikMacSource& source) { return source.read; });
    std::copy_if(sources.begin(), sources.end(), std::back_inserter(ordered),
                 [](const TarvikMacSource& source) { return !source.read; });
    ordered.resize(std::min(ordered.size(), replyCreditedSources));
    std::string block = "\n\n**Sources**\n";
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const auto& source = ordered[index];
        if (index > 0)
            block += '\n';
        block += "- [" + source.title + "](" + source.url + ")" + (source.read ? " — read" : "");
    }
    return block;
}

// ---- The router's notes ----

void TarvikMacModel::note(const TarvikMacRouting::Decision& decision, const tarvik::Uuid& chat)
{
    std::string text = "Passing this to **" + TarvikOrbCopy::name(decision.agent) + "**";
    if (!decision.because.empty())
        text += " — " + decision.because;
    ReplyLoop::recordNote(*this, chat, std::move(text), "orb");
}

void TarvikMacModel::noteCreate(const std::string& agentName, const tarvik::Uuid& chat)
{
    ReplyLoop::recordNote(*this, chat,
                          "Nobody on your team or in the marketplace does this. It wants **" + agentName +
                              "** — you can build one from **New agent**. Here is what I can tell you meanwhile.",
                          "orb");
}

void TarvikMacModel::noteHired(const std::string& agent, const tarvik::Uuid& chat)
{
    ReplyLoop::recordNote(*this, chat,
                          "Nobody on the team does this, so I have hired **" + TarvikOrbCopy::name(agent) + "** — " +
                              TarvikOrbCopy::summary(agent) + " You can let them go from the agent marketplace.",
                          "orb");
}

// ---- Shared steps of both loops ----

void TarvikMacModel::ReplyLoop::onWorker(TarvikMacModel& model, std::optional<std::stop_token> task,
                                         std::function<Resume(std::stop_token)> work)
{
    // Each worker has its own entry, and the closure keeps the position so that it can remove that
    // entry when done. The container must therefore keep positions valid while other workers are
    // added and removed.
    auto& worker = model.m_replyWork.emplace_back();
    const auto position = std::prev(model.m_replyWork.end());
    model.onWorker(worker, [work = std::move(work), task = std::move(task), position](std::stop_token own) -> Resume {
        // Joins two reasons to stop, the worker's own and the reply's, into the one token that
        // `work` sees. `either` is declared before the callbacks so that it outlives them; a
        // callback running late would otherwise reach a destroyed object.
        std::stop_source either;
        const std::stop_callback ownStop(own, [&either] { either.request_stop(); });
        std::optional<std::stop_callback<std::function<void()>>> taskStop;
        if (task)
            taskStop.emplace(*task, std::function<void()>([&either] { either.request_stop(); }));
        return [position, resume = work(either.get_token())](TarvikMacModel& model) {
            // The worker has handed over its result and is ending; joining it takes no time.
            model.m_replyWork.erase(position);
            resume(model);
        };
    });
}

void TarvikMacModel::ReplyLoop::onMain(TarvikMacModel& model, Resume job)
{
    model.whileAlive(std::move(job));
}

void TarvikMacModel::ReplyLoop::recordLoopTurn(TarvikMacModel& model, TarvikLinkTurn turn)
{
    // Recorded while its chat is open, so that an agent-side turn never counts as unread.
    const auto noted = model.openChatID.peek();
    const tarvik::Uuid chat = turn.chat;
    model.openChatID = chat;
    model.remember(turn);
    // Puts back the chat that was open before. If none was, the chat just written to stays open.
    model.openChatID = noted ? noted : std::optional<tarvik::Uuid>(chat);
}

void TarvikMacModel::ReplyLoop::recordNote(TarvikMacModel& model, const tarvik::Uuid& chat, std::string text,
                                           std::string agent, std::optional<std::string> evidence)
{
    recordLoopTurn(model, {tarvik::Uuid::random(), chat, chatTitle(model, chat), TarvikLinkTurn::Author::tarvik,
                           std::move(text), model.m_services.clock->now(), std::move(agent), std::move(evidence)});
}

void TarvikMacModel::ReplyLoop::recordUsage(TarvikMacModel& model, const TarvikMacReply& reply,
                                            const std::string& agent, const std::string& modelName)
{
    TarvikTokenCount tokens;
    // Both counts are needed; with one missing the default count is recorded. Negative values
    // become 0, so -1 and 20 are entered as 0 and 20.
    if (reply.input && reply.output)
        tokens = TarvikTokenCount(std::max<std::int64_t>(*reply.input, 0), std::max<std::int64_t>(*reply.output, 0));
    TarvikSpend spend(tarvik::Uuid::random(), model.m_services.clock->now(), tokens, 0,
                      TarvikOrbCopy::name(agent) + " · " + modelName);
    model.library.mutate([&spend](TarvikMacLibrary& library) { library.settings.ledger.record(std::move(spend)); });
}

std::string TarvikMacModel::ReplyLoop::chatTitle(const TarvikMacModel& model, const tarvik::Uuid& chat)
{
    const auto known = model.library.peek().chat(chat);
    return known ? known->title : std::string();
}

// With no reply under way the caller gets a source that is already stopped, so work started with
// it ends at its first check.
std::stop_source TarvikMacModel::ReplyLoop::currentTask(const TarvikMacModel& model)
{
    if (model.replyTask)
        return *model.replyTask;
    std::stop_source stopped;
    stopped.request_stop();
    return stopped;
}

std::optional<tarvik::Uuid> TarvikMacModel::ReplyLoop::bubble(const TarvikMacModel& model)
{
    const auto& shown = model.live.peek();
    return shown ? std::optional<tarvik::Uuid>(shown->id) : std::nullopt;
}

// Removes the bubble if it is still the one the caller meant. An empty id matches nothing, so a
// newer reply's bubble is left in place.
void TarvikMacModel::ReplyLoop::takeDown(TarvikMacModel& model, const std::optional<tarvik::Uuid>& bubble)
{
    if (model.live.peek() && model.live.peek()->id == bubble)
        model.live = std::nullopt;
}

// The returned function refers to `auth`, which must outlive it. It asks for a token at each call,
// so a long job need not rely on the one it began with.
tarvik::backendFunction::AccessToken TarvikMacModel::ReplyLoop::tokenSource(TarvikOrbAuth& auth, std::stop_token stop)
{
    return [&auth, stop] { return auth.accessToken(stop); };
}

// "orb" is put first and is there even when nobody is hired, so the list is never empty.
std::vector<std::string> TarvikMacModel::ReplyLoop::handoffTeam(const TarvikMacModel& model)
{
    std::vector<std::string> team{"orb"};
    const auto hired = model.hiredTeam();
    team.insert(team.end(), hired.begin(), hired.end());
    return team;
}
