#pragma once

#include "TarvikEngine/Command.hpp"
#include "TarvikEngine/Project.hpp"
#include "TarvikEngine/Shell.hpp"
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkHost.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikMacApp/AccountStore/BuilderSignIn.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikMacApp/AccountStore/OrbWallet.hpp"
#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/AgentTools/WebClient.hpp"
#include "TarvikMacApp/Agents/OrbCustomAgents.hpp"
#include "TarvikMacApp/Agents/OrbStore.hpp"
#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacLibraryStore.hpp"
#include "TarvikMacApp/Model/ConsoleLines.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/Routing.hpp"
#include "TarvikMacApp/SkillStore/OrbOverlayStore.hpp"
#include "TarvikMacApp/SkillStore/OrbSkillStore.hpp"
#include "TarvikMacApp/TeamStore/OrbTeamStore.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/Observation.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct TarvikSystemState;
struct TarvikChatMessage;

namespace tarvik {
class SecretStore;
namespace http {
class Client;
}
} // namespace tarvik

// The one object that holds the state of the application: the chat library with the person's
// settings, the open chat, the reply being streamed, the sheets shown, the sign-in object, the
// wallet, the per-account stores, the team roster, the cloud computer, the project folder view and
// the device link. Every screen reads its state from here and changes lasting state through it or
// through one of the stores it holds.
//
// Confined to the main thread: every field is read and written there, and slow work started here
// hands its results back through the main queue.
class TarvikMacModel final {
public:
#define TARVIK_ENUMERATE_MAC_MODEL_PANE(X) X(chat) X(system) X(world) X(time) X(team) X(decisions) X(console)
    // The centre panes of the classic project window, in the order they are listed.
    enum class Pane { TARVIK_ENUMERATE_MAC_MODEL_PANE(TARVIK_ENUM_CASE) };

    // The reply being produced, drawn as the streaming bubble.
    struct Live {
        // Fresh for every bubble put up.
        tarvik::Uuid id;
        tarvik::Uuid chat;
        // A catalogue or custom agent id, "orb", or a team key ("team:" and the team's id).
        std::string agent;
        // The visible text so far; empty while waiting, while tools run and after a failure.
        std::string text;
        std::optional<std::string> failure;
        // The text read into blocks as it streamed, so that drawing a piece does not read it all.
        std::shared_ptr<const TarvikOrbMarkdown::Reader> reading = nullptr;

        friend bool operator==(const Live&, const Live&) = default;
    };

    // What the model runs on. Tests hand in their own queue, clock and HTTP clients.
    struct Services {
        tarvik::MainQueue* queue = nullptr;
        std::shared_ptr<tarvik::http::Client> session;
        const tarvik::Clock* clock = nullptr;
        TarvikMacChatRun::Connection connection;

        // The application's main queue, system clock and shared HTTP clients.
        static Services standard();
    };

    // What a start reads before the window can show the person's chats: the sign-in kept from an
    // earlier run and the library file it names, with the keyring they were read from.
    struct Restoration {
        std::shared_ptr<tarvik::SecretStore> secrets;
        std::optional<std::string> kept;
        TarvikMacLibraryStore::Opening opening;
    };
    using EarlyRestoration = std::shared_ptr<std::future<Restoration>>;
    // Starts reading what the application's model restores over the default library on a thread
    // of its own: the first frame waits for it, so it may begin before the toolkit does and be
    // handed to the model once that is made.
    static EarlyRestoration restoreEarly();
    // Waits up to `limit` for what restoring reads and takes it up at once, without the main queue:
    // a window that then first draws shows the chats, not the placeholder shown while they are read.
    void awaitRestoring(std::chrono::milliseconds limit);

    // The model of the application, or a scratch one when `scratchRoot` is given: its library,
    // teams, agents and skills then all live in that folder. The application's model takes up
    // `early` when given, or reads what it restores itself.
    TarvikMacModel(std::filesystem::path libraryURL, std::optional<std::filesystem::path> scratchRoot,
                   Services services = Services::standard(), EarlyRestoration early = nullptr);
    ~TarvikMacModel();
    TarvikMacModel(const TarvikMacModel&) = delete;
    TarvikMacModel& operator=(const TarvikMacModel&) = delete;

    // A throw-away model over a new temporary folder.
    static std::unique_ptr<TarvikMacModel> scratch(Services services = Services::standard());

    // ---- Stored fields, in declaration order ----

    tarvik::views::Tracked<Pane> pane{Pane::chat};
    tarvik::views::Tracked<std::filesystem::path> libraryURL;
    // Saved after every change of its folders or settings.
    tarvik::views::Tracked<TarvikMacLibrary> library;
    tarvik::views::Tracked<std::optional<tarvik::Uuid>> openChatID;
    tarvik::views::Tracked<bool> showsSidebar{true};
    tarvik::views::Tracked<bool> showsSettings{false};
    tarvik::views::Tracked<bool> showsPet{false};
    tarvik::views::Tracked<bool> showsProfile{false};
    tarvik::views::Tracked<bool> showsConnectors{false};
    tarvik::views::Tracked<bool> showsPairing{false};
    tarvik::views::Tracked<std::optional<TarvikComputerSession>> computer;
    tarvik::views::Tracked<bool> computerBusy{false};
    tarvik::views::Tracked<std::optional<std::string>> computerError;
    tarvik::views::Tracked<bool> showsTeams{false};
    tarvik::views::Tracked<bool> showsUsage{false};
    tarvik::views::Tracked<bool> petEnabled{false};
    tarvik::views::Tracked<std::optional<TarvikMacDraft>> composing;
    // A started chat that has no turn yet; never in the library and never saved.
    tarvik::views::Tracked<std::optional<TarvikMacChat>> pendingChat;
    TarvikOrbTeamStore teamStore;
    TarvikOrbCustomAgentStore customAgentStore;
    TarvikOrbSkillStore skillStore;
    TarvikOrbOverlayStore overlayStore;
    TarvikOrbAuth auth;
    // The app builder's calls through the backend go as this sign-in's.
    TarvikBuilderSignIn builderSignIn{auth};
    // Agents received from share links during this run.
    tarvik::views::Tracked<std::vector<TarvikAgentDefinition>> shared;
    // An agent from a share link that waits for the person's word before it is received.
    tarvik::views::Tracked<std::optional<TarvikAgentDefinition>> arriving;
    // Why the last link handed to the application was not used, until the person has read it.
    tarvik::views::Tracked<std::optional<std::string>> linkRefusal;
    // Every chat turn recorded during this run.
    tarvik::views::Tracked<std::vector<TarvikLinkTurn>> turns;
    tarvik::views::Tracked<std::optional<Live>> live;
    TarvikOrbWallet wallet;
    // The latest reply step; replacing it cancels nothing, `stop` cancels it.
    std::optional<std::stop_source> replyTask;
    // Agents run commands in the chosen folder on this computer; every assignment is remembered.
    tarvik::views::Tracked<bool> workHere{false};
    tarvik::views::Tracked<std::optional<TarvikMacPermission>> permission;
    // Puts an action outside this computer to the person from a worker thread and waits there for
    // their answer; a stopped worker, or a model that went away, gets no.
    bool askFromWorker(const std::string& action, const std::string& reason, std::stop_token stop);
    std::vector<TarvikMacSource> sourcesThisTurn;
    int searchesThisTurn = 0;
    int commandsLeft = 5;
    int toolsLeft = 6;
    tarvik::views::Tracked<std::shared_ptr<TarvikTeamModel>> team;
    tarvik::views::Tracked<std::optional<TarvikBrain>> brain;
    tarvik::views::Tracked<std::vector<TarvikSnapshot>> snapshots;
    // The brain and the snapshots as shared, unchanging copies for screens that keep what they
    // derive from them: the same pointer at every read until the field is assigned again, so a
    // screen built anew at each evaluation neither copies them nor compares them. The brain's is
    // null while there is no brain. Reading them records the field as a dependency.
    std::shared_ptr<const TarvikBrain> sharedBrain() const;
    std::shared_ptr<const std::vector<TarvikSnapshot>> sharedSnapshots() const;
    tarvik::views::Tracked<std::map<std::string, TarvikBrainState>> states;
    tarvik::views::Tracked<std::optional<std::string>> projectPath;
    // How many source files of the opened folder have been read so far, while they are read and
    // its brain is built; none once the brain (or its absence) is in place.
    tarvik::views::Tracked<std::optional<std::size_t>> folderReading;
    // The opened folder's sources wrapped as an app document, kept for the project's brain.
    tarvik::views::Tracked<std::optional<TarvikAppDocument>> projectDocument;
    tarvik::views::Tracked<bool> showsInspector{true};
    tarvik::views::Tracked<std::optional<TarvikFolderProject>> project;
    tarvik::views::Tracked<std::string> output;
    tarvik::views::Tracked<std::optional<TarvikCommand>> running;
    tarvik::views::Tracked<std::optional<TarvikCommandResult>> lastResult;
    TarvikShell shell;
    tarvik::views::Tracked<TarvikLinkState> link{TarvikLinkState::idle()};
    TarvikLinkHost host;
    TarvikLinkRelay relay;
    tarvik::views::Tracked<std::optional<TarvikPairingCode>> pairingCode;
    // Why the library could not be written last time; none once a save works again.
    tarvik::views::Tracked<std::optional<std::string>> saveProblem;
    // A sentence the window shows until the person closes it: said once, the first time secrets
    // go to the private file because this computer has no keyring.
    tarvik::views::Tracked<std::optional<std::string>> notice;
    // Set while the application's model looks for the sign-in kept on this computer and opens
    // the library of its account, both on a worker since the keyring may be slow to answer or
    // never answer. Meanwhile the window shows that it is opening, and nothing is saved: which
    // library is the person's is not known yet.
    tarvik::views::Tracked<bool> restoring{false};
    // Set while the library of the account just signed in is opened on the keychain writes'
    // thread, after every secret write before it; meanwhile the window shows that it is opening,
    // and the library open and saved is the one of the account before.
    tarvik::views::Tracked<bool> switchingLibrary{false};

    // ---- Account, stores and appearance ----

    // Switches the library and the per-account stores to the signed-in account (the guest files
    // while nobody is signed in), refreshes the wallet and fills the account's defaults.
    void adoptAccount();
    // Reloads the credit balance in the background while somebody is signed in.
    void refreshWallet();
    // Writes the library changes still waiting for the background writer, and waits for them.
    void flushLibrary();
    // Makes the application dark or light after the theme of the settings.
    void applyAppearance();
    // The local agent store, made on first use.
    TarvikOrbStore& store();
    // The account name under which the local agent store keeps the person's publications.
    std::string storeAccount() const;

    // ---- Reply loop ----

    void ask(const std::string& message, const std::string& agent);
    void answer(const std::string& input, const std::string& agent, const tarvik::Uuid& chat, int hop);
    void finish(const TarvikMacReply& reply, const std::string& agent, const tarvik::Uuid& chat,
                const std::string& model);
    void finish(const std::string& failure);
    void stop();
    void clearFailure();
    std::string brief(const std::string& agent, const std::vector<std::string>& colleagues) const;
    // The sandbox id of the cloud computer while it is running.
    std::optional<std::string> runningComputer() const;
    static std::string credit(const std::vector<TarvikMacSource>& sources);
    void note(const TarvikMacRouting::Decision& decision, const tarvik::Uuid& chat);
    void noteCreate(const std::string& agentName, const tarvik::Uuid& chat);
    void noteHired(const std::string& agent, const tarvik::Uuid& chat);

    // ---- Tool and hand-off loop ----

    static std::string nudge(int afterSearches, int toolsLeft);

    // ---- Chats, folders and turn filing ----

    // Records a turn and files it into the chat its `chat` names.
    void remember(const TarvikLinkTurn& turn);
    void open(const tarvik::Uuid& chat);
    // Opens the agent's empty chat, or a new pending chat for it. The name is the caller's.
    void startChat(const std::string& agentKey, const std::string& name);
    void beginNewChat(const std::optional<tarvik::Uuid>& folder);
    void create(const TarvikMacDraft& draft);
    // The chats with an agent or team, as the sidebar lists them: summaries, since a long library
    // holds thousands and the window's first frame waits for this list.
    std::vector<TarvikMacChatSummary> chats(std::string_view agentKey) const;
    std::int64_t waiting(std::string_view agentKey) const;
    void markRead(const tarvik::Uuid& chat);
    void move(const tarvik::Uuid& chat, const tarvik::Uuid& folder);
    void deleteChat(const tarvik::Uuid& chat);
    void renameChat(const tarvik::Uuid& chat, const std::string& title);
    void newFolder();
    void renameFolder(const tarvik::Uuid& folder, const std::string& name);
    void deleteFolder(const tarvik::Uuid& folder);
    void toggle(const tarvik::Uuid& folder);
    std::optional<TarvikMacChat> openChat() const;

    // ---- Hired agents, shared agents and teams ----

    // The hired catalogue agents in catalogue order, then the person's own hired agents in hiring
    // order.
    std::vector<std::string> hiredTeam() const;
    void hire(const std::string& agent);
    void fire(const std::string& agent);
    // Writes the phone-style roster (`team`'s hired and own agents, their grants and its teams)
    // into the system state document read at start and saves that document whole in the
    // background; chats, snapshots and the rest stay as read. Call it after every change of the
    // roster. A scratch model keeps its roster for the run only.
    void saveRoster();
    // The system state document as read at start and kept since; none for a scratch model.
    const TarvikSystemState* systemState() const
    {
        return m_systemState.get();
    }
    // Puts the messages of one chat (an agent's id, or "team:" and a team's id) into the system
    // state document and saves it in the background. A scratch model keeps nothing.
    void keepChat(const std::string& key, std::vector<TarvikChatMessage> messages);
    void receive(const TarvikAgentDefinition& shared);
    void disband(const tarvik::Uuid& team);
    // Makes a team of the members under the name (or finds the same team already kept) and opens
    // its chat. Returns the team's chat key.
    std::string assemble(const std::string& name, const std::vector<std::string>& members);
    // ---- Invitations ----

    // The text the main window shows for the last invitation link handed to the application,
    // until the person has read it.
    tarvik::views::Tracked<std::optional<std::string>> inviteOutcome;
    // Where invitation links point: the maker's site, or the backend's own address while that is
    // on this computer (so that the links work without the site).
    static std::string inviteSite();
    // Redeems the code of an invitation link for the signed-in person, or says why not.
    void redeemInvite(const std::string& link);
    // A fresh invitation link; signed in, its code is registered with the backend first (a code
    // the backend already holds is replaced, three tries at most). `done` runs on the main thread
    // with the link and whether it was registered.
    void makeInviteLink(std::function<void(const std::string& link, bool registered)> done);

    // "Now" for records made from the screens.
    const tarvik::Clock& clock() const
    {
        return *m_services.clock;
    }
    // The main-thread queue the model's work hands its results back through; what works for the
    // model elsewhere hands its results back here too.
    tarvik::MainQueue& queue() const
    {
        return *m_services.queue;
    }

    // ---- Project folder, brain and console ----

    // Records the folder and detects its project at once; reads its sources and builds the brain
    // on a worker and applies them here when done. Opening another folder, or a chat without one,
    // first drops this opening: nothing of it is applied.
    void open(const std::filesystem::path& folder);
    // Told how many files have been read so far, after each file read.
    using ReadProgress = std::function<void(std::size_t filesRead)>;
    // What the limit on files kept from being read: the source files the walk found past it, and
    // whether the walk ended at its bound on entries with more of the folder unseen.
    struct LeftOut {
        std::size_t files = 0;
        bool unseen = false;
        friend bool operator==(const LeftOut&, const LeftOut&) = default;
    };
    // Stops early, with what it has read, once `stop` is requested. With `leftOut`, the walk goes on
    // past the limit (within its bound on entries) to count the source files it leaves unread.
    static std::vector<TarvikSourceFile> readSources(const std::filesystem::path& folder, std::size_t limit,
                                                     std::stop_token stop = {}, const ReadProgress& progress = {},
                                                     LeftOut* leftOut = nullptr);
    // The most source files a folder's brain is built from, and the most entries its walk looks at.
    static constexpr std::size_t sourceLimit = 4000;
    static constexpr std::size_t entryLimit = 200'000;
    // The folder's source files (at most sourceLimit) wrapped as the app document its brain is
    // built from; `leftOut` as readSources counts it.
    static TarvikAppDocument sourceDocument(const std::filesystem::path& folder, std::stop_token stop = {},
                                            const ReadProgress& progress = {}, LeftOut* leftOut = nullptr);
    // What opening a folder makes away from the window's thread: the app document of its sources
    // and, when it has any, the brain built from them with each component's state against them.
    struct FolderContents {
        TarvikAppDocument document;
        std::optional<TarvikBrain> brain;
        std::map<std::string, TarvikBrainState> states;
        // When the brain has components whose facts differ from those filed last: the brain again,
        // to file as a snapshot, and its facts shared with later openings to compare against.
        std::optional<TarvikBrain> changed;
        std::shared_ptr<const TarvikBrain> filed;
    };
    // None once `stop` is requested.
    static std::optional<FolderContents> readFolder(const std::filesystem::path& folder, const tarvik::Clock& clock,
                                                    std::stop_token stop = {}, const ReadProgress& progress = {});
    // Sets `changed` and `filed` when the brain read has components and facts other than
    // `lastFiled`, the facts of the snapshot filed last.
    static void prepareSnapshot(FolderContents& read, const std::shared_ptr<const TarvikBrain>& lastFiled);
    // Whether the two brains hold the same components and the same edges, every field of each
    // compared by its record's own equality except the time its provenance was stamped: every
    // build stamps anew. `fresh` is restamped for each comparison and left as it was.
    static bool sameFacts(TarvikBrain& fresh, const TarvikBrain& kept);
    void run(const TarvikCommand& command);
    void refreshPet();

    // ---- Desktop companion ----

    // A question put from the desktop companion's ask panel: it opens the agent's chat and goes
    // through the reply loop as one typed in the window does.
    void askFromCompanion(const std::string& agent, const std::string& message);

    // ---- Device pairing ----

    // Starts the local host and the relay with `code`, or with a fresh code.
    void startPairing(std::optional<TarvikPairingCode> code);
    void stopPairing();
    // The number of the pairing started or stopped last; each start and each stop counts one, and
    // so does a code given up after too many wrong tries.
    std::uint64_t pairing() const
    {
        return m_pairings;
    }
    // The two ways a phone reaches this computer while pairing runs.
    enum class PairingLink { host, relay };
    // A state report of link `from` of pairing `number`: taken only while that pairing is the
    // current one, since a report already on its way from links that were stopped or replaced
    // would undo the stop or show the old pairing's outcome.
    void linkReport(std::uint64_t number, PairingLink from, const TarvikLinkState& state);
    // The console keeps this much of a command's output, the end of it.
    static constexpr std::size_t consoleKept = 4 * 1024 * 1024;
    // The first line of a console that has let go of the start of its output.
    static constexpr std::string_view consoleDropNote = "[earlier output was not kept]\n";
    // The line that ends a run in the console: how it ended and after how many whole seconds.
    static std::string closingLine(const TarvikCommandResult& result);
    // The line that ends a command the shell could not run: the failure's case and its text.
    static std::string failureLine(const TarvikShellError& failure);
    // Appends a chunk of command output to `output`, keeping only its last `consoleKept` bytes
    // behind the note (whole characters only).
    void appendOutput(std::string_view chunk);
    // Where each line of `output` begins, kept in step with it as output arrives.
    const TarvikConsoleLines& outputLines() const
    {
        return m_outputLines;
    }

    // ---- Cloud computer ----

    void startComputer();
    void openComputerScreen();
    void pauseComputer();
    void resumeComputer();
    void killComputer();

    // ---- Cloud computer and project console: what their work runs on ----

    // The wait between two requests for the cloud computer's screen; tests make it instant.
    std::function<bool(std::chrono::duration<double>, std::stop_token)> computerPause = tarvik::sleepFor;

private:
    // Runs one call of the computer function for the session's sandbox on a worker, then hands
    // the answer (or the failure's description) to `done` on the main thread while the model lives.
    void callComputer(
        TarvikComputerVerb verb, std::optional<std::string> sandbox,
        std::function<void(TarvikMacModel&, const tarvik::json::Value* answer, const std::string& failure)> done);
    // Pause, resume and stop: one call for the session's sandbox; `settle` then applies the outcome.
    void controlComputer(TarvikComputerVerb verb, std::function<void(TarvikMacModel&, bool succeeded)> settle);
    void waitForComputerScreen(const std::string& sandbox);
    // Opens the screen viewer's address in the browser, and only a web address.
    static void openComputerScreenAddress(const std::string& address);
    // Runs `change` on the main thread while the model still exists.
    void whileAlive(std::function<void(TarvikMacModel&)> change);
    using MainPoster = std::function<void(std::function<void(TarvikMacModel&)>)>;
    // `whileAlive` as a value for threads that may still call it while the model is being
    // destroyed; made on the main thread.
    MainPoster mainPoster() const;
    using Resume = std::function<void(TarvikMacModel&)>;
    // Runs `work` on a worker thread held by `worker` (ending what it held before), then what the
    // work returns on the main thread while the model still exists. The work may hand intermediate
    // results over with `whileAlive`.
    void onWorker(tarvik::Task& worker, std::function<Resume(std::stop_token)> work);

    tarvik::Task m_computerTask;
    tarvik::Task m_consoleTask;
    // Appends to `output` without cutting it, keeping its line index in step.
    void extendOutput(std::string_view text);
    TarvikConsoleLines m_outputLines;
    // Set by the writes of `output` that keep its line index themselves; any other write has it
    // indexed afresh.
    bool m_outputLinesKept = false;
    // The shared copies of `brain` and `snapshots`, made at the first read after an assignment.
    mutable std::shared_ptr<const TarvikBrain> m_sharedBrain;
    mutable std::shared_ptr<const std::vector<TarvikSnapshot>> m_sharedSnapshots;
    // ---- end of the cloud computer and project console block ----

    // The address of the signed-in account, or empty while nobody is signed in.
    std::string signedInAccount() const;
    // Stops the reply in progress and takes its bubble down; the text it had shown is filed as
    // cut off, in the library of the account it belongs to.
    void interruptReply();
    // Files a bubble's shown text, marked as cut off; a failed or empty bubble files nothing.
    void fileCutOff(const Live& shown);

    // Opens the account's library, on the keychain writes' thread first; says whether it is being
    // opened, `adoptOpenLibrary` following once it is.
    bool useLibrary(std::string_view account);
    // Ends a switch with what the keychain writes' thread read, unless another switch replaced it.
    void finishSwitch(std::uint64_t number, const std::string& account, TarvikMacLibraryStore::Opening opening);
    // The rest of adopting the account once its library is open: the per-account stores, the
    // wallet and the account's defaults.
    void adoptOpenLibrary(const std::string& account);
    // Makes the library store over `secrets`, reporting its problems to this model.
    void makeLibraryStore(std::shared_ptr<tarvik::SecretStore> secrets);
    // Reads the kept sign-in and the library it names, from `start` on; on a worker.
    static Restoration readRestoration(const std::filesystem::path& start);
    // Ends restoring with what the worker found: the kept sign-in and the library read for it.
    void finishRestoring(Restoration restored);
    // Ends restoring with what has arrived, unless restoring ended already.
    void takeRestoration();
    // Decodes, on a worker, the turns of the open library that were left to be decoded when first
    // read: the window shows the chats without them, and the file they are read from is let go of.
    void decodeTurnsBehind();

    // Chats and turn filing.
    void file(const TarvikLinkTurn& turn);
    void bumpUnread(const tarvik::Uuid& chat);

    // Tool and hand-off loop.
    void runHere(const std::string& command, const std::filesystem::path& folder, const std::string& agent,
                 const tarvik::Uuid& chat, int hop);
    void consent(const std::string& command, const std::string& reason, std::function<void(bool)> answered,
                 TarvikMacPermission::Kind kind = TarvikMacPermission::Kind::command);
    void runOnComputer(const std::string& command, const std::string& sandbox, const std::string& agent,
                       const tarvik::Uuid& chat, int hop);
    void note(const TarvikMacRouting::Handoff& handoff, const std::string& from, const tarvik::Uuid& chat);

    // Device pairing: what the phone sends, and the answers to it through both links.
    void received(const TarvikLinkFrame& frame);
    void sendToPhone(const TarvikLinkFrame& frame);
    // What the phone is told when its turn is longer than a message may be.
    static std::string phoneTurnTooLong(std::size_t bytes);

    // Project folder: files `changed`, found different from the facts filed last by the worker
    // that built it, as a snapshot; `filed` becomes what later openings compare against.
    void rememberIfChanged(std::optional<TarvikBrain> changed, std::shared_ptr<const TarvikBrain> filed);
    // The facts of the snapshot filed last, never changed once made: the workers of later openings
    // compare against them while this thread goes on.
    std::shared_ptr<const TarvikBrain> m_lastFiled;
    // Drops the folder opening in progress: its worker winds down and nothing of it is applied.
    void dropFolderOpening();
    // Stopped when the opening it belongs to is dropped.
    std::stop_source m_folderOpening{std::nostopstate};

    // Shows or hides the desktop companion when `petEnabled` really changed, wiring it to this
    // model on the way up.
    void switchPet();
    // What `petEnabled` held at its last assignment.
    bool m_petShown = false;

    Services m_services;
    // What restoring read, handed over by its worker: taken up by `awaitRestoring` or the job
    // the worker hands back, whichever comes first.
    struct RestorationArrival;
    std::shared_ptr<RestorationArrival> m_restorationArrival;
    // Hands work to workers and their results back to the main thread while the model lives.
    tarvik::WorkHandoff m_handoff{m_services.queue->poster()};
    // Redeems invitation links, the latest one handed over replacing any still asked. Registering
    // codes for new-team sheets runs on workers of its own, one per sheet, so neither stops the other.
    tarvik::Task m_redeemTask;
    // Decodes the open library's turns behind the window; hands nothing back, so that waiting for
    // what a worker hands back never stops at it.
    tarvik::Task m_turnDecoding;
    // Writes `library` to `libraryURL` in the background after every change; none while restoring.
    std::unique_ptr<TarvikMacLibraryStore> m_libraryStore;
    // The phone-style system state document as read at start and as last saved; none for a
    // scratch model.
    std::unique_ptr<TarvikSystemState> m_systemState;
    // Set while a library just read is assigned: it is what its file holds, so it is not written.
    bool m_openingLibrary = false;
    // The library being switched to, and the number of the latest switch: one that lands after
    // another was asked for is dropped.
    std::optional<std::filesystem::path> m_switchingTo;
    std::uint64_t m_switches = 0;
    // Counts pairings started and stopped, so that late reports of an earlier one are dropped.
    std::uint64_t m_pairings = 0;
    // The last report of each link of the current pairing; none before its first.
    std::optional<TarvikLinkState> m_hostLink;
    std::optional<TarvikLinkState> m_relayLink;
    // The local agent store, none until `store` is first used.
    tarvik::views::Tracked<std::shared_ptr<TarvikOrbStore>> m_store;
    // Lets work that outlives the model see that it is gone.
    std::shared_ptr<TarvikMacModel*> m_self = std::make_shared<TarvikMacModel*>(this);

    // ---- Reply and tool loop internals (MacModelReply.cpp, MacModelTools.cpp) ----
    struct ReplyLoop;
    // The account the latest reply was asked in: a change of account ends it.
    std::optional<std::string> m_replyAccount;
    // The live bubble's reply text as it streams, read as far as it has come.
    struct Streamed {
        tarvik::Uuid bubble;
        std::string raw;
        // Where the line being written begins, and its first character that is not white space.
        std::size_t lineStart = 0;
        std::optional<std::size_t> lineFirst;
        // Where the last complete line that is neither blank nor an instruction ("@…") begins.
        std::size_t lastOrdinary = 0;
        // Whether the last complete line that is not blank is an instruction.
        bool instructionLast = false;
        // How much of the bubble's text is known to equal the start of `raw`.
        std::size_t agreed = 0;
        // The bubble's text read into blocks.
        std::shared_ptr<TarvikOrbMarkdown::Reader> reading;
    };
    Streamed m_streamed;
    // The blocking work of reply steps (the access token, model calls, tools, commands). Declared
    // last, so that it is stopped and joined before the sign-in object it reads is gone.
    std::list<tarvik::Task> m_replyWork;
};

TARVIK_ENUM_NAMES(TarvikMacModel::Pane, TARVIK_ENUMERATE_MAC_MODEL_PANE)
#undef TARVIK_ENUMERATE_MAC_MODEL_PANE
