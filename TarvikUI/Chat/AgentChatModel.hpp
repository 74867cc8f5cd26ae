#pragma once

#include "TarvikKit/Runtime/FileRequest.hpp"
#include "TarvikKit/Runtime/PermissionAnswer.hpp"
#include "TarvikKit/Runtime/PermissionPolicy.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/LiveCursor.hpp"
#include "TarvikUI/Chat/ChatMessage.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"
#include "TarvikUI/Drive/DriveSession.hpp"
#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/Observation.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One conversation of the phone-style chat with an agent or a team: the messages, the text being
// typed and the attachments waiting to go, the work under way, the agent's cursors over the app it
// built, the file requests waiting for the person, and the running app with the agent's walk
// through it. It calls no model itself: its owner hands it `reply`, `make` and `planWalk`, which
// do their work elsewhere and call their completion on the model's queue.
//
// Lives on the main thread and is shared: its work holds it weakly, so a model dropped by its
// owner does nothing more, and keeps it while a completion runs. Dropping the model stops the
// token it handed to the work still under way.
class TarvikAgentChatModel : public std::enable_shared_from_this<TarvikAgentChatModel> {
public:
    using Done = std::function<void(std::string text)>;
    // Moves the agent's cursor to a point of the preview's unit square; call it on the model's queue.
    using CursorCallback = std::function<void(tarvik::views::Point)>;
    // The answer of the agent, or of the team member with the given id, to the text.
    using Reply =
        std::function<void(std::string text, std::optional<std::string> member, std::stop_token stop, Done done)>;
    // Builds what the request asks for and answers the agent's closing text.
    using Make = std::function<void(std::string request, CursorCallback cursor, std::stop_token stop, Done done)>;
    // The agent's plan for a walk through the app, as text the drive planner reads.
    using PlanWalk = std::function<void(TarvikDriveSurface surface, std::stop_token stop, Done done)>;
    using Navigate = std::function<void(const std::string& screen)>;

    static constexpr std::chrono::milliseconds walkPace{900};

    struct Services {
        tarvik::MainQueue* queue = &tarvik::MainQueue::shared();
        const tarvik::Clock* clock = &tarvik::SystemClock::shared();
    };

    static std::shared_ptr<TarvikAgentChatModel> create(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages,
                                                        Reply reply, Make make);
    static std::shared_ptr<TarvikAgentChatModel> create(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages,
                                                        Reply reply, Make make, Services services);
    ~TarvikAgentChatModel();
    TarvikAgentChatModel(const TarvikAgentChatModel&) = delete;
    TarvikAgentChatModel& operator=(const TarvikAgentChatModel&) = delete;

    const std::string& id() const { return m_peer.id; }
    const TarvikChatPeer& peer() const { return m_peer; }

    // Oldest first; `onChange` receives the whole list after every assignment or change.
    tarvik::views::Tracked<std::vector<TarvikChatMessage>> messages;
    std::function<void(const std::vector<TarvikChatMessage>&)> onChange;
    // The agent's own cursor first, then companions'.
    tarvik::views::Tracked<std::vector<TarvikLiveCursor>> cursors;
    tarvik::views::Tracked<bool> isWorking{false};
    tarvik::views::Tracked<std::string> draft;
    tarvik::views::Tracked<std::optional<TarvikTeamSummary>> team;
    // The team's members in the order they are asked.
    tarvik::views::Tracked<std::vector<TarvikAgentLook>> teamLooks;
    tarvik::views::Tracked<std::string> summary;
    tarvik::views::Tracked<TarvikPermissionPolicy> permissions{TarvikPermissionPolicy(TarvikPermissionMode::guided)};
    tarvik::views::Tracked<std::vector<TarvikFileRequest>> pendingPermissions;
    tarvik::views::Tracked<std::optional<TarvikPlatform>> platform;
    // The app the agent built; a new one replaces the app every preview plays.
    tarvik::views::Tracked<std::optional<TarvikAppDocument>> document;
    tarvik::views::Tracked<std::shared_ptr<TarvikAppStore>> store;
    tarvik::views::Tracked<std::shared_ptr<TarvikDriveSession>> drive;
    // The screens opened in the running app, as the navigation path every preview shows.
    tarvik::views::Tracked<std::vector<std::string>> screens;
    PlanWalk planWalk;
    tarvik::views::Tracked<std::vector<TarvikChatAttachment>> pending;

    // Something to send, nothing under way, and someone to send it to.
    bool canSend() const;
    // The messages that carry a preview, newest first.
    std::vector<TarvikChatMessage> shared() const;

    void send();
    void attach(TarvikChatAttachment attachment);
    void answer(const TarvikFileRequest& request, TarvikPermissionAnswer answer);
    // Whether the agent may act on the request now; a request the person must decide waits in
    // `pendingPermissions` (once, however often it is asked) and the answer is false.
    bool mayTouch(const TarvikFileRequest& request);
    // Makes the running app and the drive session from `document` when they are missing, and has
    // the running app take a changed document, stopping a walk through the old one.
    void prepareDrive();
    // Starts the agent's walk through the app, or ends the one under way.
    void walk(Navigate navigate);
    // Opens the screen in every preview as the app's own links do: the app's first screen is the
    // root, any other is pushed unless it is shown already.
    void openScreen(const std::string& screen);
    void setCompanions(const std::vector<TarvikLiveCursor>& companions);

private:
    TarvikAgentChatModel(TarvikChatPeer peer, std::vector<TarvikChatMessage> messages, Reply reply, Make make,
                         Services services);

    void buildPath(const std::string& text);
    void teamPath(const std::string& text, std::size_t member);
    void oneAgentPath(const std::string& text);
    void finish(const std::string& body);
    void append(const std::string& text, std::optional<TarvikPreviewDevice> preview,
                const std::optional<std::string>& from = std::nullopt,
                const std::optional<std::string>& named = std::nullopt);
    void showCursor(tarvik::views::Point at);
    void moveCursor(tarvik::views::Point to);
    tarvik::views::Color tint() const;
    // A completion that runs `then` on the model while it lives, and never twice.
    Done completion(std::function<void(TarvikAgentChatModel&, std::string)> then);

    TarvikChatPeer m_peer;
    Reply m_reply;
    Make m_make;
    Services m_services;
    std::stop_source m_stop;
};
