#pragma once

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Dialog/DialogBlock.hpp"
#include "TarvikUI/Versions/VersionHistory.hpp"
#include "TarvikViews/Observation.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class TarvikAppStore;
class TarvikMacModel;

// The conversations of the phone window, one shown at a time: one per project of the run, which
// the builder agent (or the sample builder) answers with apps; the central model's open chat, which
// the desktop's reply loop answers; and a new conversation, which becomes a chat at its first send
// or, with a making tool, makes that tool's deliverables. Nothing of it is stored: projects and
// library chats keep their own records.
class TarvikPhoneConversations : public std::enable_shared_from_this<TarvikPhoneConversations> {
public:
    using OnText = TarvikAppBuilderAgent::OnText;

    // What one build is asked with.
    struct BuildCall {
        std::string brief;
        std::optional<TarvikAppDocument> revising;
        std::vector<std::string> photos;
        TarvikMode mode = TarvikMode::build;
        TarvikPlatform platform = TarvikPlatform::ios;
        std::optional<TarvikAgentRequest> selection;
    };
    // A builder for one build: it runs on a worker, reports the reply and the thought so far, and
    // may throw as the builder agent does.
    struct Builder {
        std::function<TarvikAgentBuildResult(const BuildCall&, const OnText& onPartial, const OnText& onThought,
                                             std::stop_token)>
            build;
        // The sample builder, which answers every brief with the same app.
        bool sample = false;
    };
    using ProduceTool = std::function<TarvikAppBuilderAgent::ToolProduceResult(
        TarvikTool, const std::string& brief, const std::optional<TarvikAgentRequest>&, std::stop_token)>;
    struct Services {
        std::function<Builder()> builder;
        ProduceTool produceTool;
        // The builder agent when the person is signed in or keeps a provider key, else the sample.
        static Services standard();
    };

    // Which conversation the screen shows.
    enum class Shown { none, project, chat, fresh };

    // At most this much of a project file is read; larger files are refused.
    static constexpr std::size_t projectFileBytes = std::size_t(8) << 20;

    TarvikPhoneConversations(TarvikMacModel& model, Services services);
    ~TarvikPhoneConversations();
    TarvikPhoneConversations(const TarvikPhoneConversations&) = delete;
    TarvikPhoneConversations& operator=(const TarvikPhoneConversations&) = delete;

    TarvikMacModel& model;
    tarvik::views::Tracked<Shown> shown{Shown::none};
    // The project shown while `shown` is `project`.
    tarvik::views::Tracked<std::optional<tarvik::Uuid>> project;
    // The new conversation's making tool, chosen in its composer or by the window's switch.
    tarvik::views::Tracked<std::optional<TarvikTool>> freshTool;
    tarvik::views::Tracked<TarvikPlatform> platform{TarvikPlatform::ios};
    tarvik::views::Tracked<TarvikMode> mode{TarvikMode::build};
    tarvik::views::Tracked<std::string> effort;
    tarvik::views::Tracked<std::vector<TarvikComposerAttachment>> attachments;
    // Said to the person once, until they close it.
    tarvik::views::Tracked<std::optional<std::string>> notice;

    void openProject(const tarvik::Uuid& id);
    void openChat(const tarvik::Uuid& id);
    // The central model's open chat, when it has one.
    void openOpenChat();
    void openFresh(std::optional<TarvikTool> tool);

    // The shown conversation's blocks, its build status and the store its preview plays.
    TarvikDialogBlocks blocks() const;
    std::optional<std::string> buildStatus() const;
    std::shared_ptr<TarvikAppStore> store() const;
    // The tool the shown conversation makes with, from its first send on.
    std::optional<TarvikTool> chatTool() const;
    // The versions of the app the shown conversation built, one per document a build brought.
    std::vector<TarvikVersion> versions() const;
    // The shown conversation plays the version's document from now on, and later builds revise it.
    void runVersion(const TarvikVersion& version);

    void send(const std::string& text, const std::vector<TarvikComposerAttachment>& sent);
    void stop();
    void answer(const tarvik::Uuid& block, const TarvikAgentQuestion& question, std::int64_t option);
    void confirm(const tarvik::Uuid& block);
    // A file picked for the shown project: it joins the project, and its text later briefs.
    void addProjectFile(const std::filesystem::path& file);
    // A file picked for the next message: a picture carries its bytes, another file its text.
    void attachFile(const std::filesystem::path& file, bool picture);

    // The blocks of a library chat's turns and of the live reply: a person's turn is their text,
    // an agent's its prose and fenced code in order, under ids kept from one reading to the next.
    static std::vector<TarvikDialogBlock> chatBlocks(const std::vector<TarvikLinkTurn>& turns);
    static std::optional<TarvikDialogBlock> liveBlock(const std::string& text,
                                                      const std::optional<std::string>& failure,
                                                      const tarvik::Uuid& id);

private:
    struct Conversation;
    struct Streamed;

    Conversation* shownConversation() const;
    Conversation& conversation(const tarvik::Uuid& id);
    void publish(Conversation& conversation);
    std::string brief(const std::string& text, const std::vector<TarvikComposerAttachment>& sent) const;
    void build(const tarvik::Uuid& conversation, const std::string& brief, std::vector<std::string> photos,
               TarvikMode mode);
    void finishBuild(const tarvik::Uuid& conversation, const std::optional<TarvikAgentBuildResult>& result,
                     const std::string& failure);
    void streamed(const tarvik::Uuid& conversation);
    void produce(const tarvik::Uuid& conversation, TarvikTool tool, const std::string& brief);
    void sendToChat(const std::string& text, const std::vector<TarvikComposerAttachment>& sent);

    Services m_services;
    tarvik::WorkHandoff m_work;
    std::map<tarvik::Uuid, std::unique_ptr<Conversation>> m_conversations;
    // The tool conversation a new conversation became at its first send.
    std::optional<tarvik::Uuid> m_toolConversation;
    // The text and path of attached files, by attachment id.
    std::map<tarvik::Uuid, std::string> m_fileTexts;
    std::map<tarvik::Uuid, std::string> m_filePaths;
    // Bumped whenever a conversation changes, so the screen reads it again.
    tarvik::views::Tracked<std::uint64_t> m_changes{0};
    // The library chat's blocks, read again only when its turns change.
    mutable std::optional<std::pair<std::tuple<tarvik::Uuid, std::size_t, tarvik::Uuid>, TarvikDialogBlocks>>
        m_chatCache;
};
