#pragma once

#include "TarvikKit/Usage/TokenCount.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikServices/Builder/Building.hpp"
#include "TarvikServices/ModelCatalogue/AgentRequest.hpp"
#include "TarvikServices/Providers/AgentError.hpp"
#include "TarvikServices/Records/Mode.hpp"
#include "TarvikServices/Records/Platform.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct TarvikModelRequest;
struct TarvikStreamEvent;
enum class TarvikWireShape;

namespace tarvik::http {
class Client;
class Error;
struct Request;
} // namespace tarvik::http

// The app builder agent: reaches a model with the person's own key, or through the backend's
// build function when the person is signed in, and reads its streamed answer. It holds only the
// connection it sends through; every call blocks its worker and ends promptly when `stop` is
// requested.
class TarvikAppBuilderAgent : public TarvikBuilding {
public:
    // Receives the whole text so far, never the latest piece alone, on the calling thread.
    using OnText = std::function<void(const std::string& text)>;
    // Turns one event the format's decoder read from a stream into the text it adds, if any.
    using Extract = std::function<std::string(const TarvikStreamEvent& event)>;

    static constexpr std::string_view keychainAccount = "agent.anthropic";
    static constexpr std::string_view modelAccount = "agent.model";
    static constexpr std::string_view defaultModel = "claude-opus-5";

    // Stores `key` as the person's Anthropic key (an empty key removes it).
    TarvikAppBuilderAgent(const std::string& key, std::shared_ptr<tarvik::http::Client> session);
    // Throws `TarvikAgentError::noKey` when the person has no way to reach a model.
    explicit TarvikAppBuilderAgent(std::shared_ptr<tarvik::http::Client> session);
    // Uses the keys the person keeps and changes none of them; a call that finds no way to a model
    // says so when it is made.
    static TarvikAppBuilderAgent withKeptKeys(std::shared_ptr<tarvik::http::Client> session);

    std::shared_ptr<tarvik::http::Client> session;
    // Waits before a call is repeated after a transient failure; returns early when `stop` is
    // requested. Tests put a clock of their own here.
    using Wait = std::function<void(std::chrono::duration<double> duration, std::stop_token stop)>;
    Wait wait;

    // ---- Building ----
    // Why a build asks its model again: the reply was cut off, it held files but no document, or
    // its document failed checks (`failedChecks` of them) or left the project out.
    enum class NextTurn { smaller, documentOnly, followUp };
    using OnTurn = std::function<void(int turn, NextTurn why, std::size_t failedChecks)>;

    // Turns a brief (and the app it changes, with photos) into a checked build result in at most
    // three model turns: a smaller app after a cut-off reply, the document alone after a reply of
    // files only, a follow-up naming what the check found broken or the project left out, and what
    // a broken-off stream already held. Stopping `stop` ends it with TarvikBuildCancelled.
    TarvikAgentBuildResult build(std::string_view brief, const std::optional<TarvikAppDocument>& revising,
                                 const std::vector<std::string>& images, TarvikMode mode, TarvikPlatform platform,
                                 const std::optional<TarvikAgentRequest>& selection, const OnText& onPartial,
                                 const OnText& onThought, std::stop_token stop = {}, const OnTurn& onTurn = {}) const;
    // A new app or a change for iOS, in build mode, with no photos and the default model.
    TarvikAgentBuildResult build(std::string_view brief, const std::optional<TarvikAppDocument>& revising,
                                 std::stop_token stop) const override;
    // The project files, document and narration of `kept` carried into a later `result` that
    // lacks them.
    static TarvikAgentBuildResult merged(TarvikAgentBuildResult result,
                                         const std::optional<TarvikAgentBuildResult>& kept);
    // The user message of a build: the photos as images first, then the turn's text.
    static tarvik::json::Value userMessage(std::string_view brief, const std::optional<TarvikAppDocument>& existing,
                                           TarvikMode mode, const std::vector<std::string>& images);
    // The media type a photo is sent as, read from its first bytes.
    static std::string_view mediaType(std::string_view photo);

    static bool isAnthropicConfigured();
    // Signed in to the backend, or a key of Anthropic, xAI, Moonshot or OpenAI stored.
    static bool isConnected();
    static std::string preferredModel();
    // The token use of the Anthropic completion that ended last, whichever build it belonged to.
    static TarvikTokenCount lastTokens();
    static void setLastTokens(TarvikTokenCount tokens);
    // The stored Anthropic key, trimmed; `noKey` when there is none.
    static std::string anthropicAPIKey(bool allowRefresh = false);
    // The sentence a failed transfer is told to the person with.
    static std::string reason(const tarvik::http::Error& error, std::string_view provider, std::string_view host);

    // ---- Routing ----
    // The request used when the caller picks no model: Anthropic at the preferred model.
    static TarvikAgentRequest defaultRequest(TarvikMode mode);
    // Settles the request, refuses a provider the call would reach directly without a stored key,
    // and hands the call to that provider's route.
    std::string complete(const tarvik::json::Value& messages, TarvikMode mode,
                         const std::optional<TarvikAgentRequest>& selection, const std::string& system,
                         const OnText& onPartial, const OnText& onThought, std::stop_token stop = {}) const;
    // The same for a settled request.
    std::string route(const tarvik::json::Value& messages, const TarvikAgentRequest& request, const std::string& system,
                      const OnText& onPartial, const OnText& onThought, std::stop_token stop = {}) const;

    // ---- Provider calls ----
    std::string completeOnce(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                             const std::string& system, const OnText& onPartial, const OnText& onThought,
                             std::stop_token stop = {}) const;
    std::string completeOpenAICompatible(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                         const std::string& system, const OnText& onPartial, const OnText& onThought,
                                         std::stop_token stop = {}) const;
    std::string completeKieResponses(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                     const std::string& system, const OnText& onPartial,
                                     std::stop_token stop = {}) const;
    std::string completeKieGemini(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                  const std::string& system, const OnText& onPartial, std::stop_token stop = {}) const;

    // ---- Conversation and tool production ----
    // One turn of a conversation: who spoke ("user" or "assistant") and what was said.
    struct Turn {
        std::string role;
        std::string text;
    };
    // One deliverable of a tool: how the model read the brief, the file's title, the deliverable
    // itself and the extension it is saved under.
    struct ToolProduceResult {
        std::string thought;
        std::string title;
        std::string body;
        std::string fileExtension;
        friend bool operator==(const ToolProduceResult&, const ToolProduceResult&) = default;
    };
    // Waits before another attempt after a passing failure, returning early when `stop` is asked.
    using Pause = std::function<void(std::chrono::milliseconds wait, std::stop_token stop)>;
    Pause pause = waitUnlessStopped;
    static void waitUnlessStopped(std::chrono::milliseconds wait, std::stop_token stop);

    // A free conversation under the caller's system text; the photos (JPEG bytes) go with the last
    // turn of the person. Returns the model's reply unchanged.
    std::string converse(const std::vector<Turn>& turns, const std::string& system,
                         const std::vector<std::string>& images, const std::optional<TarvikAgentRequest>& request,
                         std::stop_token stop = {}) const;
    // One deliverable of `tool` for the brief; `onBody` receives the deliverable as far as it is
    // written, `onThought` the model's reasoning so far.
    ToolProduceResult produceTool(TarvikTool tool, const std::string& request,
                                  const std::optional<TarvikAgentRequest>& selection, const OnText& onThought,
                                  const OnText& onBody, std::stop_token stop = {}) const;

    // ---- Shared readers ----
    static bool isTransient(const TarvikAgentError& error);
    static std::string plainText(const tarvik::json::Value* content);
    // The message list (the Messages format's turns, photos as its image blocks) under the system
    // text as one turn for the one request writer, capped at `maxOutputTokens` when given.
    static TarvikModelRequest modelTurn(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                        const std::string& system, std::optional<std::int64_t> maxOutputTokens);
    static bool geminiStreamUnavailable(const TarvikAgentError& error);

    // The provider request, or the build-function request standing in for it, and which it is.
    struct Outgoing;

private:
    struct KeptKeys {};
    TarvikAppBuilderAgent(KeptKeys, std::shared_ptr<tarvik::http::Client> session);

    Outgoing routed(tarvik::http::Request direct, std::string_view provider, std::string_view model,
                    const std::optional<std::string>& effort, bool stream) const;

    std::string consumeSSE(const Outgoing& outgoing, TarvikWireShape shape, std::string_view provider,
                           std::string_view host, std::string_view model, const OnText& onPartial,
                           const Extract& extract, std::stop_token stop) const;
    std::string consumeOpenAISSE(const Outgoing& outgoing, std::string_view provider, std::string_view host,
                                 std::string_view model, const OnText& onPartial, const OnText& onThought,
                                 std::stop_token stop) const;
    std::string streamKieGemini(const std::string& path, const std::string& key, const tarvik::json::Value& body,
                                std::string_view model, const OnText& onPartial, std::stop_token stop) const;
    std::string completeKieGeminiWhole(const std::string& path, const std::string& key, const tarvik::json::Value& body,
                                       std::string_view model, const OnText& onPartial, std::stop_token stop) const;
};
