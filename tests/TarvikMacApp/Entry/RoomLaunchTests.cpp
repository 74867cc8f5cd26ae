/*
 * Runs the built program as a child process against a room document in a temporary folder, and
 * checks what it prints, its exit status and what the file holds afterwards. The fixture class
 * writes a starting document, appends an action to a `-room` command line and decodes the file
 * again when a test asks for it. No state passes between the runs except through that file, so one
 * action sees exactly what the action before it saved. The first test depends on this and walks
 * one room through a chain of actions. The other two expect the file to keep its text when an
 * action or the document is turned down.
 */
#include "Support/TempFolder.hpp"
#include "TarvikMacApp/Entry/RoomLaunch.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing::room_launch_tests {

// A room of two people and two engineer agents, with a task in each corner of the workflow.
constexpr const char* roomFixture = R"({"room":{"id":"room-1","name":"Studio","members":[
 {"id":"ada","kind":"human","displayName":"Ada","joinedAt":1.5},
 {"id":"bob","kind":"human","displayName":"Bob","joinedAt":1.5},
 {"id":"eng-1","kind":"agent","displayName":"Eng One","role":"engineer","joinedAt":1.5},
 {"id":"eng-2","kind":"agent","displayName":"Eng Two","role":"engineer","joinedAt":1.5}],
 "constitution":{"articles":[]},"createdAt":1.5},
"tasks":[
 {"id":"T1","roomID":"room-1","title":"Build it","intent":"i","reviewers":[],"status":"proposed","dependencies":[],"decisions":[],"reworks":0,"createdAt":1.5},
 {"id":"T2","roomID":"room-1","title":"Ship it","intent":"i","owner":"eng-1","reviewers":["bob"],"status":"review","dependencies":["T1"],"decisions":[],"reworks":0,"createdAt":1.5},
 {"id":"T3","roomID":"room-1","title":"Old","intent":"i","owner":"bob","reviewers":[],"status":"approved","dependencies":[],"approvedBy":"ada","decisions":[],"reworks":0,"createdAt":1.5}],
"invitations":[
 {"id":"I1","roomID":"room-1","taskID":"T1","invited":"eng-2","invitedBy":"ada","note":"","state":"pending","at":1.5},
 {"id":"I2","roomID":"room-1","taskID":"T1","invited":"bob","invitedBy":"ada","note":"","state":"declined","at":1.5},
 {"id":"I3","roomID":"room-1","taskID":"T2","invited":"bob","invitedBy":"ada","note":"","state":"withdrawn","at":1.5},
 {"id":"I4","roomID":"room-9","taskID":"T1","invited":"bob","invitedBy":"ada","note":"","state":"pending","at":1.5},
 {"id":"I5","roomID":"room-1","taskID":"T9","invited":"bob","invitedBy":"ada","note":"","state":"pending","at":1.5}],
"decisions":[]})";

class RoomLaunchTest : public ::testing::Test {
protected:
    Process::Result room(std::vector<std::string> action)
    {
        Process::Options options;
        options.arguments = {TARVIK_VIRUVIREDARO, "-room", file.string()};
        options.arguments.insert(options.arguments.end(), action.begin(), action.end());
        // The home folder lies inside the temporary folder, so the child's own files stay out of
        // the account running the tests.
        options.environment = {{"TARVIK_HOME", (folder / "home").string()}, {"PATH", "/usr/bin:/bin"}};
        // Kept apart because the tests compare the printed answer as a whole string and check
        // separately whether anything went to the error output.
        options.separateErrorOutput = true;
        options.timeout = std::chrono::seconds(60);
        return Process::run(options);
    }

    // Reads the file from disk at each call, so a value taken before an action does not follow
    // later changes. It throws if the child left something that no longer decodes.
    TarvikRoomDocument document() const { return json::decode<TarvikRoomDocument>(json::parse(folder.read(file))); }

    TempFolder folder;
    // Must stay declared below `folder`: members are initialised in declaration order, and this
    // one writes through `folder`.
    std::filesystem::path file = folder.write("room.json", roomFixture);
};

// The steps build on each other and cannot be reordered freely: T1 gets its owner from the
// accepted invitation, and the later move starts from the status that acceptance gave it.
TEST_F(RoomLaunchTest, EachActionChangesTheDocumentAndSaysWhat)
{
    Process::Result result = room({"-invite", "bob", "-by", "ada", "-task", "T2", "-note", "look"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_TRUE(result.output.starts_with("Invited bob to \u201CShip it\u201D (invitation ")) << result.output;
    // A new invitation is appended, so the last entry is the one just made. Its id is kept because
    // the program generates it and a later step has to name it.
    const TarvikInvitation made = document().invitations.back();
    EXPECT_EQ(made.taskID, "T2");
    EXPECT_EQ(made.state, TarvikInvitationState::pending);
    // A UUID written as text: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(made.id.size(), 36u);

    // T1 has no owner in the fixture, so the accepting member becomes its owner. T2 already
    // belongs to eng-1, so accepting the invitation to it below makes bob a reviewer instead.
    result = room({"-accept", "I1"});
    EXPECT_EQ(result.output, "eng-2 now owns \u201CBuild it\u201D.\n");
    EXPECT_EQ(document().tasks[0].owner, "eng-2");
    EXPECT_EQ(document().tasks[0].status, TarvikTaskStatus::accepted);

    result = room({"-accept", made.id});
    EXPECT_EQ(result.output, "bob now reviews \u201CShip it\u201D.\n");

    // T2 lists T1 as a dependency, and T1 is merely accepted at this point. The refusal goes to
    // the normal output with status 1, unlike unusable input, which gives status 2.
    result = room({"-move", "T2", "-to", "working", "-by", "ada"});
    EXPECT_EQ(result.output, "Refused: the task it depends on, T1, is not done.\n");
    EXPECT_EQ(result.exitCode, 1);
    result = room({"-move", "T1", "-to", "planning", "-by", "eng-2"});
    EXPECT_EQ(result.output, "\u201CBuild it\u201D moved from accepted to planning.\n");

    // Each `role:purpose` pair asks for one seat. The two engineer seats go to two different
    // agents, eng-1 and then eng-2; no member has the role qa, so that seat is reported as
    // unfilled and the action still succeeds.
    result = room({"-propose", "T1", "engineer:builds", "engineer:pairs", "qa:tests"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "Team for \u201CBuild it\u201D: engineer eng-1, engineer eng-2, qa \u2014 (unfilled: qa).\n");

    // T3 is the one task the fixture holds as approved, which a decision needs. The repeated
    // `-alternative` must add up in order rather than the last one winning.
    result = room({"-decide", "T3", "-title", "Use SQLite", "-why", "One file", "-alternative", "Postgres",
                   "-alternative", "Files", "-component", "store"});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    const TarvikRoomDocument after = document();
    ASSERT_EQ(after.decisions.size(), 1u);
    EXPECT_EQ(after.decisions[0].alternatives, (std::vector<std::string>{"Postgres", "Files"}));
    // Nothing on the command line gives a consequence: the sentence comes from the task's owner,
    // bob, by display name.
    EXPECT_EQ(after.decisions[0].consequences, std::vector<std::string>{"Worked on by Bob."});
    EXPECT_EQ(after.tasks[2].decisions, std::vector<std::string>{after.decisions[0].id});

    // I5 names T9, which the room lacks. Accepting it is refused in the next test, but declining
    // it needs no task.
    result = room({"-decline", "I5"});
    EXPECT_EQ(result.output, "Invitation I5 declined.\n");
}

// What an attacker of the rules would try: the document is left exactly as it was.
TEST_F(RoomLaunchTest, RefusalsAndBadInputLeaveTheDocumentAlone)
{
    // Status 1 is a rule's refusal, said on the normal output; status 2 is input that cannot be
    // used, with an empty normal output. Some rows break two rules and so fix which is told first:
    // T3 from approved to approved by an agent is refused for the step, not for the agent.
    const struct {
        std::vector<std::string> action;
        int status;
        std::string says;
    } cases[] = {
        {{"-invite", "bob", "-by", "quinn"}, 1, "Refused: quinn is not a member of this room.\n"},
        {{"-invite", "ada", "-by", "ada"}, 1, "Refused: a member cannot invite themself.\n"},
        {{"-invite", "eng-2", "-by", "ada", "-task", "T1"},
         1,
         "Refused: eng-2 already has a pending invitation to it.\n"},
        // An agent nobody vouched for holds no grant to invite.
        {{"-invite", "bob", "-by", "eng-1"},
         1,
         "Refused: the agent may not invite: it holds no grant to inviteAgents.\n"},
        {{"-accept", "I2"}, 1, "Refused: invitation I2 is declined, not pending.\n"},
        {{"-accept", "I3"}, 1, "Refused: invitation I3 is withdrawn, not pending.\n"},
        {{"-accept", "I4"}, 1, "Refused: invitation I4 belongs to another room.\n"},
        {{"-accept", "I5"}, 1, "Refused: invitation I5 names no task of this room to take part in.\n"},
        {{"-move", "T3", "-to", "approved", "-by", "eng-1"},
         1,
         "Refused: a task cannot go from approved to approved.\n"},
        {{"-move", "T2", "-to", "approved", "-by", "eng-1"}, 1, "Refused: only a person approves a task.\n"},
        {{"-move", "T2", "-to", "working", "-by", "eng-2"}, 1, "Refused: eng-2 neither owns nor reviews this task.\n"},
        {{"-move", "T1", "-to", "blocked", "-by", "quinn"}, 1, "Refused: quinn is not a member of this room.\n"},
        {{"-decide", "T1", "-title", "t", "-why", "w"},
         1,
         "Refused: \u201CBuild it\u201D is not approved by a person yet.\n"},
        {{"-move", "T1", "-to", "finished", "-by", "ada"}, 2, ""},
        {{"-move", "T7", "-to", "done", "-by", "ada"}, 2, ""},
        {{"-accept", "I9"}, 2, ""},
        {{"-propose", "T1", "boss:runs"}, 2, ""},
        {{"-propose", "T1"}, 2, ""},
        {{}, 2, ""},
    };
    for (const auto& bad : cases) {
        // Joins the first two words, so a row must have no words or at least two.
        SCOPED_TRACE(bad.action.empty() ? "no action" : bad.action[0] + " " + bad.action[1]);
        const Process::Result result = room(bad.action);
        EXPECT_EQ(result.exitCode, bad.status) << result.output << result.errorOutput;
        EXPECT_EQ(result.output, bad.says);
        // The two sides must agree: something on the error output for status 2, nothing there for
        // status 1.
        EXPECT_EQ(bad.status == 2, !result.errorOutput.empty()) << result.errorOutput;
        // Compares the raw text, so even a rewrite with the same content in another layout would
        // fail.
        EXPECT_EQ(folder.read(file), roomFixture);
    }
}

TEST_F(RoomLaunchTest, AnUnreadableDocumentIsRefusedWhole)
{
    // Each damaged copy changes the first match found in the fixture. The first `"engineer"`
    // belongs to eng-1, the third member, hence `members[2]`; the first `reworks` belongs to T1,
    // hence `tasks[0]`. The line break in the `decisions` search skips the lists inside the tasks
    // and finds the one at the top level.
    const std::string original = roomFixture;
    const struct {
        const char* name;
        std::string contents;
        std::string says;
    } cases[] = {
        {"an unknown role", std::string(original).replace(original.find("\"engineer\""), 10, "\"boss\""),
         "dataCorrupted at \"room.members[2].role\""},
        {"a task without reworks", std::string(original).replace(original.find("\"reworks\":0,"), 12, ""),
         "keyNotFound at \"tasks[0].reworks\""},
        {"no decisions", std::string(original).replace(original.find(",\n\"decisions\":[]"), 16, ""),
         "keyNotFound at \"decisions\""},
        {"not JSON", "{", "is not JSON"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        file = folder.write("room.json", bad.contents);
        // I1 is pending in the intact fixture, so the action itself gives no cause for refusal;
        // the damage to the document does.
        const Process::Result result = room({"-decline", "I1"});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errorOutput.find(bad.says), std::string::npos) << result.errorOutput;
        EXPECT_EQ(folder.read(file), bad.contents);
    }
}

} // namespace tarvik::testing::room_launch_tests
