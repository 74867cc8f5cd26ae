#pragma once

#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/RequestLimits.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TarvikMacModel;
struct TarvikMacChat;

// The content of the application's one window: the sign-in screen until the person is signed in,
// then the sidebar beside a centre that shows the chat screen, the agent marketplace or the team
// picker, with the search overlay, the sheets and the consent alert over it.
//
// The view-state fields are bindings: the window's own state while it is shown (its body binds
// them to state that lives as long as the window content), or storage of its own for a window
// used outside a host.
struct TarvikOrbWindow {
    struct Screen {
        enum class Kind { chat, search, marketplace, picker, agent, system, world };
        Kind kind = Kind::chat;
        // The agent of `agent`; empty for every other case.
        std::string agent;
        // For `world`: opened on the time pane (the project's history) rather than on the map.
        bool history = false;
        // For `world`: the sample universes on the universe pane rather than the folder's brain.
        bool samples = false;

        static Screen chat() { return {Kind::chat, {}}; }
        static Screen search() { return {Kind::search, {}}; }
        static Screen marketplace() { return {Kind::marketplace, {}}; }
        static Screen picker() { return {Kind::picker, {}}; }
        static Screen agentPage(std::string id) { return {Kind::agent, std::move(id)}; }
        static Screen system() { return {Kind::system, {}}; }
        static Screen world(bool history) { return {Kind::world, {}, history}; }
        static Screen sampleUniverses() { return {Kind::world, {}, false, true}; }
        friend bool operator==(const Screen&, const Screen&) = default;
    };

    // The agent whose page is shown as a sheet.
    struct AgentSheet {
        std::string id;
        friend bool operator==(const AgentSheet&, const AgentSheet&) = default;
    };

    explicit TarvikOrbWindow(TarvikMacModel& model);

    TarvikMacModel* model;
    tarvik::views::Binding<std::string> draft;
    // Whether the composer's text field has the keyboard focus.
    tarvik::views::Binding<bool> composing;
    tarvik::views::Binding<Screen> screen;
    tarvik::views::Binding<std::optional<std::string>> selectedAgent;
    tarvik::views::Binding<std::vector<std::string>> mentioned;
    tarvik::views::Binding<bool> showsAgentPicker;
    tarvik::views::Binding<bool> showsComputer;
    tarvik::views::Binding<bool> searching;
    // The full paths of the files chosen with "Attach files…"; their names are shown, and the
    // paths go with the message so the agent's file tools can read them.
    tarvik::views::Binding<std::vector<std::string>> attached;
    tarvik::views::Binding<bool> showsModels;
    tarvik::views::Binding<std::optional<AgentSheet>> openAgent;

    // Binds the fields to the window's own state and shows `content`.
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    // The sign-in screen or the workspace, over the fields as they are bound.
    tarvik::views::View content() const;

    // The screen the "-screen" launch argument asks for, read from the process arguments.
    static std::optional<Screen> launchScreen();
    static std::optional<Screen> launchScreen(const std::vector<std::string>& arguments);
    // The folder the "-project" launch argument asks to open at start.
    static std::optional<std::string> launchProject();
    static std::optional<std::string> launchProject(const std::vector<std::string>& arguments);

    // Window shell.
    // Asks for a folder and opens it; false when the person chose none.
    bool chooseProject() const;
    void openLink(const std::string& address) const;
    // Opens a shared app's link in an app window of its own; false when the link carries no app.
    bool openSharedApp(const std::string& address) const;
    void assign(const std::string& agent, const std::string& task) const;

    // Start of a chat.
    tarvik::views::View empty() const;
    tarvik::views::View headline() const;
    tarvik::views::View startOfChat(const TarvikMacChat& chat) const;
    std::optional<std::string> teamSummary(std::string_view agent) const;
    std::optional<std::vector<std::string>> teamSkills(std::string_view agent) const;
    // A team's summary line and chips: its members' names, or a line saying it has none.
    static std::optional<std::string> teamSummary(const std::optional<TarvikOrbTeam>& team);
    static std::optional<std::vector<std::string>> teamSkills(const std::optional<TarvikOrbTeam>& team);
    // A symbol and a text on an outlined capsule, running `action` when pressed.
    static tarvik::views::View suggestion(const std::string& text, const std::string& icon,
                                          std::function<void()> action);
    // The agent a chat without turns is started with.
    std::string startingAgent(const TarvikMacChat& chat) const;

    // Composer and sending.
    tarvik::views::View composer() const;
    bool canSend() const;
    // The largest message the composer sends. A request carries the conversation before the
    // message and the message escaped as JSON, all within the backend's limit on a request body,
    // so a message may take at most a quarter of that.
    static constexpr std::size_t maxMessageBytes = tarvik::http::maxMessageBytes;
    // The sentence that refuses a draft too long to send, or none when it may be sent.
    std::optional<std::string> tooLong() const;
    // A reply is being written: the live bubble holds no failure. A failed reply is over, and its
    // note stays until dismissed or the next message replaces it.
    bool replying() const;
    std::string projectName() const;
    // What the composer says while the opened folder is read, or none once its brain is ready.
    std::optional<std::string> folderReading() const;
    std::string computerGlyph() const;
    void send() const;
    void attachFiles() const;
    tarvik::views::View context() const;
    tarvik::views::View computerPill() const;
    // A round button with a symbol, as the composer's pills are drawn.
    static tarvik::views::View iconPill(const std::string& symbol, std::function<void()> action);
    // The message `send` hands to the model for the current draft, mentions and attachments, and
    // its addressee; none when the draft is blank.
    std::optional<std::pair<std::string, std::string>> message() const;
    std::string addressee() const;

    // Mentions.
    std::optional<std::string> mentionQuery() const;
    std::vector<std::string> mentionMatches() const;
    void accept(const std::string& mention) const;
    tarvik::views::View mentionList() const;
    tarvik::views::View mentionChips() const;
    static std::optional<std::string> mentionQuery(std::string_view draft);
    static std::vector<std::string> mentionMatches(std::optional<std::string> query,
                                                   const std::vector<std::string>& hired);

private:
    tarvik::views::View signedIn() const;
    tarvik::views::View window() const;
    tarvik::views::View centre() const;
    tarvik::views::View chatScreen() const;
    tarvik::views::View systemScreen() const;
    // The opened folder's brain in the world screen; the chat while the brain has no component.
    tarvik::views::View worldScreen() const;
    // Back to the chat from the system or world screen.
    void closeProjectScreen() const;
    tarvik::views::View searchOverlay() const;
    // What the person must know about where their things are kept, above the workspace; nothing
    // when there is nothing to say.
    std::optional<tarvik::views::View> noticeBar() const;
    tarvik::views::View presentingSheets(tarvik::views::View content) const;
    tarvik::views::View consentAlert(tarvik::views::View content) const;
    // Asks the person before an agent from a share link joins their agents.
    tarvik::views::View arrivalAlert(tarvik::views::View content) const;
    void showWorkspace() const;
    void openAgentPage(const std::string& agent) const;
};
