/*
 * Runs a command-line mission from its arguments to its exit status. from() turns the arguments
 * into a checked launch or a sentence of refusal, and run() then confirms the model name, restores
 * the session, finds the team or settles the rules, and starts the work on a thread of its own.
 * Events are printed as they come through EventLines, while the calling thread waits for the end
 * of the work or an interrupt. Rules must be settled before the worker starts, as it is handed the
 * finished list. The result is read after the thread has been joined.
 */
#include "TarvikMacApp/Entry/MissionLaunch.hpp"

#include "TarvikKit/Rules/DomainPacks.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"
#include "TarvikMacApp/Entry/LaunchFile.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/TeamMission.hpp"
#include "TarvikMacApp/TeamStore/OrbTeamStore.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <thread>

namespace {

// Flushes after each text, so that progress appears at once even when the output is a pipe or a
// file, which C streams buffer in blocks.
void launchPrint(std::FILE* out, const std::string& text)
{
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

// Words that say what is done, not what it is done to: almost every task writes, runs or makes
// something, so sharing one of them with a rule says nothing of what the rule guards.
constexpr std::array<std::string_view, 24> doingWords{
    "add",  "build", "change", "check", "create", "delete", "edit", "file", "files", "fix",  "keep",  "make",
    "move", "print", "prints", "put",   "read",   "remove", "run",  "runs", "send",  "show", "write", "writes",
};

// Whether a conflict of the task with a rule shares more with the rule than what the task does.
bool sharesWhatTheRuleGuards(const TarvikRuleConflict& conflict)
{
    // Words are compared exactly. Evidence of "write" and "file" alone gives false and the
    // conflict is passed over; "delete" and "invoices" gives true because of "invoices". A form
    // that is not listed, such as "writing", counts as something the rule guards, and empty
    // evidence gives false.
    return std::ranges::any_of(conflict.evidence, [](const std::string& word) {
        return std::ranges::find(doingWords, word) == doingWords.end();
    });
}

} // namespace

// Checks the options one after another and returns the first refusal, so a launch that comes back
// has a task, and a folder and rules file that could be read if they were named. The model and
// team names are not looked up here: run() does that, as a team is sought among the account's own.
std::variant<TarvikMissionLaunch, std::string> TarvikMissionLaunch::from(const tarvik::LaunchArguments& arguments)
{
    namespace fs = std::filesystem;
    const auto task = arguments.value("-mission");
    if (!task)
        return std::string("-mission needs the task after it, as in: -mission \"Write hello.py\" -in FOLDER");
    if (tarvik::text::trimmingWhitespaceAndNewlines(*task).empty())
        return std::string("The mission's task is empty: say after -mission what is to be done.");
    // The values follow the order of the struct's fields: task, folder, model, team. The rules
    // file, rules and resolution keep their defaults until their options are read below.
    TarvikMissionLaunch mission{*task, std::nullopt, arguments.value("-model").value_or("Claude Haiku 4.5"),
                                arguments.value("-team").value_or("")};
    if (arguments.has("-in")) {
        auto chosen = chosenFolder(arguments);
        if (auto* refused = std::get_if<std::string>(&chosen))
            return std::move(*refused);
        mission.folder = std::get<fs::path>(chosen);
    }
    if (arguments.has("-resolve")) {
        // An option without a value becomes an empty word, which matches none of the three names
        // and so ends in the refusal below.
        const auto named = arguments.value("-resolve").value_or("");
        using Resolution = TarvikRuleConflict::Resolution;
        if (named == "keep")
            mission.resolution = Resolution::keepTheStandingRule;
        else if (named == "once")
            mission.resolution = Resolution::onceForThisTask;
        else if (named == "change")
            mission.resolution = Resolution::changeTheStandingRule;
        else
            return std::string("-resolve takes keep, once or change: what to do when the task runs against a rule.");
    }
    if (arguments.has("-rules")) {
        // Asked before the file is read, so the combination is refused whatever the file holds.
        if (!mission.team.empty())
            return std::string("-rules binds a mission's one worker; a team works under its own constitution.");
        const auto named = arguments.value("-rules");
        if (!named || named->empty())
            return std::string("-rules needs the rules file after it.");
        // Made absolute because the path is kept: settledRules may write the changed rules back to
        // it later, and its messages name it in full.
        const fs::path file = fs::absolute(*named);
        auto read = readRules(file);
        if (auto* refused = std::get_if<std::string>(&read))
            return std::move(*refused);
        mission.rulesFile = file;
        mission.rules = std::move(std::get<std::vector<TarvikRule>>(read));
    }
    return mission;
}

// The checks run from the plainest to the most particular, so that the sentence names the first
// real obstacle: a value, something there, a folder, one that opens, and last the refusals of
// TarvikMacHere.
std::variant<std::filesystem::path, std::string> TarvikMissionLaunch::chosenFolder(
    const tarvik::LaunchArguments& arguments)
{
    namespace fs = std::filesystem;
    const auto named = arguments.value("-in");
    if (!named || named->empty())
        return std::string("-in needs the folder the mission works in after it.");
    const fs::path folder = fs::absolute(*named);
    // With an error code to fill, status reports a failed lookup in its result instead of
    // throwing, and the exists check below turns it into a sentence.
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (!fs::exists(status))
        return folder.string() + " does not exist: -in names a folder that is there already.";
    if (!fs::is_directory(status))
        return folder.string() + " is not a folder: -in names the folder the mission works in.";
    // On a folder, read permission lets its entries be listed and execute permission lets it be
    // entered. Write permission is not tested here.
    if (::access(folder.c_str(), R_OK | X_OK) != 0)
        return folder.string() + " cannot be read: -in names a folder this account may open.";
    if (auto refused = TarvikMacHere::folderRefusal(folder))
        return *refused;
    return folder;
}

std::variant<std::filesystem::path, std::string> TarvikMissionLaunch::privateFolder()
{
    // Never the shared temporary folder itself: a folder of the mission's own, made afresh (an
    // existing one is never taken over), which only this account may enter.
    const std::filesystem::path temporary = tarvik::folders::temporary();
    // The error is left unread: if the temporary folder could not be made, mkdir below fails too
    // and its reason is the one reported.
    std::error_code error;
    std::filesystem::create_directories(temporary, error);
    std::random_device random;
    // Starting at EEXIST lets the loop begin. Only a name already taken leads to another attempt,
    // up to 16; any other error ends the loop at once, since a new name would not cure it.
    int failure = EEXIST;
    for (int attempt = 0; attempt < 16 && failure == EEXIST; ++attempt) {
        // Eight hexadecimal digits and the terminating zero. A random value of 0x1a2b is padded to
        // "00001a2b", giving the folder "tarvik-mission-00001a2b".
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
        const std::filesystem::path folder = temporary / ("tarvik-mission-" + std::string(digits));
        // mkdir makes the folder and tests for an existing one in a single step. A separate check
        // beforehand would leave a gap in which another process could take the name.
        if (::mkdir(folder.c_str(), 0700) == 0) {
            // Whatever the umask took away or left.
            ::chmod(folder.c_str(), 0700);
            return folder;
        }
        // Saved at once, as a later library call may overwrite errno before the message is built.
        failure = errno;
    }
    return "No folder could be made for the mission in " + temporary.string() + " (" + std::strerror(failure) + ").";
}

// Narrows the file step by step: its size limit goes to the reader, then the value must be an
// array, then its length is checked, and the rules are decoded last. One rule that fails to decode
// refuses the whole file.
std::variant<std::vector<TarvikRule>, std::string> TarvikMissionLaunch::readRules(const std::filesystem::path& file)
{
    auto document = TarvikLaunchFile::read(file, rulesFileLimit);
    if (auto* refused = std::get_if<std::string>(&document))
        return std::move(*refused);
    const auto& value = std::get<tarvik::json::Value>(document);
    if (!value.is_array())
        return file.string() + " does not hold a list of rules: a rules file is a JSON array of rules.";
    // Counted before decoding, so an overlong list costs no decoding. A list of exactly 1000
    // passes and 1001 is refused.
    if (value.size() > rulesLimit)
        return file.string() + " holds " + std::to_string(value.size()) + " rules, more than the " +
               std::to_string(rulesLimit) + " a mission takes.";
    try {
        return tarvik::json::decode<std::vector<TarvikRule>>(value);
    } catch (const tarvik::json::DecodeError& error) {
        return TarvikLaunchFile::refusal(file, error);
    }
}

// The person's words stand as the rule's text, which gives the rule engine something to compare
// with the standing rules. settledRules uses it as the arriving side of both comparisons.
TarvikRule TarvikMissionLaunch::taskRule(const std::string& task)
{
    return {"task",
            1,
            "the task",
            task,
            TarvikRuleScope::everywhere(),
            TarvikRuleOrigin::task,
            TarvikEnforcement::soft,
            "the person"};
}

// Tests the task first against the built-in rules and then against those of the file, sorting the
// outcome into two lists: fromFile, which may be written back, and forThisTask, which lasts for
// this run. May write the rules file, so calling it is not a mere query.
std::vector<TarvikRule> TarvikMissionLaunch::settledRules(std::FILE* out) const
{
    using Resolution = TarvikRuleConflict::Resolution;
    // The built-in rules depend on the worker's definition, so they are asked for with the same
    // task and grant that run() gives the worker.
    const std::vector<TarvikRule> builtIn = TarvikDomainPacks::rules(
        TarvikMissionRunner::workerDefinition(task, grant()));
    const TarvikRule arriving = taskRule(task);
    // A working copy: the launch itself stays as it was read, and changes gather here.
    std::vector<TarvikRule> fromFile = rules;
    std::vector<TarvikRule> forThisTask;
    bool fileChanged = false;
    // With "change", a rule of the file is rewritten in fromFile, while a built-in one falls back
    // to "once". With "keep" or "once", either kind goes through forThisTask. The flag inFile is
    // what tells the two kinds apart.
    const auto settle = [&](const TarvikRuleConflict& conflict, bool inFile) {
        // The rule's name may come from the file and the evidence from the task, so both pass
        // through terminalText before they are printed.
        launchPrint(
            out, "  \u00B7 The task runs against the rule \u201C" + tarvik::text::terminalText(conflict.standing.name) +
                     "\u201D: " + tarvik::text::terminalText(tarvik::text::joined(conflict.evidence, ", ")) + "\n");
        if (resolution == Resolution::changeTheStandingRule && inFile) {
            // The list is moved in and the result takes its place, so a second changed rule builds
            // on the first instead of undoing it.
            fromFile = TarvikRuleEngine::resolve(conflict, resolution, std::nullopt, std::move(fromFile));
            fileChanged = true;
            return;
        }
        if (resolution == Resolution::changeTheStandingRule)
            launchPrint(out, "  \u00B7 \u201C" + tarvik::text::terminalText(conflict.standing.name) +
                                 "\u201D is built in and stays; the task departs from it this once.\n");
        // Whatever is not "keep" becomes "once" here, including a "change" asked of a built-in
        // rule.
        const Resolution chosen = resolution == Resolution::keepTheStandingRule ? resolution
                                                                                : Resolution::onceForThisTask;
        forThisTask = TarvikRuleEngine::resolve(conflict, chosen, std::nullopt, std::move(forThisTask));
    };
    for (const TarvikRuleConflict& conflict : TarvikRuleEngine::conflicts(arriving, builtIn))
        if (sharesWhatTheRuleGuards(conflict))
            settle(conflict, false);
    // Compared with the rules as they were read, not with fromFile, so a change made for one
    // conflict does not alter which others are found.
    for (const TarvikRuleConflict& conflict : TarvikRuleEngine::conflicts(arriving, rules))
        if (sharesWhatTheRuleGuards(conflict))
            settle(conflict, true);
    // Written once, after the last conflict: two changed rules make one write. A file with nothing
    // changed is left untouched.
    if (fileChanged && rulesFile) {
        try {
            tarvik::writeAtomically(*rulesFile, tarvik::json::dump(tarvik::json::encode(fromFile)) + "\n",
                                    {.permissions = std::filesystem::perms(0644)});
            launchPrint(out, "  \u00B7 The rules file now holds the changed rule: " +
                                 tarvik::text::terminalText(rulesFile->string()) + "\n");
        } catch (const std::exception& error) {
            // A failed write does not stop the mission. The changed rules still hold for this run,
            // but the file keeps its earlier text.
            launchPrint(out, "  \u00B7 The rules file could not be written: " +
                                 tarvik::text::terminalText(error.what()) + "\n");
        }
    }
    // Built-in rules come first, then the file's in their own order, then what was settled for
    // this task.
    std::vector<TarvikRule> settled = builtIn;
    settled.insert(settled.end(), fromFile.begin(), fromFile.end());
    settled.insert(settled.end(), forThisTask.begin(), forThisTask.end());
    return settled;
}

// A single worker and a team are both given these conditions, so what counts as done does not
// depend on who does the work.
TarvikDoneCriteria TarvikMissionLaunch::contract()
{
    return {{{"exists", "The file the person asked for exists", std::nullopt, {}},
             {"runs", "Running it produces the output asked for", std::nullopt, {}}},
            {}};
}

// Used twice: settledRules derives the built-in rules from it and run() hands it to the single
// worker. Both must see the same grant, or the rules would be chosen for other permissions than
// the worker has.
TarvikAgentGrant TarvikMissionLaunch::grant()
{
    return TarvikAgentGrant({{TarvikCapability::readFiles, TarvikPermission::allowed},
                             {TarvikCapability::writeFiles, TarvikPermission::allowed},
                             {TarvikCapability::runCommands, TarvikPermission::allowed},
                             {TarvikCapability::runTests, TarvikPermission::allowed}});
}

std::string TarvikMissionLaunch::EventLines::operator()(const TarvikRunEvent& event)
{
    // Events may come from several threads. The lock covers both the list of names and the pass
    // over it, as adding a name can move the others in memory.
    const std::lock_guard lock(m_mutex);
    // The name is stored before the text is rewritten, so the line that announces an agent already
    // shows its role.
    if (const auto* spawned = std::get_if<TarvikRunEvents::AgentSpawned>(&event.value()))
        m_names.emplace_back(spawned->agent.string(), spawned->role);
    std::string text = event.text();
    // The search goes on after the name just put in. With identifier "a1" and name "a1-writer" it
    // resumes at position 9; starting again from the front would find the "a1" inside the name and
    // never end.
    for (const auto& [identifier, name] : m_names)
        for (auto at = text.find(identifier); at != std::string::npos; at = text.find(identifier, at + name.size()))
            text.replace(at, identifier.size(), name);
    return "  \u00B7 " + text + "\n";
}

std::string TarvikMissionLaunch::summary(const TarvikRun& run)
{
    std::string text = "\nmission: " + std::string(tarvik::rawName(run.runState)) + "\n";
    text += "outcome: " + std::string(tarvik::rawName(run.outcome())) + "\n";
    // A run without a budget is shown as 0 tokens spent.
    text += "spent:   " + std::to_string(run.budget ? run.budget->spent : 0) + " tokens\n";
    text += "touched: " +
            tarvik::text::terminalText(
                tarvik::text::joined(std::vector<std::string>(run.touched.begin(), run.touched.end()), ", ")) +
            "\n";
    if (run.stoppedBecause)
        text += "reason:  " + tarvik::text::terminalText(*run.stoppedBecause) + "\n";
    for (const TarvikVerification& verification : run.verifications) {
        // The printed line asks the opposite of isSelfJudged, so a run that judged itself reads
        // "false".
        text += std::string("verified by a different agent: ") + (verification.isSelfJudged() ? "false" : "true") +
                "\n";
        for (const auto& condition : verification.contract.all()) {
            // A condition has three states. The absent one is tested first because an empty
            // optional must not be dereferenced; after that, true gives PASS and false gives FAIL.
            const char* mark = !condition.met ? "UNKNOWN" : *condition.met ? "PASS" : "FAIL";
            text += std::string("  [") + mark + "] " + condition.text + "\n";
        }
    }
    return text;
}

// The sentence ends in a line break of its own because run() prints it as it stands.
std::optional<std::string> TarvikMissionLaunch::refusal() const
{
    if (TarvikModel::isWired(model))
        return std::nullopt;
    const auto& names = TarvikModel::wiredModels();
    return "There is no model called \"" + model +
           "\". Name one of: " + tarvik::text::joined(std::vector<std::string>(names.begin(), names.end()), ", ") +
           ".\n";
}

int TarvikMissionLaunch::run(int interrupt, std::FILE* out) const
{
    // Comes before the session is restored, so a mistyped model name is answered with status 2
    // whether or not anyone is signed in.
    if (const auto refused = refusal()) {
        launchPrint(stderr, *refused);
        return 2;
    }
    tarvik::MainQueue queue;
    // The queue is declared before the account object that uses it, and so is destroyed after it.
    TarvikOrbAuth auth(queue, std::make_shared<tarvik::http::CurlHttpClient>());
    auth.restore();
    if (auth.stage().kind != TarvikOrbAuth::Stage::Kind::signedIn) {
        launchPrint(stderr, signInNeeded);
        return 1;
    }
    std::optional<TarvikTeam> chosenTeam;
    if (!team.empty()) {
        // The signed-in stage's text selects whose team store is opened, which is why the team can
        // be looked up only after the session is restored.
        const TarvikOrbTeamStore own(TarvikOrbTeamStore::url(std::optional<std::string_view>(auth.stage().text)));
        chosenTeam = TarvikTeamMission::find(team, TarvikTeamMission::teams(own.teams()));
        if (!chosenTeam) {
            launchPrint(out, "No team is called " + team + ".\n");
            return 2;
        }
    }

    std::filesystem::path workFolder;
    if (folder) {
        workFolder = *folder;
    } else {
        auto made = privateFolder();
        if (const auto* refused = std::get_if<std::string>(&made)) {
            launchPrint(out, *refused + "\n");
            return refusedStatus;
        }
        workFolder = std::get<std::filesystem::path>(made);
        launchPrint(out, "folder: " + tarvik::text::terminalText(workFolder.string()) + "\n");
    }
    // A team is given no rules from here, which is why from() refuses -rules together with -team.
    // For one worker this also prints the conflicts before any event line.
    const std::vector<TarvikRule> rulesForWorker = chosenTeam ? std::vector<TarvikRule>{} : settledRules(out);
    // A descriptor that becomes readable when the work ends, so that one poll can watch it
    // together with the interrupt.
    const int finished = ::eventfd(0, EFD_CLOEXEC);
    // Filled by the mission thread and read after the join, which is what makes the unlocked
    // hand-over sound.
    std::optional<TarvikRun> result;
    std::jthread mission([&](std::stop_token stop) {
        // Passed on as a function rather than as a token, so a token is fetched when the run asks
        // for one, and the stop token lets a fetch be cancelled.
        const auto token = [&auth, stop] { return auth.accessToken(stop); };
        // EventLines holds a mutex and cannot be copied. Sharing it lets the print function be
        // copied while its copies use the same list of names.
        const auto lines = std::make_shared<EventLines>();
        const auto print = [out, lines](const TarvikRunEvent& event) { launchPrint(out, (*lines)(event)); };
        if (chosenTeam)
            result = TarvikTeamMission{workFolder, token, print, std::nullopt}.run(task, *chosenTeam, model, contract(),
                                                                                   TarvikBudget::mission(), stop);
        else
            result = TarvikMissionRunner{workFolder, token, print, std::nullopt, rulesForWorker}.run(
                task, model, contract(), grant(), TarvikBudget::mission(), stop);
        // An eventfd takes exactly eight bytes per write and adds them to its counter. Going from
        // 0 to 1 makes it readable and wakes the poll.
        const std::uint64_t one = 1;
        static_cast<void>(::write(finished, &one, sizeof one));
    });
    // Waits for the end of the run or the quit signal, whichever comes first; after the signal
    // the run ends promptly, cancelled, and its record is still printed.
    pollfd waits[2] = {{finished, POLLIN, 0}, {interrupt, POLLIN, 0}};
    // A negative interrupt leaves one descriptor to watch, so the wait then ends with the work
    // alone. A poll broken off by a signal handler is started again.
    while (::poll(waits, interrupt >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    // If both descriptors are ready, the finished work wins and no stop is requested.
    if (!(waits[0].revents & POLLIN))
        mission.request_stop();
    // The join must come before the descriptor is closed, as the thread writes to it, and before
    // the result is read.
    mission.join();
    ::close(finished);
    launchPrint(out, summary(*result) + "folder:  " + tarvik::text::terminalText(workFolder.string()) + "\n");
    return exitStatus(*result);
}
