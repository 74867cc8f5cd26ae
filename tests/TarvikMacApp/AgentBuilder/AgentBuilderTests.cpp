/*
 * Follows the agent builder from a typed brief to a saved and hired agent. The first test checks
 * the plain functions that turn a model's answer into a definition and choose a free id. The
 * others drive the view: a brief goes through the signed-in backend to a loopback provider that
 * plays back a recorded answer, the draft is reviewed and extended with skills from a loopback
 * GitHub, and adding it writes to the model's store and settings. Work comes back through posted
 * events, so the tests run the host until the expected text appears. Where a state in between
 * matters, they hold back the server's answer.
 */
#include "TarvikMacApp/AgentBuilder/AgentBuilder.hpp"

#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/GitHub/GitHubReplies.hpp"
#include "Support/RecordedStream.hpp"
#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QImage>

#include <filesystem>
#include <future>

namespace tarvik::testing {

using views::kind;
using views::label;
using views::TestHost;
using views::text;
using views::View;
using Written = TarvikOrbBuilderReader::Written;

TEST(AgentBuilderDraft, WrittenAgentsBecomeDraftsWithinTheirDomainsCeiling)
{
    // The skill is listed twice on purpose: drafting copies the list as it stands and does not
    // remove duplicates.
    const Written clinical{"Clinical Adviser",
                           "adviser",
                           "Answers.",
                           "Read first.",
                           {"triage", "triage"},
                           {{"triage", "Sorting by urgency."}},
                           TarvikDomain::research};
    const TarvikAgentDefinition draft = TarvikOrbAgentBuilder::drafted("Reads the login guidelines", clinical);
    // The whole definition is compared, so a field that drafting fills differently fails here. The
    // grant is the domain's ceiling and not something the model's answer can choose.
    EXPECT_EQ(draft, (TarvikAgentDefinition{"custom.clinical-adviser",
                                            1,
                                            TarvikAgentOrigin::user,
                                            TarvikDomain::research,
                                            "Clinical Adviser",
                                            "adviser",
                                            "Answers.",
                                            "Read first.",
                                            {"security", "ui"}, // "guidelines" holds "ui"
                                            {"triage", "triage"},
                                            {{"triage", "Sorting by urgency."}},
                                            {},
                                            TarvikDomainPacks::pack(TarvikDomain::research).ceiling,
                                            TarvikAutonomy::suggest,
                                            std::nullopt,
                                            0,
                                            2}));

    // Ids name files and resources, so nothing a model writes may step out of them.
    const std::pair<std::string, std::string> ids[] = {
        {"CLINICAL adviser", "custom.clinical-adviser"},
        {"Ärztlicher Rat, Inc.", "custom.ärztlicher-rat,-inc."},
        {"Tab\tName", "custom.tab-name"},
        {"../../etc/passwd", "custom.-.-etc-passwd"},
        {".NET  Helper", "custom.net--helper"},
        {"Back\\slash", "custom.back-slash"},
    };
    // Letters become lower case, also beyond ASCII, and a space, tab, slash or backslash turns
    // into a hyphen one for one, which is why two spaces leave two hyphens. No two dots stay side
    // by side: "../../etc/passwd" ends as "custom.-.-etc-passwd", without a parent folder step in
    // it.
    for (const auto& [name, id] : ids) {
        Written written = clinical;
        written.name = name;
        EXPECT_EQ(TarvikOrbAgentBuilder::drafted("brief", written).id, id) << name;
    }

    // Numbering starts at 2 and takes the first gap: "custom.a" and "custom.a-2" are taken, so the
    // answer is "custom.a-3". That "custom.b-2" exists does not matter while "custom.b" itself is
    // free.
    const std::set<std::string> taken{"custom.a", "custom.a-2", "custom.b-2"};
    // The set holds strings and its default comparison cannot look up a string_view, hence the
    // conversion.
    const auto isTaken = [&](std::string_view id) { return taken.contains(std::string(id)); };
    EXPECT_EQ(TarvikOrbAgentBuilder::freeID("custom.a", isTaken), "custom.a-3");
    EXPECT_EQ(TarvikOrbAgentBuilder::freeID("custom.b", isTaken), "custom.b");
}

// The builder over a central model signed in to the real backend, which forwards model calls to a
// loopback provider; GitHub's REST interface is played back from another loopback server.
class AgentBuilderTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        // Has to be in place before the base class sets up, since that is when the backend
        // receives its options. Set afterwards, model calls would not be forwarded to the loopback
        // provider.
        configureBackend = [this](backend::BackendOptions& options) { forwardModelsTo(provider, options); };
        HostedClientFixture::SetUp();
        // The registry of agents described at run time lasts as long as the process.
        std::erase_if(TarvikOrbCopy::extra(), [](const auto& entry) { return entry.first.starts_with("custom."); });
        model = std::make_unique<TarvikMacModel>(home.path() / "library.json", home.path() / "scratch",
                                                 TarvikMacModel::Services{&queue, session, &clock, connection});
    }

    // Signs in the way a restarted application would: the refresh token and the address are put in
    // the keychain, and restore reads them from there. Both must be stored before the call.
    void signInModel()
    {
        const SignedIn user = signIn("ada@example.org");
        TarvikKeychain::set(user.refresh, TarvikOrbAuth::refreshAccount);
        TarvikKeychain::set("ada@example.org", TarvikOrbAuth::emailAccount);
        model->auth.restore();
    }

    // Opens the builder with a callback that counts closings and with the loopback server in place
    // of GitHub's address. The view holds a plain pointer to the model, so the host must not
    // outlive it. The first frame lays the view out before a test looks for anything in it.
    std::unique_ptr<TestHost> present()
    {
        auto host = std::make_unique<TestHost>(
            View(TarvikOrbAgentBuilder{model.get(), [this] { ++closed; }, github.url("")}), views::Size{620, 560});
        host->frame();
        return host;
    }

    // Runs what the builder's workers hand back until `done` holds.
    void settle(TestHost& host, const std::function<bool()>& done)
    {
        // The condition is tested before each wait, so a state already reached costs no time. 100
        // rounds of 100 milliseconds limit the rest to about ten seconds.
        for (int round = 0; round < 100 && !done(); ++round)
            host.waitForPosted(std::chrono::milliseconds(100));
        ASSERT_TRUE(done());
    }

    // Empties the brief field and types `brief` into it, line breaks included.
    void replaceBrief(TestHost& host, const std::string& brief)
    {
        // Typing nothing gives the field the focus, which the key presses below need, as they go
        // to the host and not to a particular view.
        host.find(kind("TextField")).type("");
        host.press("a", {.command = true});
        host.press(views::Key::deleteBackward);
        // The text is sent byte by byte, so the brief has to be plain ASCII: a character of
        // several bytes would arrive in pieces.
        for (char character : brief) {
            // Plain Return submits the brief, so a line break has to be typed with Shift held.
            if (character == '\n')
                host.press(views::Key::returnKey, {.shift = true});
            else
                host.type(std::string(1, character));
        }
        host.frame();
    }

    // Writes a draft from `brief`, the provider answering with `recording`.
    void draft(TestHost& host, const std::string& brief, const std::string& recording)
    {
        // The recording is put in place before the tap, since the request may go out at once. The
        // model must already be signed in, and the field should be empty because the brief is
        // typed into it without clearing.
        replayRecording(provider, anthropicPath, builderRecordings / recording);
        host.find(kind("TextField")).type(brief);
        host.find(text("Draft the agent")).tap();
        settle(host, [&] { return host.contains(text("Ambrel wrote this")); });
    }

    void render(TestHost& host, const std::string& name) { writeRender(host, "agent-builder-" + name); }

    static constexpr const char* anthropicPath = "/v1/messages";
    const std::filesystem::path builderRecordings = std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" /
                                                    "TarvikMacApp" / "Agents" / "Recordings";
    LoopbackServer provider;
    LoopbackServer github;
    ManualMonotonicClock monotonic;
    // The queue runs on the manual clock declared just above, and the model on the queue.
    // Destruction goes the other way round, so the model is gone before what it uses.
    MainQueue queue{monotonic};
    // The function is handed a duration but returns true at once, so no test spends real time in
    // it.
    TarvikMacChatRun::Connection connection{session, [](std::chrono::milliseconds, std::stop_token) { return true; }};
    std::unique_ptr<TarvikMacModel> model;
    int closed = 0;
};

TEST_F(AgentBuilderTest, TheBriefMustBeLongEnoughBeforeItIsDrafted)
{
    auto host = present();
    render(*host, "ask");
    // The limit lies between 8 and 9 characters once spaces and tabs at the ends are taken off: "
    // 12345678" with its tab counts 8, " 123456789 " counts 9. Line breaks do count towards the
    // length, so nine of them enable the button although there is nothing to send.
    const struct {
        std::string brief;
        bool longEnough;
        bool writes;
    } cases[] = {
        {"  12345678\t", false, false},
        {" 123456789 ", true, true},
        {"\n\n\n\n\n\n\n\n\n", true, false}, // long enough to press, yet nothing to write
        {"", false, false},
    };
    for (const auto& entry : cases) {
        replaceBrief(*host, entry.brief);
        EXPECT_TRUE(host->contains(text(entry.longEnough ? "Ambrel will draft it" : "A sentence or so")))
            << entry.brief;
        EXPECT_EQ(host->find(text("Draft the agent")).isEnabled(), entry.longEnough) << entry.brief;
        // A brief that can be written is left alone here, because pressing the button would start
        // a real attempt.
        if (entry.writes)
            continue;
        // The button and the Return key are both tried, since either can start the writing.
        host->find(text("Draft the agent")).tap();
        host->find(kind("TextField")).press(views::Key::returnKey);
        EXPECT_FALSE(host->contains(text("Writing it…"))) << entry.brief;
    }

    // The field is filled first, so that an example which was added to the text instead of
    // replacing it would show.
    replaceBrief(*host, "Something typed");
    host->find(text("Turns meeting notes into a decision record")).tap();
    EXPECT_EQ(host->find(kind("TextField")).text(), "Turns meeting notes into a decision record")
        << "an example replaces the whole brief";
}

TEST_F(AgentBuilderTest, WritingFailuresShowInTheStatusAndLeaveTheBrief)
{
    auto host = present();
    replaceBrief(*host, "Plans a family holiday abroad");
    host->find(text("Draft the agent")).tap();
    settle(*host, [&] { return !host->contains(text("Working…")); });
    EXPECT_TRUE(host->contains(text(TarvikOrbBuilderReader::signInAgain))) << "nobody is signed in";
    // The missing sign-in is noticed before the model is asked, so the provider sees nothing.
    EXPECT_TRUE(provider.requests().empty());

    signInModel();
    // The provider refuses only once the test has seen the writing run.
    std::promise<void> answer;
    // The future is shared because the handler has to be copyable, which a plain future is not.
    // Waiting inside the handler keeps the request open until the promise is fulfilled.
    provider.handle(anthropicPath, [waiting = answer.get_future().share()](const LoopbackRequest&) {
        waiting.wait();
        return LoopbackReply{.status = 400,
                             .body = R"({"type":"error","error":{"message":"max_tokens is too large"}})",
                             .contentType = "application/json"};
    });
    // The brief typed for the first attempt is still there, so Return alone submits it again.
    host->find(kind("TextField")).press(views::Key::returnKey);
    EXPECT_TRUE(host->contains(text("Writing it…")));
    EXPECT_TRUE(host->contains(text("Working…")));
    EXPECT_FALSE(host->find(text("Working…")).isEnabled());
    host->find(kind("TextField")).press(views::Key::returnKey);
    // Released only after the checks of the running state and the second Return. Earlier, the
    // answer could arrive first and those checks would depend on timing.
    answer.set_value();
    // The sentence is the one from the provider's error object, carried through the backend to the
    // status line.
    settle(*host, [&] { return host->contains(text("max_tokens is too large")); });
    EXPECT_EQ(provider.requests().size(), 1u) << "Return while writing starts no second request";
    EXPECT_EQ(host->find(kind("TextField")).text(), "Plans a family holiday abroad");
    render(*host, "problem");
}

TEST_F(AgentBuilderTest, AWrittenDraftIsReviewedTrimmedExtendedAndAdded)
{
    signInModel();
    auto host = present();
    draft(*host, "Somebody who knows the clinical guidelines", "anthropic-agent.sse");
    for (const char* shown : {"Clinical Adviser", "adviser", "Research & Education", "guideline reading", "triage",
                              "Read the guideline first. Say which edition you used.",
                              "These come from the research & education rules. A custom agent never gets more than "
                              "its kind of work allows."})
        EXPECT_TRUE(host->contains(text(shown))) << shown;
    render(*host, "review");

    // The button changes its label while an import runs, so it is looked up afresh under whichever
    // label is showing.
    const auto importButton = [&] { return host->find(text(host->contains(text("Import")) ? "Import" : "Reading…")); };
    EXPECT_FALSE(importButton().isEnabled()) << "nothing typed in the repository field";
    // GitHub answers only once the test has seen the import running.
    std::promise<void> answer;
    github.handle("/repos/octo-org/agent-kit/git/trees/main",
                  [waiting = answer.get_future().share()](const LoopbackRequest&) {
                      waiting.wait();
                      return gitHubReply(200, "tree-skills.json");
                  });
    // A full address with the .git ending is accepted, and the ending is dropped: the request goes
    // to agent-kit and its main branch.
    host->find(label("github.com/owner/repo")).type("https://github.com/octo-org/agent-kit.git");
    importButton().tap();
    EXPECT_TRUE(host->contains(text("Reading…")));
    EXPECT_FALSE(importButton().isEnabled());
    answer.set_value();
    settle(*host, [&] { return host->contains(text("Added 4 skills from agent-kit.")); });
    EXPECT_TRUE(host->contains(text("code review")));
    host->find(label("Remove triage")).tap();
    host->frame();
    render(*host, "imported");

    host->find(text("Add to my agents")).tap();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(model->customAgentStore.definitions().size(), 1u);
    const TarvikAgentDefinition added = model->customAgentStore.definitions().front();
    EXPECT_EQ(added.id, "custom.clinical-adviser");
    // Two skills were drafted, triage was removed and four were imported, which leaves five. They
    // are in byte order, so the capitals of "Data Wrangler" and "README" come before the
    // lower-case names.
    EXPECT_EQ(added.skills, (std::vector<std::string>{"Data Wrangler", "README", "code review", "guideline reading",
                                                      "release notes"}));
    EXPECT_EQ(added.skillNotes.size(), 1u) << "notes stay as reviewed";
    // Importing skills does not widen what the agent may do: the grant is still the ceiling of its
    // domain.
    EXPECT_EQ(added.grant, TarvikDomainPacks::pack(TarvikDomain::research).ceiling);
    const auto hired = [&] { return model->library.get().settings.hiredAgents; };
    // Counted after the first agent was hired, so the check at the end expects exactly one more.
    const std::size_t hiredBefore = hired().size();
    EXPECT_EQ(hired().back(), "custom.clinical-adviser");

    // The same agent written again is kept beside the first, not over it.
    auto again = present();
    draft(*again, "Somebody who knows the clinical guidelines", "anthropic-agent.sse");
    again->find(text("Add to my agents")).tap();
    ASSERT_EQ(model->customAgentStore.definitions().size(), 2u);
    EXPECT_EQ(model->customAgentStore.definitions()[0], added);
    EXPECT_EQ(model->customAgentStore.definitions()[1].id, "custom.clinical-adviser-2");
    // The second draft starts from the recorded answer again. Neither the removal of triage nor
    // the imported skills of the first agent carry over.
    EXPECT_EQ(model->customAgentStore.definitions()[1].skills,
              (std::vector<std::string>{"guideline reading", "triage"}));
    EXPECT_EQ(hired().size(), hiredBefore + 1);
    EXPECT_EQ(hired().back(), "custom.clinical-adviser-2");
}

TEST_F(AgentBuilderTest, ImportLinksAreCheckedBeforeAnythingIsAsked)
{
    signInModel();
    auto host = present();
    // This recording yields a name but no known domain, and the draft falls back to the rules for
    // the person's own agents.
    draft(*host, "Plans a family holiday abroad", "anthropic-name-only.sse");
    github.reply("/repos/octo-org/busy/git/trees/main",
                 gitHubReply(403, "rate-limit.json", {{"x-ratelimit-remaining", "0"}}));
    // The host is compared as a whole, so a longer name that merely begins with github.com is
    // refused. In the fourth link %2e%2e is the encoded form of "..", which does not count as a
    // repository name. The last link is well formed, and there the note comes from the server's
    // refusal.
    const struct {
        std::string link;
        std::string note;
    } cases[] = {
        {"", "That is not a GitHub address."}, // Return works in an empty field
        {"https://github.com.evil.example/octo-org/agent-kit", "That is not a GitHub address."},
        {"https://github.com/octo-org", "That link has no repository in it."},
        {"https://github.com/octo-org/%2e%2e", "That link has no repository in it."},
        {"https://github.com/octo-org/busy", "GitHub is limiting requests for now. Try again in a few minutes."},
    };
    for (const auto& entry : cases) {
        auto field = host->find(label("github.com/owner/repo"));
        field.type("");
        host->press("a", {.command = true});
        host->press(views::Key::deleteBackward);
        // The line break at the end acts as Return and submits the link. In the first case it is
        // all that is typed.
        field.type(entry.link + "\n");
        settle(*host, [&] { return host->contains(text(entry.note)); });
    }
    // The four links before it were turned down without a request, and the refusal of the last one
    // did not lead to a second try.
    EXPECT_EQ(github.requests().size(), 1u) << "only the last link named a repository";
    EXPECT_TRUE(host->contains(text("Holiday Planner")));
    EXPECT_TRUE(host->contains(text("My Agents")));
    EXPECT_TRUE(host->contains(text("These come from the my agents rules. A custom agent never gets more than its "
                                    "kind of work allows.")));

    // A custom agent may only read: one green mark, three grey ones.
    const QImage image = host->render();
    for (const auto& [row, on] : {std::pair{"Read your project", true}, std::pair{"Change files", false},
                                  std::pair{"Run commands", false}, std::pair{"Reach the internet", false}}) {
        // The marks have no text to search for, so their colour is sampled in a strip from 19 to 7
        // points left of each label. Steps of half a point touch each pixel at a scale of 2, and
        // the coordinates are multiplied by the scale because the image is in pixels.
        const views::Rect frame = host->find(text(row)).frame();
        bool green = false;
        for (double x = frame.x - 19; x < frame.x - 7; x += 0.5)
            for (double y = frame.y; y < frame.y + frame.height; y += 0.5) {
                const QColor colour = image.pixelColor(int(x * host->scale()), int(y * host->scale()));
                // Green has to exceed red by more than 60 and blue by more than 30. A grey has
                // nearly equal channels and fails both, and a single pixel that passes is enough
                // for the row.
                green = green || (colour.green() > colour.red() + 60 && colour.green() > colour.blue() + 30);
            }
        EXPECT_EQ(green, on) << row;
    }
    render(*host, "custom");

    // Starting over drops the draft but keeps the brief, so it can be changed and sent again.
    host->find(text("Start over")).tap();
    EXPECT_TRUE(host->contains(text("What kind of specialist do you need?")));
    EXPECT_EQ(host->find(kind("TextField")).text(), "Plans a family holiday abroad");
    host->find(label("Close")).tap();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(model->customAgentStore.definitions().empty()) << "closing saves nothing";
    // Compared with freshly made settings, so the check still holds if the agents hired by default
    // change.
    EXPECT_EQ(model->library.get().settings.hiredAgents, TarvikMacSettings{}.hiredAgents) << "and hires nobody";
}

} // namespace tarvik::testing
