/*
 * Drives the Mac app's central model through whole replies, from a question asked in a chat to the
 * turns, ledger entries and provider requests it leaves behind. A typical test first queues
 * recorded answers or opens a held stream, then asks, then pumps the main queue until a condition
 * holds, and only then checks. The queue of scripted answers and the count of posts are shared
 * with other threads, so each has its own mutex. Cases of one table share a model, a ledger and a
 * provider log, so later cases compare against counts taken before they began.
 */
#include "TarvikMacApp/Model/MacModel.hpp"

#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/RecordedStream.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/OrbPet/OrbPetWindow.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace tarvik::testing {

namespace {

const std::filesystem::path replyLoopRecordings = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" /
                                                  "Model" / "Recordings";
// The backend's endpoint and the provider's handler are both built from this one path. If they
// differed, the backend's requests would miss the scripted answers.
constexpr const char* replyLoopProviderPath = "/v1/messages";

// A provider answer as it was recorded: the events of the file, as one event stream.
LoopbackReply replyLoopRecorded(const std::filesystem::path& file)
{
    std::string body;
    for (const std::string& event : recordedEvents(file))
        body += event;
    // The whole recording goes out as one body, so a reply made this way gives a test no point at
    // which to step in. Tests that act in the middle of a reply use `streamOpening` instead.
    return {.body = body, .contentType = "text/event-stream"};
}

// Reduces turns to their texts, so that one comparison covers the content, number and order of a
// conversation. Who wrote a turn is lost here and has to be checked on the turns themselves.
std::vector<std::string> replyLoopTexts(const std::vector<TarvikLinkTurn>& turns)
{
    std::vector<std::string> texts;
    for (const TarvikLinkTurn& turn : turns)
        texts.push_back(turn.text);
    return texts;
}

} // namespace

// The central model against the real local backend, whose build function forwards to a loopback
// provider that answers each request with the next recorded answer. The model's main-thread work
// runs on the test's own queue, which the test drives until what it waits for has happened.
class ReplyLoopTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        // Assigned before the base class's SetUp runs, so that the hook is in place when the
        // backend's options are made. Both outside services, the provider and the web search, are
        // pointed at loopback servers.
        configureBackend = [this](backend::BackendOptions& options) {
            options.keys.anthropic = "anthropic-test-key";
            options.endpoints.anthropic = provider.url(replyLoopProviderPath);
            options.searchURL = search.url("/search");
        };
        HostedClientFixture::SetUp();
        user = signIn("ada@example.org");
        // The refresh token is stored under the account name that TarvikOrbAuth uses, before the
        // model is built, which gives the model a session without going through a sign-in screen.
        TarvikKeychain::set(user.refresh, TarvikOrbAuth::refreshAccount);
        provider.handle(replyLoopProviderPath, [this](const LoopbackRequest&) {
            // The handler answers on the server's side while the test thread may be adding answers
            // through `script`, so both take this lock.
            std::lock_guard lock(m_answersMutex);
            // A request beyond the script gets an error at once. A loop that takes one step too
            // many then shows up as a failed reply and an extra provider call, not as a hang.
            if (m_answers.empty())
                return LoopbackReply{.status = 500, .body = R"({"error":{"message":"nothing more was recorded"}})"};
            LoopbackReply answer = std::move(m_answers.front());
            m_answers.pop_front();
            return answer;
        });
        // Runs on whichever thread posts, and only counts; the posted work itself waits until the
        // test drains the queue. The count never goes down, so a waiter can compare it with an
        // earlier reading.
        queue.setWakeHandler([this] {
            std::lock_guard lock(m_postsMutex);
            ++m_posts;
            m_posted.notify_all();
        });
        model = std::make_unique<TarvikMacModel>(scratch / "library.json", scratch.path(), services);
        // With nobody hired, a question to "orb" is answered directly in one provider call. Tests
        // of the dispatcher and of hand-offs hire agents themselves, and a hired agent left in
        // place here would add calls that the other tests do not script.
        model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents.clear(); });
    }

    void TearDown() override
    {
        // The model goes first, while the queue, the clock and the backend it was given still
        // exist. Its destruction can still do work: a reply in mid-stream has its shown text filed
        // in the library.
        model.reset();
        HostedClientFixture::TearDown();
    }

    // The provider answers the next requests with these, in order.
    void script(std::vector<LoopbackReply> answers)
    {
        // Answers are appended, never replaced. One left unused by an earlier case would be served
        // first in the next, so a case should script exactly as many as it uses up.
        std::lock_guard lock(m_answersMutex);
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }

    // What the provider and the ledger had seen before a case of a table began.
    struct Before {
        // Neither the provider's log nor the ledger is emptied between cases. In the table of
        // commands, for example, the first case makes two calls, so the second begins with `calls`
        // at 2 and expects 4 at its end.
        std::size_t calls;
        std::size_t spends;
    };

    // Starts the next case of a table in a new chat, with the provider answering `answers`.
    Before nextCase(std::vector<LoopbackReply> answers = {})
    {
        // With no chat open, the next `ask` starts a new one, so the turn counts of each case
        // begin at zero again.
        model->openChatID = std::nullopt;
        script(std::move(answers));
        return {providerCalls(), spends().size()};
    }

    // A folder on this computer holding "draft.txt", chosen for commands, with work here on.
    std::unique_ptr<TempFolder> chooseFolderWithDraft()
    {
        auto folder = std::make_unique<TempFolder>();
        folder->write("draft.txt", "an early draft");
        // The chosen folder is kept by TarvikMacHere and not by the model, so every case that
        // needs one sets its own. The caller owns the returned folder and keeps it for the whole
        // case, to look at "draft.txt" after the command was decided.
        TarvikMacHere::setFolder(folder->path());
        model->workHere = true;
        return folder;
    }

    // Runs the model's main-thread work until `done` holds, or gives up after half a minute.
    bool settle(const std::function<bool()>& done)
    {
        // `done` is tested before each wait, so a condition that already holds returns without
        // running any queued work; a test that needs that work applied must drain the queue
        // itself. The limit counts rounds, 300 of up to 100 ms each, and a busy queue can use them
        // up sooner than the full time.
        for (int round = 0; round < 300 && !done(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        return done();
    }

    // Read this before the action whose post is awaited, and pass the result to
    // `waitForPostAfter`.
    std::size_t posts()
    {
        std::lock_guard lock(m_postsMutex);
        return m_posts;
    }

    // Waits until some thread has posted work after `count` posts, without running it.
    bool waitForPostAfter(std::size_t count)
    {
        // The predicate compares with the caller's earlier count, so a post that lands before the
        // wait begins is still noticed, and a spurious wake-up is not mistaken for one. After ten
        // seconds without a post the result is false.
        std::unique_lock lock(m_postsMutex);
        return m_posted.wait_for(lock, std::chrono::seconds(10), [&] { return m_posts > count; });
    }

    // The provider streams a recording's opening (the message start, the block start and the first
    // piece of text) and holds the rest back for `sendUnapplied`.
    struct HeldStream {
        std::shared_ptr<LoopbackServer::Stream> stream;
        std::vector<std::string> events;
    };
    // Called before the question is asked, so that the stream is in place when the request
    // arrives. The recording must hold at least four events: indexes 0 to 2 are sent here and
    // index 3 by `sendUnapplied`, with no bounds check.
    HeldStream streamOpening(const std::string& recording)
    {
        HeldStream held{provider.stream(replyLoopProviderPath, {.contentType = "text/event-stream"}),
                        recordedEvents(replyLoopRecordings / recording)};
        for (std::size_t index = 0; index < 3; ++index)
            held.stream->push(held.events[index]);
        return held;
    }

    // Streams the next piece of text and waits until it is handed to the main thread, not yet applied.
    bool sendUnapplied(const HeldStream& held)
    {
        // The count has to be read before the push. Read afterwards, it could already include the
        // post being waited for, and the wait would run out. The event sent is always the fourth,
        // so this is meant to be called once per stream.
        const std::size_t postsBefore = posts();
        held.stream->push(held.events[3]);
        return waitForPostAfter(postsBefore);
    }

    std::vector<TarvikLinkTurn> openTurns() const
    {
        // Gives a copy that stays valid while the model goes on changing. With no chat open the
        // list is empty, which lets wait conditions use it before the first question has made a
        // chat.
        const auto chat = model->openChat();
        return chat ? chat->turns.elements() : std::vector<TarvikLinkTurn>{};
    }

    std::size_t providerCalls() const { return provider.requests().size(); }
    // A reference into the live ledger, so its size and entries follow later replies. Take the
    // size as a number, as `nextCase` does, to compare before and after.
    const std::vector<TarvikSpend>& spends() const { return model->library.peek().settings.ledger.spends; }

    // Commands run in the login shell; a plain one keeps the machine's own profile out of the tests.
    ScopedEnvironment shell{"SHELL", "/bin/sh"};
    SignedIn user;
    LoopbackServer provider;
    // The search service behind the backend's web function.
    LoopbackServer search;
    TempFolder scratch;
    ManualMonotonicClock monotonic;
    // The queue keeps a reference to the clock above it and `services` takes the queue's address,
    // so these members must stay declared in this order.
    MainQueue queue{monotonic};
    // The last function is given a length of time and a stop token and returns true at once, so a
    // pause requested through it takes no real time.
    TarvikMacModel::Services services{
        &queue, std::make_shared<http::CurlHttpClient>(), &clock,
        TarvikMacChatRun::Connection{std::make_shared<http::CurlHttpClient>(),
                                     [](std::chrono::milliseconds, std::stop_token) { return true; }}};
    // Held by pointer because it can only be built after sign-in, and because a test may destroy
    // it in mid-reply to act out the application closing.
    std::unique_ptr<TarvikMacModel> model;

private:
    std::mutex m_answersMutex;
    std::deque<LoopbackReply> m_answers;
    std::mutex m_postsMutex;
    std::condition_variable m_posted;
    std::size_t m_posts = 0;
};

TEST_F(ReplyLoopTest, APlainReplyIsStoredInItsChatAndMetered)
{
    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / "anthropic" /
                              "default.sse")});
    // The message has 46 characters and the 40th is the last letter of "each", so the title's cut
    // falls at the end of a word and the ellipsis follows without a space.
    const std::string message = "Please tell me what this plan costs each month";
    model->ask(message, "orb");
    // Checked before any queued work has run: `ask` itself puts up the empty bubble, without
    // waiting for the provider.
    ASSERT_TRUE(model->live.peek());
    EXPECT_EQ(model->live.peek()->text, "");
    EXPECT_EQ(model->live.peek()->agent, "orb");

    ASSERT_TRUE(settle([&] { return openTurns().size() == 2; }));
    const auto chat = model->openChat();
    EXPECT_EQ(chat->title, "Please tell me what this plan costs each…") << "the first 40 characters and an ellipsis";
    EXPECT_EQ(replyLoopTexts(chat->turns),
              (std::vector<std::string>{message, "This is a replayed answer from the local server, not a live model. "
                                                 "Set a provider key to talk to a real one."}));
    EXPECT_EQ(chat->turns[1].agent, "orb");
    EXPECT_EQ(chat->turns[1].author, TarvikLinkTurn::Author::tarvik);
    EXPECT_EQ(chat->unread, 0) << "a reply recorded by the loop is never unread";
    EXPECT_FALSE(model->live.peek());

    ASSERT_EQ(spends().size(), 1u);
    EXPECT_EQ(spends()[0].tokens, TarvikTokenCount(24, 27));
    EXPECT_EQ(spends()[0].reason, "Ambrel · Claude Opus 5");
    // Pending changes are written out now, so that the load on the next line reads the finished
    // conversation.
    model->flushLibrary();
    const auto saved = TarvikMacLibraryStore::load(scratch / "library.json");
    EXPECT_EQ(saved.chat(chat->id)->turns.size(), 2u) << "the reply is on disk once it is shown";
    EXPECT_EQ(saved.settings.ledger, model->library.peek().settings.ledger);

    // An assertion that ends the test, because the next line indexes the first request and would
    // read past the end if there were none.
    ASSERT_EQ(providerCalls(), 1u);
    EXPECT_NE(provider.requests()[0].body.find(message), std::string::npos);
}

TEST_F(ReplyLoopTest, AQuestionFromTheDesktopCompanionIsAnsweredWithItsFilesAndMetered)
{
    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / "anthropic" /
                              "default.sse")});
    const TempFolder files;
    const auto notes = files.write("notes.txt", "the plan").string();
    // The attachment becomes part of the message text. The same string is therefore expected as
    // the stored turn, and the file's path is looked for in the request body.
    const std::string message = TarvikOrbAttachments::append("What does this plan cost?", {notes});
    // The companion's window is one object shared by the whole process. The pet is switched on
    // just for this question and off again straight after, so the window is not left enabled for a
    // model that is about to be destroyed.
    model->petEnabled = true;
    TarvikOrbPetWindow::shared().onAsk("luna", message);
    model->petEnabled = false;

    ASSERT_TRUE(settle([&] { return openTurns().size() == 2; }));
    const auto chat = model->openChat();
    EXPECT_EQ(chat->model, "luna") << "the question opened the chat of the agent asked";
    EXPECT_EQ(replyLoopTexts(chat->turns)[0], message);
    EXPECT_EQ(chat->turns[1].agent, "luna");
    ASSERT_EQ(providerCalls(), 1u);
    EXPECT_NE(provider.requests()[0].body.find(notes), std::string::npos) << "the file went with the question";
    EXPECT_EQ(spends().size(), 1u);
}

TEST_F(ReplyLoopTest, ASkillAddedToAnAgentIsInItsNextReplysBriefFencedAsData)
{
    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / "anthropic" /
                              "default.sse")});
    // The skill is marked as imported, meaning its instructions were written elsewhere. The check
    // below expects the opening fence right after the skill's name, ahead of the instructions.
    model->overlayStore.add({Uuid::random(), "Check the sums", "check-the-sums", "Arithmetic first.",
                             "Work out every number before you state it.", "sparkles",
                             TarvikSkill::Source::imported("https://github.com/o/r/blob/HEAD/SKILL.md")},
                            "luna");
    model->ask("What does the plan cost?", "luna");
    ASSERT_TRUE(settle([&] { return openTurns().size() == 2; }));
    ASSERT_EQ(providerCalls(), 1u);
    const std::string sent = provider.requests()[0].body;
    EXPECT_NE(sent.find("- Check the sums: <<<BEGIN EXTERNAL CONTENT"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Work out every number before you state it."), std::string::npos);
}

TEST_F(ReplyLoopTest, ACommandInTheChosenFolderRunsOnlyWhenItsVerdictOrThePersonAllowsIt)
{
    // An empty `allow` means that no question may be needed: the refused command is turned down by
    // its verdict alone. `commandsLeft` starts at 5 and falls to 4 only for the command that ran;
    // declining or refusing one costs nothing.
    const struct {
        std::string name;
        std::string recording;
        std::optional<bool> allow;
        bool fileRemains;
        std::string note;
        std::string toldTheModel;
        int commandsLeft;
    } cases[] = {
        {"allowed", "anthropic-run-remove.sse", true, false, "On this computer, in ", "rm draft.txt", 4},
        {"declined", "anthropic-run-remove.sse", false, true, "You did not allow this on this computer: `rm draft.txt`",
         "They did not allow it. They were asked because: That command deletes files.", 5},
        {"refused", "anthropic-run-refused.sse", std::nullopt, true,
         "Refused on this computer: `cat .ssh/id_rsa`\n\nThat command reaches for .ssh",
         "They did not allow it. That command reaches for .ssh", 5},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto folder = chooseFolderWithDraft();
        // Two answers per case: the first asks for the command, the second closes the conversation
        // once the model has been told the outcome.
        const Before before = nextCase({replyLoopRecorded(replyLoopRecordings / entry.recording),
                                        replyLoopRecorded(replyLoopRecordings / "anthropic-removed.sse")});

        model->ask("Tidy up the folder", "orb");
        if (entry.allow) {
            ASSERT_TRUE(settle([&] { return model->permission.peek().has_value(); }));
            EXPECT_EQ(model->permission.peek()->command, "rm draft.txt");
            EXPECT_EQ(model->permission.peek()->reason, "That command deletes files.");
            ASSERT_TRUE(model->live.peek()) << "the bubble waits with the question";
            EXPECT_EQ(model->live.peek()->text, "");
            EXPECT_EQ(openTurns().size(), 1u) << "a reply that only asks for a command stores no turn";
            EXPECT_EQ(spends().size(), before.spends + 1) << "but its usage is recorded";
            EXPECT_TRUE(std::filesystem::exists(*folder / "draft.txt"));
            model->permission.peek()->answer(*entry.allow);
            EXPECT_FALSE(model->permission.peek());
        }
        // The three turns are the question, the note about the command and the closing reply.
        ASSERT_TRUE(settle([&] { return openTurns().size() == 3; }));
        // The disk is checked separately because the closing answer is the same recording in all
        // three cases. It says that the file was removed even where it was not, so the text proves
        // nothing about the command.
        EXPECT_EQ(std::filesystem::exists(*folder / "draft.txt"), entry.fileRemains);
        const auto turns = openTurns();
        EXPECT_TRUE(turns[1].text.starts_with(entry.note)) << turns[1].text;
        EXPECT_EQ(turns[2].text, "Removed draft.txt from the folder.");
        EXPECT_EQ(model->commandsLeft, entry.commandsLeft);
        ASSERT_EQ(providerCalls(), before.calls + 2);
        // The last request carries the outcome back, so the model learns whether the command ran
        // and, if it did not, why.
        EXPECT_NE(provider.requests().back().body.find(entry.toldTheModel), std::string::npos)
            << provider.requests().back().body;
        EXPECT_FALSE(model->live.peek());
    }
}

TEST_F(ReplyLoopTest, ACommandAllowedAfterStopStillRunsButNothingOfItIsRecorded)
{
    for (const bool allow : {true, false}) {
        SCOPED_TRACE(allow ? "allowed" : "declined");
        const auto folder = chooseFolderWithDraft();
        // Only the first answer is scripted. A loop that wrongly went on after the stop would make
        // a second call, and the count at the end of the case would show it.
        const Before before = nextCase({replyLoopRecorded(replyLoopRecordings / "anthropic-run-remove.sse")});
        model->ask("Tidy up the folder", "orb");
        ASSERT_TRUE(settle([&] { return model->permission.peek().has_value(); }));

        model->stop();
        EXPECT_FALSE(model->live.peek());
        ASSERT_TRUE(model->permission.peek()) << "the question stays until it is answered";
        // Read before the answer is given, since an allowed command may finish and post its result
        // at any moment after that.
        const std::size_t postsBefore = posts();
        model->permission.peek()->answer(allow);
        // An allowed command runs off this thread and posts its result; draining gives the model
        // its chance to record that result, which the checks below rule out. A declined one runs
        // nothing, so there is no result to wait for.
        if (allow) {
            ASSERT_TRUE(waitForPostAfter(postsBefore)) << "the command's result comes back";
            queue.drain();
        }
        EXPECT_EQ(std::filesystem::exists(*folder / "draft.txt"), !allow);
        EXPECT_EQ(openTurns().size(), 1u);
        EXPECT_FALSE(model->live.peek());
        EXPECT_EQ(providerCalls(), before.calls + 1) << "no step follows a stopped one";
    }
}

TEST_F(ReplyLoopTest, WithWorkHereOffACommandRunsOnTheCloudComputer)
{
    const http::Response created = post("/functions/v1/computer", {{"verb", "create"}}, user.access);
    // Whether a cloud computer can be made depends on the machine running the test, so this status
    // skips the test. Any other status than 200 is a real failure.
    if (created.status == 503)
        GTEST_SKIP() << "this machine cannot make a cloud computer: " << created.body;
    ASSERT_EQ(created.status, 200) << created.body;
    TarvikComputerSession session;
    session.sandboxID = json::parse(created.body).value("sandboxID", "");
    session.state = TarvikComputerSession::State::running();
    model->computer = session;
    // A folder is chosen here and then work here is switched off, to show that the switch decides
    // where a command runs, and not whether a folder exists.
    const auto folder = chooseFolderWithDraft();
    model->workHere = false;

    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" / "Pipeline" /
                              "Recordings" / "anthropic-tool.sse"),
            replyLoopRecorded(replyLoopRecordings / "anthropic-costs.sse")});
    model->ask("What is in the folder?", "orb");
    ASSERT_TRUE(settle([&] { return openTurns().size() == 3; }));
    const auto turns = openTurns();
    EXPECT_NE(turns[1].text.find("ls -la"), std::string::npos) << turns[1].text;
    EXPECT_EQ(turns[2].text, "The plan is free while you try it.");
    // The cloud computer draws on the same allowance of 5 commands as this one.
    EXPECT_EQ(model->commandsLeft, 4);
    EXPECT_FALSE(model->permission.peek()) << "the cloud computer asks nobody";
    ASSERT_EQ(providerCalls(), 2u);
    EXPECT_NE(provider.requests()[0].body.find("run_command"), std::string::npos) << "the command tool is offered";
    EXPECT_NE(provider.requests()[1].body.find("ls -la"), std::string::npos) << "the result goes back to the model";
}

TEST_F(ReplyLoopTest, AgentsHandWorkOnTwiceAndNoMore)
{
    // The chain needs somebody to hand work to: luna answers first, hands on to orb, and orb hands
    // back to luna. Orb takes part without being in the hired list.
    model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents = {"luna"}; });
    script({replyLoopRecorded(replyLoopRecordings / "anthropic-handoff.sse"),
            replyLoopRecorded(replyLoopRecordings / "anthropic-handoff-back.sse"),
            replyLoopRecorded(replyLoopRecordings / "anthropic-handoff-again.sse")});
    model->ask("Outline the launch plan", "luna");
    // Six turns come from one question: the question, then reply and note twice, then the last
    // reply, which has no note because its hand-off is not followed.
    ASSERT_TRUE(settle([&] { return openTurns().size() == 6; }));
    const auto turns = openTurns();
    EXPECT_EQ(replyLoopTexts(turns),
              (std::vector<std::string>{"Outline the launch plan", "The outline is ready: three parts.",
                                        "**Designer** → **Ambrel**: tell them what the plan costs",
                                        "It is free while you try it.",
                                        "**Ambrel** → **Designer**: draw a cover for the plan", "Here is the cover."}))
        << "the third agent's hand-off line is taken out of its reply but not acted on";
    // A hand-off note belongs to the agent that hands over, not to the one receiving the work, so
    // each name appears for a reply and its note in turn.
    const std::vector<std::optional<std::string>> agents{std::nullopt, "luna", "luna", "orb", "orb", "luna"};
    for (std::size_t index = 0; index < turns.size(); ++index)
        EXPECT_EQ(turns[index].agent, agents[index]) << index;
    EXPECT_FALSE(model->live.peek());

    ASSERT_EQ(providerCalls(), 3u);
    const std::string rule = "If a part of this genuinely belongs to one of them";
    EXPECT_NE(provider.requests()[0].body.find("Others on this team: orb"), std::string::npos);
    EXPECT_NE(provider.requests()[1].body.find("Others on this team: luna"), std::string::npos);
    EXPECT_EQ(provider.requests()[2].body.find(rule), std::string::npos) << "the last hop is offered nobody";
    const auto second = json::parse(provider.requests()[1].body);
    // The hand-off text arrives as the last message of the next agent's request, so that agent has
    // its task in front of it.
    EXPECT_NE(second["messages"].back().dump().find("tell them what the plan costs"), std::string::npos);
    EXPECT_EQ(spends().size(), 3u);
}

TEST_F(ReplyLoopTest, AMessageToTheRouterGoesWhereTheDispatcherSends)
{
    // Three outcomes: the dispatcher picks a member, hires somebody from the marketplace, or finds
    // nobody, in which case the router answers itself and the team stays as it was.
    const struct {
        std::string recording;
        std::string note;
        std::string answering;
        std::vector<std::string> hired;
    } cases[] = {
        {"anthropic-dispatch-member.sse",
         "Passing this to **" + TarvikOrbCopy::name("nova") + "** — Nova does the research.",
         "nova",
         {"nova"}},
        {"anthropic-dispatch-hire.sse",
         "Nobody on the team does this, so I have hired **" + TarvikOrbCopy::name("forge") + "** — ",
         "forge",
         {"nova", "forge"}},
        {"anthropic-dispatch-create.sse",
         "Nobody on your team or in the marketplace does this. It wants **a tax accountant** — you can build one from "
         "**New agent**. Here is what I can tell you meanwhile.",
         "orb",
         {"nova"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.recording);
        // Set again for every case, because the second one hires forge. Without this the third
        // would begin with two agents and its expected team would be wrong.
        model->library.mutate([](TarvikMacLibrary& library) { library.settings.hiredAgents = {"nova"}; });
        const Before before = nextCase({replyLoopRecorded(replyLoopRecordings / entry.recording),
                                        replyLoopRecorded(replyLoopRecordings / "anthropic-costs.sse")});
        model->ask("Compare the plans of our three competitors", "orb");
        // The question, the router's note about where it goes, and the answer.
        ASSERT_TRUE(settle([&] { return openTurns().size() == 3; }));
        const auto turns = openTurns();
        EXPECT_TRUE(turns[1].text.starts_with(entry.note)) << turns[1].text;
        EXPECT_EQ(turns[1].agent, "orb");
        EXPECT_EQ(turns[2].agent, entry.answering);
        EXPECT_EQ(model->library.peek().settings.hiredAgents, entry.hired);

        ASSERT_EQ(providerCalls(), before.calls + 2);
        // The earlier count doubles as the index of this case's first request: with 2 calls
        // already made, the dispatcher's request is at index 2 and the reply's at 3.
        const auto dispatch = json::parse(provider.requests()[before.calls].body);
        const auto reply = json::parse(provider.requests()[before.calls + 1].body);
        EXPECT_NE(dispatch.dump().find("You are the dispatcher"), std::string::npos);
        EXPECT_FALSE(dispatch.contains("tools")) << "the dispatcher is offered no tools";
        EXPECT_NE(dispatch["model"], reply["model"]) << "the dispatcher asks its own small model";
        EXPECT_EQ(spends().size(), before.spends + 1) << "only the reply is metered, not the dispatcher";
    }
}

TEST_F(ReplyLoopTest, InATeamsChatTheRouterPicksAMemberElseTheTeamAnswers)
{
    // The team's chat key is used wherever an agent's name would be, both to start the chat and to
    // ask in it. The team has members of its own, so the dispatcher runs although nobody is hired.
    const TarvikOrbTeam team = model->teamStore.save(
        {Uuid::random(), "Launch crew", {"forge", "nova"}, {}, {}, clock.now()});
    const struct {
        std::string recording;
        std::string answering;
        bool noted;
    } cases[] = {
        {"anthropic-dispatch-member.sse", "nova", true},
        // Nobody from outside is hired into a team's chat: the team answers as a whole.
        {"anthropic-dispatch-hire.sse", team.chatKey(), false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.recording);
        const Before before = nextCase({replyLoopRecorded(replyLoopRecordings / entry.recording),
                                        replyLoopRecorded(replyLoopRecordings / "anthropic-costs.sse")});
        // Has to follow `nextCase`, which leaves no chat open. The team's chat is then open when
        // the question is asked.
        model->startChat(team.chatKey(), team.name);
        model->ask("Compare the plans of our three competitors", team.chatKey());
        const std::size_t turnsWanted = entry.noted ? 3 : 2;
        // Waiting for the bubble to go as well makes sure that the reply is over before the next
        // case starts on the same model.
        ASSERT_TRUE(settle([&] { return openTurns().size() == turnsWanted && !model->live.peek(); }));
        const auto turns = openTurns();
        if (entry.noted) {
            EXPECT_TRUE(turns[1].text.starts_with("Passing this to **" + TarvikOrbCopy::name("nova") + "**"));
        }
        EXPECT_EQ(turns.back().agent, entry.answering);
        EXPECT_EQ(model->openChat()->model, team.chatKey()) << "the chat stays the team's";
        EXPECT_TRUE(model->library.peek().settings.hiredAgents.empty());

        ASSERT_EQ(providerCalls(), before.calls + 2);
        const std::string dispatch = json::parse(provider.requests()[before.calls].body).dump();
        // The dump writes a line break inside a string as a backslash and an n, so the search text
        // needs the escaped form. This also ties each member to the start of its own line.
        EXPECT_NE(dispatch.find("On the team:\\nforge: "), std::string::npos) << dispatch;
        EXPECT_NE(dispatch.find("\\nnova: "), std::string::npos);
        const std::string reply = json::parse(provider.requests()[before.calls + 1].body).dump();
        // Compares two truths: the team's own introduction must be in the request exactly when no
        // member was picked, and absent when nova answers.
        EXPECT_EQ(reply.find("You are Launch crew, a team") != std::string::npos, !entry.noted);
    }
}

TEST_F(ReplyLoopTest, WebSearchesGatherSourcesAndNudgeTheAgentToAnswer)
{
    search.reply("/search", {.body = R"([{"url": "https://example.org/plans", "title": "Plans"},
                                         {"url": "https://example.org/faq", "title": "Questions"}])",
                             .contentType = "application/json"});
    // The same search is replayed twice and returns the same two pages, which is what puts the
    // crediting of sources to the test. The four turns are the question, two search notes and the
    // answer.
    script({replyLoopRecorded(replyLoopRecordings / "anthropic-web-search.sse"),
            replyLoopRecorded(replyLoopRecordings / "anthropic-web-search.sse"),
            replyLoopRecorded(replyLoopRecordings / "anthropic-costs.sse")});
    model->ask("What do the plans cost?", "orb");
    ASSERT_TRUE(settle([&] { return openTurns().size() == 4; }));
    const auto turns = openTurns();
    EXPECT_TRUE(turns[1].text.starts_with("Searched the web for “plan prices”")) << turns[1].text;
    EXPECT_TRUE(turns[1].evidence) << "the search result is kept as the note's evidence";
    EXPECT_EQ(turns[3].text, "The plan is free while you try it.\n\n**Sources**\n- [Plans](https://example.org/plans)\n"
                             "- [Questions](https://example.org/faq)")
        << "each page is credited once";
    EXPECT_TRUE(model->sourcesThisTurn.empty());
    EXPECT_EQ(model->searchesThisTurn, 2);
    // Each search takes one of the 6 tool calls a message may make: 6 less 2 leaves 4.
    EXPECT_EQ(model->toolsLeft, 4);

    ASSERT_EQ(providerCalls(), 3u);
    const std::string nudge = "You have already searched 2 times.";
    // After one search the next request carries no nudge; after the second it does. The direct
    // calls below cover what this run does not reach, such as the sharper wording for the last
    // step.
    EXPECT_EQ(provider.requests()[1].body.find("You have already searched"), std::string::npos);
    EXPECT_NE(provider.requests()[2].body.find(nudge), std::string::npos);
    EXPECT_EQ(TarvikMacModel::nudge(1, 6), "");
    EXPECT_TRUE(TarvikMacModel::nudge(3, 1).starts_with("\n\nYou have searched 3 times and this is your last step."));
}

TEST_F(ReplyLoopTest, StopKeepsThePartialTextAndALatePartialNeverReachesTheNextBubble)
{
    const HeldStream held = streamOpening("anthropic-removed.sse");
    model->ask("Tidy up the folder", "orb");
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->text == "Removed draft.txt"; }));
    // Leaves the next piece of text sitting in the queue, handed over but not applied, which is
    // the state a stop can meet at any time.
    ASSERT_TRUE(sendUnapplied(held));

    model->stop();
    EXPECT_FALSE(model->live.peek());
    EXPECT_FALSE(model->replyTask);
    // A reply stopped by the person is stored as it was shown, without the cut-off mark that a
    // broken or abandoned one gets.
    EXPECT_EQ(replyLoopTexts(openTurns()), (std::vector<std::string>{"Tidy up the folder", "Removed draft.txt"}));
    ASSERT_EQ(spends().size(), 1u);
    // The stopped reply still gets its ledger entry, though with zero tokens. A failed reply, by
    // contrast, leaves no entry.
    EXPECT_EQ(spends()[0].tokens, TarvikTokenCount(0, 0));

    model->ask("And the other folder?", "orb");
    ASSERT_TRUE(model->live.peek());
    // Only now does the late piece run, while the new bubble is already up. If it were applied to
    // whichever bubble is showing, its text would appear under the wrong question.
    queue.drain();
    ASSERT_TRUE(model->live.peek());
    EXPECT_EQ(model->live.peek()->text, "") << "the stopped reply's text stays off the new bubble";

    model->stop();
    held.stream->finish();
}

TEST_F(ReplyLoopTest, AQuestionFromTheCompanionWhileAReplyStreamsStopsItKeepingWhatItShowed)
{
    const HeldStream tidying = streamOpening("anthropic-removed.sse");
    model->ask("Tidy up the folder", "orb");
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->text == "Removed draft.txt"; }));
    // The id is copied now because the companion's question opens another chat, and the first one
    // has to be found again afterwards.
    const Uuid firstChat = *model->openChatID.peek();

    const HeldStream asking = streamOpening("anthropic-removed.sse");
    model->petEnabled = true;
    TarvikOrbPetWindow::shared().onAsk("luna", "What is left?");
    model->petEnabled = false;
    EXPECT_EQ(replyLoopTexts(model->library.peek().chat(firstChat)->turns),
              (std::vector<std::string>{"Tidy up the folder", "Removed draft.txt"}));
    // Both streams replay the same recording, so the text alone could still be the old bubble's.
    // The agent is what tells the two apart.
    ASSERT_TRUE(settle([&] {
        return model->live.peek() && model->live.peek()->agent == "luna" &&
               model->live.peek()->text == "Removed draft.txt";
    })) << "the question is answered, not held back by the reply it stopped";
    EXPECT_EQ(model->openChat()->model, "luna");

    model->stop();
    tidying.stream->finish();
    asking.stream->finish();
}

TEST_F(ReplyLoopTest, WhileAReplyStreamsItsHandOffLineStaysHidden)
{
    const HeldStream held = streamOpening("anthropic-handoff.sse");
    model->ask("Outline the launch plan", "luna");
    const std::string shown = "The outline is ready: three parts.";
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->text == shown; }));
    // The queue is drained right after this, so the fourth event is really applied. Without the
    // drain the text would be unchanged merely because nothing had run.
    ASSERT_TRUE(sendUnapplied(held));
    queue.drain();
    EXPECT_EQ(model->live.peek()->text, shown) << "the partial hand-off line is not shown";

    model->stop();
    held.stream->finish();
}

TEST_F(ReplyLoopTest, AFailedReplyShowsItsSentenceAndHoldsTheComposerUntilDismissed)
{
    // The signed-out case comes last because it leaves the shared model without a session, and any
    // case after it would fail for that reason.
    const struct {
        std::string name;
        std::function<void()> arrange;
        std::string failure;
        std::size_t providerCalls;
    } cases[] = {
        {"the provider refuses",
         [&] {
             script({{.status = 400,
                      .body = R"({"type":"error","error":{"message":"max_tokens is too large"}})",
                      .contentType = "application/json"}});
         },
         TarvikMacRunError::http(400, "max_tokens is too large").errorDescription(), 1},
        {"nobody is signed in", [&] { model->auth.signOut(); }, "Sign in again — the session expired.", 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // No answers are passed; `arrange` scripts them if the case needs one. The counts are thus
        // taken before anything is set up.
        const Before before = nextCase();
        entry.arrange();
        model->ask("What does it cost?", "orb");
        ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->failure; }));
        EXPECT_EQ(*model->live.peek()->failure, entry.failure);
        EXPECT_EQ(model->live.peek()->text, "");
        EXPECT_EQ(replyLoopTexts(openTurns()), std::vector<std::string>{"What does it cost?"});
        EXPECT_TRUE(spends().empty()) << "a failed reply costs nothing";
        EXPECT_EQ(providerCalls(), before.calls + entry.providerCalls);

        model->ask("Hello?", "orb");
        EXPECT_EQ(openTurns().size(), 1u) << "a failed bubble holds further messages back";
        // Needed for the next case as much as for the check: while the failed bubble stands, `ask`
        // takes no new message.
        model->clearFailure();
        EXPECT_FALSE(model->live.peek());
    }
}

TEST_F(ReplyLoopTest, ALongStreamingReplyIsReadOnlyFromWhereItMayHaveChanged)
{
    // Paragraphs of a few pieces each, streamed one piece per event.
    auto stream = provider.stream(replyLoopProviderPath, {.contentType = "text/event-stream"});
    // The events are written by hand because no recording is this long. The opening one carries
    // the usage, as a recorded answer's would.
    stream->push("event: message_start\ndata: "
                 R"({"type":"message_start","message":{"usage":{"input_tokens":9,"output_tokens":1}}})"
                 "\n\n");
    std::string expected;
    constexpr int paragraphs = 1500;
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph)
        for (const std::string& piece :
             std::vector<std::string>{"Paragraph " + std::to_string(paragraph), " says a few", " words.\\n\\n"}) {
            // The piece is pasted into JSON as it is, so its line breaks are already written as
            // JSON escapes. `expected` gets real line breaks in their place, since that is what
            // the reader decodes.
            stream->push("event: content_block_delta\ndata: "
                         R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" +
                         piece + "\"}}\n\n");
            expected += piece == " words.\\n\\n" ? " words.\n\n" : piece;
        }
    model->ask("Write at length", "orb");
    // Comparing the whole text shows that no piece was lost, doubled or put out of order, as well
    // as that the stream has arrived completely.
    const auto allShown = [&] { return model->live.peek() && model->live.peek()->text == expected; };
    // Each round of `settle` runs what was handed over by then; the pieces come in many rounds.
    for (int round = 0; round < 20 && !allShown(); ++round)
        settle(allShown);
    ASSERT_TRUE(allShown());
    // The text is 49,890 bytes, so the limit below is about half a megabyte. Take paragraph 1000:
    // read from its start at each piece, it costs 14, 25 and 34 bytes, 73 in all for 34 bytes of
    // text. That is a little over twice the length, so a factor of ten leaves ample room while
    // still catching a reader that starts from the top each time.
    const auto& reading = model->live.peek()->reading;
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->text(), model->live.peek()->text);
    // Reading the whole text at each of the 4500 pieces would read about 270 MB.
    EXPECT_LT(reading->bytesRead(), 10 * expected.size()) << "each piece is read from its paragraph on";
    model->stop();
    stream->finish();
}

TEST_F(ReplyLoopTest, AReplyCutOffMidStreamKeepsItsTextAboveTheFailure)
{
    const std::vector<std::string> kept{"Tidy up the folder", "Removed draft.txt\n\n*— cut off*"};

    // The backend goes away while the answer streams.
    HeldStream held = streamOpening("anthropic-removed.sse");
    model->ask("Tidy up the folder", "orb");
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->text == "Removed draft.txt"; }));
    // Takes away the backend between the model and the provider, not the provider itself, so the
    // model sees its connection end without a closing event.
    server.reset();
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->failure; }));
    // The shown text has moved into a stored turn, so the bubble holds only the failure and the
    // text is not on screen twice.
    EXPECT_EQ(model->live.peek()->text, "");
    EXPECT_EQ(replyLoopTexts(openTurns()), kept) << "the shown text stays, marked, above the failure note";
    EXPECT_TRUE(spends().empty()) << "a failed reply costs nothing";
    held.stream->finish();
    // Dismissing the failure removes the bubble alone; the kept turn is part of the chat and must
    // survive it.
    model->clearFailure();
    EXPECT_EQ(replyLoopTexts(openTurns()), kept);
}

TEST_F(ReplyLoopTest, ClosingTheApplicationMidStreamFilesTheShownText)
{
    const HeldStream held = streamOpening("anthropic-removed.sse");
    model->ask("Tidy up the folder", "orb");
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->text == "Removed draft.txt"; }));
    // Copied before the model is destroyed, to find the chat in the saved file.
    const tarvik::Uuid chat = *model->openChatID.peek();
    // There is no `flushLibrary` here on purpose of the check: destroying the model must by itself
    // file the partial reply and write the library to disk.
    model.reset();
    held.stream->finish();

    const auto saved = TarvikMacLibraryStore::load(scratch / "library.json");
    const auto* filed = saved.chat(chat);
    ASSERT_TRUE(filed);
    EXPECT_EQ(replyLoopTexts(filed->turns),
              (std::vector<std::string>{"Tidy up the folder", "Removed draft.txt\n\n*— cut off*"}));
}

TEST_F(ReplyLoopTest, AReplyBelongsToTheAccountItWasAskedIn)
{
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    model->adoptAccount();
    // A failed reply stays on screen until it is dismissed, which gives the account changes below
    // a steady bubble to keep or to clear, with no race against a stream.
    script({{.status = 400,
             .body = R"({"type":"error","error":{"message":"max_tokens is too large"}})",
             .contentType = "application/json"}});
    model->ask("What does it cost?", "orb");
    ASSERT_TRUE(settle([&] { return model->live.peek() && model->live.peek()->failure; }));

    model->adoptAccount();
    EXPECT_TRUE(model->live.peek()) << "adopting the same account again keeps the failure on screen";

    // The second address never signs in to the backend in this test; the stage is set by hand, and
    // `adoptAccount` then finds a different account from the one it had.
    model->auth.signOut();
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn("grace@example.org"));
    model->adoptAccount();
    EXPECT_FALSE(model->live.peek()) << "the next account starts without the last one's reply";
    EXPECT_FALSE(model->replyTask);

    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / "anthropic" /
                              "default.sse")});
    model->ask("Hello?", "orb");
    EXPECT_TRUE(model->live.peek()) << "the composer sends again";
    ASSERT_TRUE(settle([&] { return openTurns().size() == 2; }));
}

TEST_F(ReplyLoopTest, AnActionOutsideThisComputerWaitsOnScreenForThePersonsOwnAnswer)
{
    const std::string action = "Send this email from your address:\n\nTo: ana@example.org\nSubject: Plan";
    for (const bool allowed : {true, false}) {
        std::stop_source stop;
        // `askFromWorker` blocks its caller until there is an answer, and the question reaches the
        // screen through the queue that this thread drains. Called from here directly, it would
        // wait for work that only this thread can run.
        auto asked = std::async(std::launch::async, [&] {
            return model->askFromWorker(action, "It cannot be taken back.", stop.get_token());
        });
        ASSERT_TRUE(settle([&] { return model->permission.peek().has_value(); }));
        // A copy, because answering clears the model's permission and the question is still being
        // used at that point.
        const auto question = *model->permission.peek();
        EXPECT_EQ(question.kind, TarvikMacPermission::Kind::outsideAction);
        EXPECT_EQ(TarvikMacHere::consentText(question), "It cannot be taken back.\n\n" + action);
        question.answer(allowed);
        EXPECT_EQ(asked.get(), allowed);
        EXPECT_FALSE(model->permission.peek());
    }

    // A reply stopped while the question is up gets no, without waiting for an answer.
    std::stop_source stop;
    auto asked = std::async(std::launch::async, [&] { return model->askFromWorker(action, "Why.", stop.get_token()); });
    ASSERT_TRUE(settle([&] { return model->permission.peek().has_value(); }));
    // Nothing answers the question and the queue is not drained again, so the stop request alone
    // has to release the waiting worker.
    stop.request_stop();
    EXPECT_FALSE(asked.get());
}

TEST_F(ReplyLoopTest, TheBalanceComesWithTheReply)
{
    script({replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "TarvikBackend" / "Replays" / "anthropic" /
                              "default.sse")});
    // The remembered balance is kept outside the model and can outlive a test. Forgetting it first
    // means that the value found below was noted during this one.
    TarvikServerCredits::forget();
    // Signed in as the window is, so that the wallet is read from the account.
    model->auth.setStage(TarvikOrbAuth::Stage::signedIn("ada@example.org"));
    model->ask("What does it cost?", "orb");
    ASSERT_TRUE(settle([&] { return openTurns().size() == 2; }));
    // Read before any other work of the main queue runs: no second request can have answered yet.
    const auto remembered = TarvikServerCredits::cached();
    ASSERT_TRUE(remembered) << "the header of the build answer is noted";
    EXPECT_EQ(model->wallet.balance(), remembered->credits);
    EXPECT_LT(remembered->credits, 50) << "the balance after the reply was charged";
    // What was spent this week, which the account menu shows, is read from the ledger again.
    EXPECT_TRUE(settle([&] { return model->wallet.spentThisWeek() > 0; }));
}

TEST_F(ReplyLoopTest, AReplyThatStartsNothingNeverLeavesTheBubbleUp)
{
    // Two ways for a step to end with nothing further started: the allowance of tool calls runs
    // out, or a command has no place to run. In both, the last note must be stored and the bubble
    // taken down.
    const struct {
        std::string name;
        std::vector<LoopbackReply> answers;
        std::string lastNote;
        std::size_t providerCalls;
    } cases[] = {
        {"a seventh tool call",
         std::vector<LoopbackReply>(7, replyLoopRecorded(replyLoopRecordings / "anthropic-unknown-tool.sse")),
         "Did not use `look_around`: this message has used up the tool calls it may make.", 7},
        {"a command with nowhere to run",
         {replyLoopRecorded(std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" / "Pipeline" /
                            "Recordings" / "anthropic-tool.sse")},
         "Did not run `ls -la`: no folder on this computer is in use and no cloud computer is running.",
         1},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Before before = nextCase(entry.answers);
        model->ask("Look around", "orb");
        // Waits for the wording of the last note and not for a number of turns, since the first
        // case passes through several notes on its way there.
        ASSERT_TRUE(settle([&] { return !openTurns().empty() && openTurns().back().text == entry.lastNote; }));
        EXPECT_FALSE(model->live.peek());
        EXPECT_EQ(providerCalls(), before.calls + entry.providerCalls);
        const auto turns = openTurns();
        // In the first case 7 replies give 7 notes, which with the question makes 8 turns; in the
        // second, 1 reply gives 2 turns.
        EXPECT_EQ(turns.size(), entry.providerCalls + 1) << "the person's turn and one note per reply";
        // Covers the notes between the question and the last one: indexes 1 to 6 when there are 8
        // turns. With only 2 turns the loop does not run at all.
        for (std::size_t index = 1; index + 1 < turns.size(); ++index)
            EXPECT_EQ(turns[index].text,
                      "Tried to use `look_around` and could not — the request it made could not be carried out.");
    }
    // The first case used up all 6 calls, so a count carried over would be 0 here. It also shows
    // that a command with nowhere to run takes nothing from this allowance.
    EXPECT_EQ(model->toolsLeft, 6) << "the second message started with a fresh budget";
}

} // namespace tarvik::testing
