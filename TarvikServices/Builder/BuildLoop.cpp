/*
 * Drives a build from the brief to a finished result in at most three model turns. Each turn goes
 * through callWithRetries, is decoded, merged with what earlier turns left and run through the
 * document check. Depending on the outcome the loop returns, starts a fresh conversation with an
 * added instruction, or extends the current one with a follow-up. The turn counter bounds all of
 * these paths together, while lastFollowUp and projectOnly carry earlier work forward, so a later
 * answer need not repeat it.
 */
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/AppDocument/Stack.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Builder/Prompts.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/ReplyDecoding.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace {

// Added to the brief when the first turn is cut off at the output limit.
constexpr std::string_view cutOffRetry =
    "IMPORTANT: your previous answer was cut off at the output limit and could not be used. Build the same app, "
    "smaller, and finish the JSON: at most four screens, and in `files` only the entry point, the screens and the "
    "models, with concise bodies. A complete small app is worth infinitely more than an unfinished large one.";
// Added to the brief when an answer brings files but no document. It tells the model to leave the
// files out, which works because merged puts the kept ones back.
constexpr std::string_view projectOnlyRetry =
    "IMPORTANT: your previous answer returned `files` but no `document`, so there is nothing to preview on the "
    "phone. Send the envelope again with `document` filled in and `files` omitted entirely — the project has "
    "already been received and must not be repeated. Spend the whole answer on the document: screens, "
    "collections, theme, seeded data.";

// The waits before the first and the second repeat of a call that failed for a passing reason.
constexpr std::array<std::chrono::duration<double>, 2> retryWaits{std::chrono::seconds(1), std::chrono::seconds(3)};

// A project counts as present in either place: in the result's own files or as sources inside the
// given document.
bool carriesProject(const TarvikAgentBuildResult& result, const std::optional<TarvikAppDocument>& document)
{
    return !result.files.empty() || (document && document->sources && !document->sources->empty());
}

const std::optional<TarvikAgentBuildResult>& keptOf(const std::optional<TarvikAgentBuildResult>& first,
                                                    const std::optional<TarvikAgentBuildResult>& second)
{
    // Returns a reference to one of its arguments, so callers must pass objects that outlive the
    // use, as build does with its locals. When first is empty the second comes back, even if that
    // is empty too.
    return first ? first : second;
}

// How one failed call is to be handled.
struct CallFailure {
    std::variant<TarvikAgentError, TarvikKieError> error;

    bool transient() const
    {
        if (const auto* agent = std::get_if<TarvikAgentError>(&error))
            return TarvikAppBuilderAgent::isTransient(*agent);
        const auto& kie = std::get<TarvikKieError>(error);
        // Only server-side codes count as passing: a 503 is repeated, a 404 is not.
        return (kie.kind() == TarvikKieError::Kind::http || kie.kind() == TarvikKieError::Kind::rejected) &&
               kie.code() >= 500 && kie.code() <= 599;
    }
    bool is(TarvikAgentError::Kind kind) const
    {
        // A TarvikKieError never matches, so the network and truncation handling in build applies
        // to agent errors alone.
        const auto* agent = std::get_if<TarvikAgentError>(&error);
        return agent && agent->kind() == kind;
    }
    [[noreturn]] void rethrow() const
    {
        // The visit throws the held error under its own type, so handlers for either type still
        // match. terminate is never reached; it is there because the compiler can't tell that the
        // visit does not return.
        std::visit([](const auto& failure) { throw failure; }, error);
        std::terminate();
    }
};

// Makes one call, repeated after a wait while it fails for a passing reason; the reply, or the
// failure that stayed. A cancelled transfer ends the build.
std::optional<CallFailure> callWithRetries(const std::function<std::string()>& call,
                                           const TarvikAppBuilderAgent::Wait& wait, const std::string& provider,
                                           const std::stop_token& stop, std::optional<std::string>& reply)
{
    std::optional<CallFailure> failure;
    for (std::size_t retries = 0;; ++retries) {
        // Checked before every call, including one that follows a wait, so a stop requested during
        // the wait prevents the next call.
        if (stop.stop_requested())
            throw TarvikBuildCancelled();
        // Clears the failure of the attempt before; otherwise a repeat that succeeds would still
        // report it.
        failure.reset();
        try {
            reply = call();
        } catch (const TarvikAgentError& error) {
            failure = CallFailure{error};
        } catch (const TarvikKieError& error) {
            failure = CallFailure{error};
        } catch (const tarvik::http::Error& error) {
            if (error.kind == tarvik::http::Error::Kind::cancelled || stop.stop_requested())
                throw TarvikBuildCancelled();
            // A stream that broke off after its answer began is a network failure like any
            // other: repeated, then rescued from what it had delivered. Its host was found
            // already, so the wording names the provider only.
            failure = CallFailure{TarvikAgentError::network(TarvikAppBuilderAgent::reason(error, provider, provider))};
        }
        // The count is compared before it is used as an index, so retryWaits is never read beyond
        // its end. With two waits there are at most three calls: one, a 1 second wait, another, a
        // 3 second wait, and the last.
        if (!failure || !failure->transient() || retries == retryWaits.size())
            return failure;
        // Without a wait function the repeats follow at once.
        if (wait)
            wait(retryWaits[retries], stop);
    }
}

// What the document check finds broken.
std::vector<TarvikDocumentProblem> brokenChecks(const TarvikAppDocument& document)
{
    std::vector<TarvikDocumentProblem> failing;
    for (TarvikDocumentProblem& problem : TarvikDocumentCheck::run(document)) {
        if (problem.severity == TarvikDocumentProblem::Severity::broken)
            failing.push_back(std::move(problem));
    }
    return failing;
}

} // namespace

std::string_view TarvikAppBuilderAgent::mediaType(std::string_view photo)
{
    // The type is read from the leading bytes. The hex escape ends before the P, which is not a
    // hex digit, so this is the byte 0x89 followed by "PNG".
    if (photo.starts_with("\x89PNG"))
        return "image/png";
    if (photo.starts_with("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (photo.starts_with("GIF"))
        return "image/gif";
    // Data with none of these starts is labelled JPEG, so there is a media type for any input, an
    // empty one included.
    return "image/jpeg";
}

tarvik::json::Value TarvikAppBuilderAgent::userMessage(std::string_view brief,
                                                       const std::optional<TarvikAppDocument>& existing,
                                                       TarvikMode mode, const std::vector<std::string>& images)
{
    const std::string text = tarvik::builderPrompts::userPrompt(brief, existing, mode);
    // Without photos the content is a plain string. With them it becomes a list of blocks, photos
    // first and the text last: two photos give three blocks.
    if (images.empty())
        return {{"role", "user"}, {"content", text}};
    tarvik::json::Value content = tarvik::json::Value::array();
    for (const std::string& photo : images)
        content.push_back({{"type", "image"},
                           {"source",
                            {{"type", "base64"},
                             {"media_type", std::string(mediaType(photo))},
                             {"data", tarvik::base64Encode(photo)}}}});
    content.push_back(
        {{"type", "text"}, {"text", text + "\n\nPrefer what is visible in the photo(s) over inventing structure."}});
    return {{"role", "user"}, {"content", std::move(content)}};
}

TarvikAgentBuildResult TarvikAppBuilderAgent::merged(TarvikAgentBuildResult result,
                                                     const std::optional<TarvikAgentBuildResult>& kept)
{
    if (!kept)
        return result;
    // The new answer wins where it has a document. The chosen one is passed to the project test
    // below, so a document carried over with its sources already counts as a project.
    std::optional<TarvikAppDocument> document = result.document ? result.document : kept->document;
    // Kept files are used only when the new answer brings no project of its own. An answer with
    // just a document, after one that left eight files, gets those eight.
    std::vector<TarvikSourceFile> files = carriesProject(*kept, kept->document) && !carriesProject(result, document)
                                              ? kept->files
                                              : result.files;
    // Keeps the document's sources equal to the files, but only when there are files; an empty
    // list would wipe sources the document already has.
    if (!files.empty() && document)
        document->sources = files;
    result.document = std::move(document);
    result.files = std::move(files);
    // Of the prose only the narration is carried over, and only into a gap; thought, plan, to-dos
    // and questions stay those of the new answer.
    if (result.narration.empty())
        result.narration = kept->narration;
    return result;
}

TarvikAgentBuildResult TarvikAppBuilderAgent::build(std::string_view brief,
                                                    const std::optional<TarvikAppDocument>& revising,
                                                    std::stop_token stop) const
{
    return build(brief, revising, {}, TarvikMode::build, TarvikPlatform::ios, std::nullopt, {}, {}, std::move(stop));
}

TarvikAgentBuildResult TarvikAppBuilderAgent::build(
    std::string_view brief, const std::optional<TarvikAppDocument>& revising, const std::vector<std::string>& images,
    TarvikMode mode, TarvikPlatform platform, const std::optional<TarvikAgentRequest>& selection,
    const OnText& onPartial, const OnText& onThought, std::stop_token stop, const OnTurn& onTurn) const
{
    const auto freshConversation = [&](std::string_view text) {
        // Starts over with a single user message, so an answer that was cut off or lacked a
        // document is not sent back. array() makes it a list even with one element.
        return tarvik::json::Value::array({userMessage(text, revising, mode, images)});
    };
    tarvik::json::Value conversation = freshConversation(brief);
    // Any turn answered from the backend's recordings makes the whole build a recorded one.
    tarvik::builder::forgetRecorded();
    // Every return of the loop goes through here, so the flag is set whichever turn ends the
    // build.
    const auto finished = [](TarvikAgentBuildResult result) {
        result.recorded = tarvik::builder::answeredFromRecording();
        return result;
    };
    int turn = 0;
    bool fixing = false;
    std::optional<TarvikAgentBuildResult> lastFollowUp;
    std::optional<TarvikAgentBuildResult> projectOnly;
    // Written only by the callbacks while a call runs, read only once it has ended.
    std::string partial;
    std::string thought;
    // completeOnce delivers the whole text so far, so it is assigned and not appended. The text is
    // kept even when the caller passed no callback, as the rescue after a network failure needs
    // it.
    const OnText keepPartial = [&partial, &onPartial](const std::string& text) {
        partial = text;
        if (onPartial)
            onPartial(text);
    };
    const OnText keepThought = [&thought, &onThought](const std::string& text) {
        thought = text;
        if (onThought)
            onThought(text);
    };
    const TarvikStack stack = TarvikStack::forPlatform(platform);
    // Counts before it reports, so onTurn sees the number of the turn about to start: the first
    // report carries 1.
    const auto advance = [&](NextTurn why, std::size_t failedChecks) {
        ++turn;
        if (onTurn)
            onTurn(turn, why, failedChecks);
    };

    while (true) {
        // Built anew for each turn, so a lowered effort never alters the caller's selection. The
        // effort drops only on turns after a failed check, and only when the selection names one.
        TarvikAgentRequest request = selection ? *selection : defaultRequest(mode);
        if (fixing && selection && request.effort)
            request.effort = "low";
        // Signed in, the backend carries the call without the person's own key.
        if (!tarvik::isConfigured(request.provider) && !TarvikProxy::isAvailable())
            throw TarvikAgentError::missingProviderKey(tarvik::displayName(request.provider));

        std::optional<std::string> reply;
        const std::optional<CallFailure> failure = callWithRetries(
            [&] {
                return route(conversation, request, tarvik::builderPrompts::systemPrompt(platform, brief), keepPartial,
                             keepThought, stop);
            },
            wait, tarvik::displayName(request.provider), stop, reply);

        if (failure) {
            if (failure->is(TarvikAgentError::Kind::network)) {
                // Decodes what had arrived before the break. A document or files are enough to
                // return, merged with earlier work. If the text can't be decoded or holds neither,
                // the original network failure is thrown, not the decoding error.
                try {
                    TarvikAgentBuildResult rescued = tarvik::builderReply::decodeResult(partial, brief, platform,
                                                                                        thought);
                    if (rescued.document || !rescued.files.empty())
                        return finished(merged(std::move(rescued), keptOf(lastFollowUp, projectOnly)));
                } catch (const TarvikAgentError&) {}
                failure->rethrow();
            }
            // Only the first turn gets a second try at a smaller size; a later cut-off is passed
            // on to the caller.
            if (failure->is(TarvikAgentError::Kind::truncated) && turn == 0) {
                conversation = freshConversation(std::string(brief) + "\n\n" + std::string(cutOffRetry));
                advance(NextTurn::smaller, 0);
                continue;
            }
            failure->rethrow();
        }

        TarvikAgentBuildResult result = tarvik::builderReply::decodeResult(*reply, brief, platform, thought);
        if (!result.document) {
            // Leaves room for a further turn to fetch the document. On the last turn, or when
            // there are no files either, the answer is returned below as it is, filled up from
            // earlier turns.
            if (!result.files.empty() && turn < 2) {
                projectOnly = result;
                conversation = freshConversation(std::string(brief) + "\n\n" + std::string(projectOnlyRetry));
                advance(NextTurn::documentOnly, 0);
                continue;
            }
            // lastFollowUp comes first because it always holds a document, which this answer
            // lacks; projectOnly never does.
            return finished(merged(std::move(result), keptOf(lastFollowUp, projectOnly)));
        }

        // Here the order is reversed: the answer has its own document, and projectOnly is the one
        // sure to hold files.
        TarvikAgentBuildResult outcome = merged(std::move(result), keptOf(projectOnly, lastFollowUp));
        const std::vector<TarvikDocumentProblem> failing = brokenChecks(*outcome.document);
        // Only build mode expects a project, so in other modes a document without sources is not
        // asked about again.
        const bool projectMissing = mode == TarvikMode::build && outcome.files.empty() &&
                                    (!outcome.document->sources || outcome.document->sources->empty());
        // Turn 2 is the third and last, so its outcome is returned even if checks still fail.
        if ((failing.empty() && !projectMissing) || turn == 2)
            return finished(std::move(outcome));
        lastFollowUp = outcome;
        // The model's own reply goes back word for word ahead of the follow-up, so the problems
        // listed there refer to an answer it can see.
        conversation.push_back({{"role", "assistant"}, {"content", *reply}});
        conversation.push_back(
            {{"role", "user"}, {"content", tarvik::builderPrompts::followUp(failing, projectMissing, stack)}});
        // Once set it stays set. A turn asked for only because the project is absent does not set
        // it, so the chosen effort is kept for that.
        fixing = fixing || !failing.empty();
        advance(NextTurn::followUp, failing.size());
    }
}
