#include "Targets.hpp"

#include "TarvikBackend/CollectionRows.hpp"
#include "TarvikBackend/SharedApps.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Tables.hpp"
#include "TarvikEngine/GitOutput.hpp"
#include "TarvikEngine/Web.hpp"
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/AgentMessage.hpp"
#include "TarvikKit/Agent/ExecutionKind.hpp"
#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikKit/Brain/Plan.hpp"
#include "TarvikKit/Kernel/AgentInstance.hpp"
#include "TarvikKit/Kernel/AgentState.hpp"
#include "TarvikKit/Link/LinkCodec.hpp"
#include "TarvikKit/Link/LinkSeal.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/EventStreamReader.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikKit/Rules/RuleScope.hpp"
#include "TarvikKit/Team/Constitution.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikKit/Work/WorkItem.hpp"
#include "TarvikMacApp/AgentBuilder/SkillImport.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Entry/RoomLaunch.hpp"
#include "TarvikMacApp/Entry/ScheduleLaunch.hpp"
#include "TarvikMacApp/Library/MacLibrary.hpp"
#include "TarvikMacApp/Library/MacSettings.hpp"
#include "TarvikMacApp/OrbChart/OrbChartCurve.hpp"
#include "TarvikMacApp/OrbChart/OrbChartView.hpp"
#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikMacApp/Pipeline/Routing.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/Crypto.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"
#include "TarvikServices/Builder/LineCutter.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Builder/ReplyDecoding.hpp"
#include "TarvikServices/Providers/AgentError.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"
#include "TarvikServices/Toolbox/KieError.hpp"
#include "TarvikServices/Toolbox/KieReplyReading.hpp"
#include "TarvikUI/AppRuntime/SharedCollectionSync.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Drive/DrivePlan.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"
#include "TarvikUI/Publishing/ASCRecords.hpp"
#include "TarvikUI/Publishing/DeadControlScan.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikUI/Skills/Skill.hpp"
#include "TarvikUI/Team/SystemState.hpp"
#include "TarvikUI/Tools/CodeView.hpp"
#include "TarvikUI/Tools/DiagramLayout.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"
#include "TarvikUI/Tools/SlideParser.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::fuzz {
namespace {

// The bytes split in two at a position taken from the first byte, so that readers fed in pieces
// see every kind of boundary.
std::pair<std::string_view, std::string_view> splitByFirstByte(std::string_view input)
{
    if (input.empty())
        return {input, input};
    const std::size_t at = static_cast<unsigned char>(input.front()) % input.size();
    const std::string_view rest = input.substr(1);
    return {rest.substr(0, at), rest.substr(std::min(at, rest.size()))};
}

void jsonText(std::string_view input)
{
    try {
        // What was read writes out as text that reads back to the same text.
        const std::string text = json::dump(json::parse(input));
        if (json::dump(json::parse(text)) != text)
            throw std::logic_error("JSON text changed on a round trip");
    } catch (const json::DecodeError&) {}
}

template <class Record>
void record(std::string_view input)
{
    try {
        const Record value = json::decode<Record>(json::parse(input));
        json::encode(value);
    } catch (const json::DecodeError&) {}
}

void records(std::string_view input)
{
    record<TarvikAgentDefinition>(input);
    record<TarvikAgentMessage>(input);
    record<TarvikWorkItem>(input);
}

// Every file the application reads when it starts: the library, the project rules, the agent and
// team stores, skills, the kernel's agents, definitions and settings. A damaged or hostile file is
// refused with the reader's own error, never read past.
void startFiles(std::string_view input)
{
    record<std::vector<TarvikRule>>(input);
    record<TarvikRuleScope>(input);
    record<TarvikAgentInstance>(input);
    record<TarvikAgentState>(input);
    record<TarvikExecutionKind>(input);
    record<std::vector<TarvikAgentDefinition>>(input);
    record<std::vector<TarvikOrbTeam>>(input);
    record<std::vector<TarvikSkill>>(input);
    record<TarvikSystemState>(input);
    record<TarvikConstitution>(input);
    record<TarvikMacSettings>(input);
    try {
        TarvikMacLibrary::read(input, Date{});
    } catch (const json::DecodeError&) {}
}

void eventStream(std::string_view input)
{
    const auto [first, second] = splitByFirstByte(input);
    const TarvikAnthropicStream anthropic;
    const TarvikOpenAIStream openAI;
    const TarvikGeminiStream gemini;
    const std::array<const TarvikStreamDecoder*, 3> decoders{&anthropic, &openAI, &gemini};
    TarvikEventStreamReader reader;
    std::vector<TarvikStreamEvent> events;
    for (const std::string_view chunk : {first, second})
        for (const std::string_view payload : reader.accept(chunk))
            for (const TarvikStreamDecoder* decoder : decoders)
                decoder->events(payload, events);
}

void adapterReplies(std::string_view input)
{
    const TarvikAnthropicAdapter anthropic("https://anthropic.invalid");
    const TarvikOpenAICompatibleAdapter openAI("openai", "https://openai.invalid", true);
    const TarvikOpenAIResponsesAdapter responses("openai", "https://responses.invalid");
    const TarvikGeminiAdapter gemini("https://gemini.invalid");
    const std::array<const TarvikProviderAdapter*, 4> adapters{&anthropic, &openAI, &responses, &gemini};
    for (const TarvikProviderAdapter* adapter : adapters) {
        // A body that is not JSON is reported with the JSON reader's own error, as documented.
        try {
            adapter->decode(input);
        } catch (const TarvikModelFailure&) {
        } catch (const json::DecodeError&) {}
        adapter->failure(400, input);
        adapter->failure(429, input);
    }
}

void inlineMarkdown(std::string_view input)
{
    const InlineMarkdown::Runs runs = InlineMarkdown::parse(input);
    std::size_t shown = 0;
    for (const InlineMarkdown::Run& run : runs)
        shown += run.text.size();
    if (shown != runs.plainText().size())
        std::abort();
}

// A chart either reads into something to draw or is refused with its sentence; either way the
// drawing's own derivations hold up.
void chart(std::string_view input)
{
    try {
        const TarvikOrbChartView view{TarvikOrbChart::spec(input), 220, {}, {}};
        TarvikOrbChartView::settledRange(view.drawn(TarvikOrbChart::valuesOf(view.spec.parameters)));
    } catch (const TarvikOrbChart::Problem&) {}
}

void chartExpression(std::string_view input)
{
    try {
        const TarvikOrbChart::Curve curve(input);
        TarvikOrbChart::Values values;
        for (const std::string& name : curve.parameters())
            values[name] = static_cast<double>(name.size());
        TarvikOrbChart::sample(curve, -10, 10, values);
    } catch (const TarvikOrbChart::Problem&) {}
}

void textHelpers(std::string_view input)
{
    const std::string valid = text::replacingInvalidUtf8(input);
    if (!text::isValidUtf8(valid))
        throw std::logic_error("replacingInvalidUtf8 left invalid UTF-8");
    text::graphemes(valid);
    text::prefix(valid, static_cast<std::int64_t>(input.size() % 7));
    text::suffix(valid, static_cast<std::int64_t>(input.size() % 5));
    text::lines(valid);
    text::trimmingWhitespaceAndNewlines(valid);
    text::lowercased(valid);
    text::nfc(valid);
    text::latin1ToUtf8(input);
}

// Both ways of colouring code cut any text into runs that join back into exactly that text.
void codeRuns(std::string_view input)
{
    std::string joined;
    for (const auto& run : TarvikCodeBlock::runs(input))
        joined += run.text(input);
    if (joined != input)
        throw std::logic_error("the code block's runs do not give the source back");
    for (const TarvikSourceLanguage& language : TarvikSourceLanguage::allCases()) {
        joined.clear();
        for (const auto& run : TarvikCodeLine::runs(input, language))
            joined += run.text;
        if (joined != input)
            throw std::logic_error("a code line's runs do not give the line back");
    }
}

// A command an agent wants to run on this computer: judged without failing, and shown in the
// consent question with every character it holds in plain sight.
void shellCommands(std::string_view input)
{
    TarvikMacHere::verdict(input);
    TarvikMacHere::words(input);
    const std::string shown = TarvikMacHere::consentText({tarvik::Uuid::random(), std::string(input), "Why", {}});
    if (!text::isValidUtf8(shown) || text::hasBidiControls(shown))
        throw std::logic_error("the consent text does not show the command as it is");
}

void secretScanner(std::string_view input)
{
    TarvikSecretScanner::scan(input);
    TarvikSecretScanner::redact(input);
}

void readableMarkup(std::string_view input)
{
    TarvikWeb::readable(input);
}

void webAddresses(std::string_view input)
{
    try {
        TarvikWeb::check(input);
    } catch (const TarvikWebError&) {}
    TarvikWeb::isPublic(input);
    TarvikWeb::isPublicIP(input);
    // A link to a repository names one only as a single, safe path segment of each part.
    const auto repository = skillImport::repository(input);
    if (const auto* named = std::get_if<skillImport::Repository>(&repository))
        for (const std::string& part : {named->owner, named->name})
            if (part.empty() || part == "." || part == "..")
                throw std::logic_error("a link named a repository by a dot segment");
    skillImport::names({std::string(input)});
}

// The bytes cut into pieces at U+001E, for targets that build well-formed output from them.
std::vector<std::string> piecesOf(std::string_view input)
{
    std::vector<std::string> pieces;
    for (;;) {
        const auto at = input.find('\x1e');
        pieces.emplace_back(input.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        input.remove_prefix(at + 1);
    }
}

std::string without(std::string text, std::string_view bytes)
{
    std::erase_if(text, [&](char byte) { return bytes.find(byte) != std::string_view::npos; });
    return text;
}

// Commits made from the pieces, printed as git prints them for the log reader: whatever git can
// put in a name or a subject must come back as it was.
void gitLogRoundTrip(std::string_view input)
{
    const auto pieces = piecesOf(input);
    std::vector<TarvikGitCommit> commits;
    std::string printed;
    for (std::size_t index = 0; index + 1 < pieces.size(); index += 2) {
        // Names hold no line feed or angle brackets, a subject no line feed; neither holds NUL. A
        // field that holds the field separator itself is beyond this format.
        TarvikGitCommit commit{"a1b2c3d", without(pieces[index], std::string_view("\0\n<>\x1f", 5)), "2026-12-14",
                               without(pieces[index + 1], std::string_view("\0\n\x1f", 3))};
        if (!printed.empty())
            printed += git::logSeparator;
        printed += commit.hash + '\x1f' + commit.author + '\x1f' + commit.date + '\x1f' + commit.subject;
        commits.push_back(std::move(commit));
    }
    if (git::readLog(printed) != commits)
        throw std::logic_error("a commit did not read back as git printed it");
}

// Status records made from the pieces: the first byte of each picks the code, the rest is the path.
void gitStatusRoundTrip(std::string_view input)
{
    constexpr std::array<std::string_view, 10> codes{"M ", " M", "MM", "A ", "AM", " D", "UU", "??", "R ", "C "};
    const auto pieces = piecesOf(input);
    std::string printed = "## main...origin/main [ahead 1]";
    printed += '\0';
    TarvikGitStatus expected;
    expected.branch = "main";
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        const std::string_view piece = pieces[index];
        const std::string_view code = piece.empty() ? codes.front()
                                                    : codes[static_cast<unsigned char>(piece.front()) % codes.size()];
        const std::string path = "p" + without(std::string(piece), std::string_view("\0", 1));
        printed += std::string(code) + ' ' + path + '\0';
        std::string shown = path;
        if (code.front() == 'R' || code.front() == 'C') {
            const std::string old = "o" + std::to_string(index);
            printed += old + '\0';
            shown = old + " -> " + path;
        }
        if (code == "??") {
            expected.untracked.push_back(shown);
            continue;
        }
        if (code[0] != ' ')
            expected.staged.push_back(shown);
        if (code[1] != ' ')
            expected.modified.push_back(shown);
    }
    if (git::readStatus(printed) != expected)
        throw std::logic_error("a status record did not read back as git printed it");
}

void gitOutput(std::string_view input)
{
    git::readStatus(input);
    git::readLog(input);
    const std::int64_t limit = input.empty() ? 0 : static_cast<unsigned char>(input.front()) % 8;
    const std::string cut = git::limitDiff(std::string(input), limit);
    if (cut != input) {
        // What is kept of a long diff is its own beginning, byte for byte, before the note.
        const std::string_view kept = std::string_view(cut).substr(0, cut.rfind("\n\u2026 "));
        if (!input.starts_with(kept))
            throw std::logic_error("a cut diff does not begin as the diff does");
    }
    gitLogRoundTrip(input);
    gitStatusRoundTrip(input);
}

// A model's answer, read by every reader of the chat pipeline in every wire shape.
void modelAnswers(std::string_view input)
{
    TarvikMacChatRun::reason(input);
    TarvikOrbBuilderReader::json(input);
    try {
        TarvikOrbBuilderReader::read(input, "Audits our onboarding emails");
    } catch (const TarvikOrbBuilderReader::Refused&) {}
    TarvikMacRouting::handoff(std::string(input), {"forge"});
    TarvikMacTooling::Call{"run_command", std::string(input)}.command();
    const std::optional<json::Value> object = json::parseOrNothing(input);
    if (!object)
        return;
    TarvikMacChatRun::envelope(*object);
    for (const std::string_view model : {"claude", "gpt", "grok", "gemini"}) {
        const TarvikMacChatRun::Shape shape(model);
        shape.text(*object);
        shape.usage(*object);
    }
}

// A table request as any client could send it (the first byte picks the method, the table and the
// headers; then the query string, a line break and the body), answered by the tables from a real
// store. Every request is answered or refused in the protocol's error form; a failing statement
// would mean the request reached the statement's text or its limits.
// A package read with repair is written and read again to an equal document.
void appDocuments(std::string_view input)
{
    std::optional<TarvikAppDocument> document;
    try {
        document = TarvikAppPackage::read(input);
    } catch (const json::DecodeError&) {
        return;
    } catch (const TarvikAppPackage::ReadError&) {
        return;
    }
    // Parsed JSON holds no number that cannot be written, so writing never fails here.
    if (!(json::decode<TarvikAppDocument>(json::parse(document->encoded())) == *document))
        throw std::logic_error("a written document reads back different");
}

// Whether `shorter` is where `longer` begins.
template <class T>
bool beginsWith(const std::vector<T>& longer, const std::vector<T>& shorter)
{
    return shorter.size() <= longer.size() && std::equal(shorter.begin(), shorter.end(), longer.begin());
}

// The lines a cutter delivers for the bytes fed in pieces of `step`, or "cut off" after them when a
// line outgrew the limit.
std::vector<std::string> cutLines(std::string_view bytes, std::size_t step)
{
    TarvikLineCutter cutter(64);
    std::vector<std::string> lines;
    const auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    try {
        for (std::size_t at = 0; at < bytes.size(); at += step)
            cutter.feed(bytes.substr(at, step), keep);
        cutter.finish(keep);
    } catch (const TarvikAgentError& error) {
        if (error.kind() != TarvikAgentError::Kind::truncated)
            throw;
        lines.emplace_back("cut off");
    }
    return lines;
}

// A model's builder reply read every way the builder reads one: whole (the result, the salvage, the
// drive plan), as it streams (the readers of a reply so far, which must only ever add to what they
// gave, and the readers that keep their place, which must give what the others give), and cut into
// lines in pieces as it is whole. The first byte chooses the size of the pieces.
void builderReplies(std::string_view input)
{
    if (input.empty())
        return;
    const std::size_t step = 1 + static_cast<unsigned char>(input.front()) % 64;
    const std::string_view reply = input.substr(1);

    try {
        tarvik::builderReply::decodeResult(reply, "a habit tracker", TarvikPlatform::ios, "");
    } catch (const TarvikAgentError& error) {
        if (error.kind() != TarvikAgentError::Kind::unreadable)
            throw;
    }
    tarvik::builderReply::salvage(reply, "a habit tracker", "");

    const TarvikDriveSurface surface{{"home", "list"}, {"Add", "Save"}, {"petName"}};
    const TarvikDrivePlan plan = TarvikDrivePlanner::read(reply, surface);
    if (plan.steps.size() > TarvikDrivePlanner::maxSteps)
        throw std::logic_error("a drive plan keeps more steps than it may");
    for (const TarvikDriveStep& driveStep : plan.steps) {
        const auto* typed = std::get_if<TarvikDriveMove::Type>(&driveStep.move.kind());
        if (!surface.allows(driveStep.move) ||
            text::graphemeCount(driveStep.say) > TarvikDrivePlanner::maxTextCharacters ||
            (typed && text::graphemeCount(typed->text) > TarvikDrivePlanner::maxTextCharacters))
            throw std::logic_error("a drive step goes past the app or the length of its texts");
    }

    const auto whole = cutLines(reply, reply.size() + 1);
    if (cutLines(reply, step) != whole)
        throw std::logic_error("lines cut from pieces differ from the lines of the whole");
    for (const std::string& line : whole)
        if (line.empty() || line.find_first_of("\r\n") != std::string::npos)
            throw std::logic_error("a line is empty or holds a line end");

    TarvikPartialEnvelope::OpenStringReader body("body");
    TarvikReveal::NameWatch watch;
    bool named = false;
    const auto plans = TarvikPartialEnvelope::plan(reply);
    const auto files = TarvikPartialEnvelope::objects("files", reply);
    const auto document = TarvikPartialEnvelope::documentJSON(reply);
    for (std::size_t length = std::min(step, reply.size());; length = std::min(length + step, reply.size())) {
        const std::string_view soFar = reply.substr(0, length);
        const auto streamed = body.read(soFar);
        if ((streamed ? std::optional<std::string>(*streamed) : std::nullopt) !=
            TarvikPartialEnvelope::openString("body", soFar))
            throw std::logic_error("the body read as it streams differs from the body of the text so far");
        if (const auto name = watch.read(soFar)) {
            if (named || name != TarvikReveal::documentOwnName(soFar) || name != TarvikReveal::documentOwnName(reply))
                throw std::logic_error("the name was given twice, or differs from the whole reply's");
            named = true;
        }
        const auto documentSoFar = TarvikPartialEnvelope::documentJSON(soFar);
        if (!beginsWith(plans, TarvikPartialEnvelope::plan(soFar)) ||
            !beginsWith(files, TarvikPartialEnvelope::objects("files", soFar)) ||
            (documentSoFar && documentSoFar != document))
            throw std::logic_error("a reader took back what it gave for an earlier part of the reply");
        if (length == reply.size())
            break;
    }
}

// One frame read back from what it writes, by every path the link carries it: its JSON, the framing
// of the local channel and the seal of the relay.
void frameRoundTrips(const TarvikLinkFrame& frame)
{
    if (TarvikLinkFrame::read(frame.json()) != frame)
        throw std::logic_error("a link frame reads back different from its JSON");
    std::string wire;
    try {
        wire = TarvikLinkCodec::encode(frame);
    } catch (const TarvikLinkCodec::Failure& failure) {
        if (failure.kind() != TarvikLinkCodec::Failure::Kind::tooLarge)
            throw;
        return;
    }
    if (TarvikLinkCodec::decode(wire) != std::vector{frame} || !wire.empty())
        throw std::logic_error("a link frame reads back different from its wire form");
    static const tarvik::Bytes key(32, 0x5a);
    const tarvik::Bytes sealed = TarvikLinkSeal::seal(frame, key, TarvikLinkRole::host, 77);
    const TarvikLinkSeal::Opened opened = TarvikLinkSeal::open(sealed, key, TarvikLinkRole::host);
    if (opened.frame != frame || opened.sequence != 77)
        throw std::logic_error("a sealed frame opens different");
    // Sent back to its sender, it must not open.
    try {
        TarvikLinkSeal::open(sealed, key, TarvikLinkRole::guest);
    } catch (const TarvikLinkSeal::Failure&) {
        return;
    }
    throw std::logic_error("a frame sealed by the host opened as the guest's");
}

// The frames of the local channel fed in two pieces must be the frames of the whole, or both
// readings refused.
std::optional<std::pair<std::vector<TarvikLinkFrame>, std::string>> framesOf(std::string_view first,
                                                                             std::string_view second)
{
    std::string buffer(first);
    try {
        std::vector<TarvikLinkFrame> frames = TarvikLinkCodec::decode(buffer);
        buffer += second;
        for (TarvikLinkFrame& frame : TarvikLinkCodec::decode(buffer))
            frames.push_back(std::move(frame));
        return std::pair{std::move(frames), std::move(buffer)};
    } catch (const TarvikLinkCodec::Failure&) {
        return std::nullopt;
    }
}

// The link's text sealed as a peer holding the key would seal it: it opens to the frame the text
// reads as, or is refused as a message not sealed for this link.
void openSealedText(std::string_view text, const std::optional<TarvikLinkFrame>& frame)
{
    static const tarvik::Bytes key(32, 0xa5);
    // The nonce ends in the sender's sequence number, which the role authenticates beside the text.
    const std::string nonce("\0\0\0\0\0\0\0\0\0\0\0\x09", 12);
    const std::string additional = std::string(tarvik::rawName(TarvikLinkRole::guest)) + nonce.substr(4);
    tarvik::Bytes sealed(nonce.begin(), nonce.end());
    const tarvik::Bytes box = tarvik::crypto::aes256GcmSeal(
        key, tarvik::crypto::bytesOf(nonce), tarvik::crypto::bytesOf(text), tarvik::crypto::bytesOf(additional));
    sealed.insert(sealed.end(), box.begin(), box.end());
    std::optional<TarvikLinkFrame> opened;
    try {
        opened = TarvikLinkSeal::open(sealed, key, TarvikLinkRole::guest).frame;
    } catch (const TarvikLinkSeal::Failure&) {}
    if (opened != frame)
        throw std::logic_error("a sealed text opened as another frame than the text reads as");
    TarvikLinkSession session(key, TarvikLinkRole::host);
    if (session.open(sealed) != frame || session.open(sealed))
        throw std::logic_error("a link session opened a message differently, or twice");
}

// What a paired phone can send this computer: a frame's JSON, frames on the local channel in two
// pieces, a sealed message, and the pairing code as typed.
void linkFrames(std::string_view input)
{
    std::optional<TarvikLinkFrame> frame;
    try {
        frame = TarvikLinkFrame::read(input);
    } catch (const json::DecodeError&) {}
    if (frame)
        frameRoundTrips(*frame);
    openSealedText(input, frame);

    const auto [first, second] = splitByFirstByte(input);
    const auto pieces = framesOf(first, second);
    if (pieces != framesOf(std::string(first) + std::string(second), {}))
        throw std::logic_error("frames fed in pieces read differently from the whole");
    if (pieces)
        for (const TarvikLinkFrame& each : pieces->first)
            frameRoundTrips(each);

    if (const auto code = TarvikPairingCode::parse(input)) {
        if (code->room.size() != 4 || code->secret.size() != 4 ||
            code->text().find_first_not_of(TarvikPairingCode::alphabet) != std::string::npos ||
            TarvikPairingCode::parse(code->display()) != code || TarvikPairingCode::parse(code->text()) != code)
            throw std::logic_error("a pairing code does not read back as it shows");
    }
}

// A brain document as `-since` reads it: the fast reading agrees with the shared coding whenever it
// answers, and what either read is written byte for byte as the shared coding writes it and reads
// back the same.
void brainDocuments(std::string_view input)
{
    std::optional<TarvikBrain> brain;
    try {
        brain = TarvikBrainText::read(input);
    } catch (const json::DecodeError&) {}
    const std::optional<TarvikBrain> fast = TarvikBrainText::readWritten(input);
    if (fast && fast != brain)
        throw std::logic_error("the fast reading of a brain differs from the shared coding's");
    if (!brain)
        return;
    const std::string written = TarvikBrainText::write(*brain);
    if (written != json::dump(json::encode(*brain)))
        throw std::logic_error("a brain is written differently from the shared coding");
    if (TarvikBrainText::read(written) != *brain)
        throw std::logic_error("a written brain reads back different");
    if (const auto again = TarvikBrainText::readWritten(written); again && again != brain)
        throw std::logic_error("a written brain reads back different the fast way");
}

// A change plan as `-plan` reads it: written and read again to an equal plan, audited, and each
// step removed with every step that depends on it.
void planDocuments(std::string_view input)
{
    TarvikPlan plan;
    try {
        plan = json::decode<TarvikPlan>(json::parse(input));
    } catch (const json::DecodeError&) {
        return;
    }
    if (json::decode<TarvikPlan>(json::parse(json::dump(json::encode(plan)))) != plan)
        throw std::logic_error("a written plan reads back different");
    TarvikPlanAudit::problems(plan);
    if (const auto cycle = TarvikPlanAudit::firstCycle(plan))
        for (const std::string& id : *cycle)
            if (std::none_of(plan.steps.begin(), plan.steps.end(), [&](const auto& step) { return step.id == id; }))
                throw std::logic_error("a cycle names a step the plan does not have");
    std::vector<std::string> ids;
    for (const TarvikPlanStep& step : plan.steps)
        ids.push_back(step.id);
    std::sort(ids.begin(), ids.end());
    // Which of two steps with one id another depends on is the plan's own ambiguity.
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        return;
    for (const TarvikPlanStep& step : plan.steps) {
        const TarvikPlan::Removal removal = plan.removing(step.id);
        if (removal.plan.steps.size() + removal.removed.size() != plan.steps.size() ||
            std::find(removal.removed.begin(), removal.removed.end(), step.id) == removal.removed.end())
            throw std::logic_error("a removal lost or kept the wrong steps");
        for (const TarvikPlanStep& kept : removal.plan.steps)
            for (const std::string& dependency : kept.dependsOn)
                if (std::find(removal.removed.begin(), removal.removed.end(), dependency) != removal.removed.end())
                    throw std::logic_error("a step kept depends on a step removed");
    }
}

// A folder's files as the brain builder reads them: the pieces alternate between a path and its
// contents. The brain built names only the files it was given, links only its own components, and
// survives its document's round trip.
void brainSources(std::string_view input)
{
    const auto pieces = piecesOf(input);
    std::vector<TarvikSourceFile> sources;
    std::set<std::string> paths;
    for (std::size_t index = 0; index + 1 < pieces.size(); index += 2) {
        // A name that is not UTF-8 cannot be written in the document as it is.
        sources.emplace_back(text::replacingInvalidUtf8(pieces[index]), pieces[index + 1]);
        paths.insert(sources.back().path);
    }
    const TarvikAppDocument document{.name = "atlas", .accent = "blue", .sources = sources, .platform = "mac"};
    const tarvik::ManualClock clock(tarvik::Date{100});
    const TarvikBrain brain = TarvikBrainBuilder::brain(document, tarvik::Uuid(), "brief", "working copy", clock);
    std::set<std::string> components;
    for (const TarvikComponent& component : brain.components) {
        components.insert(component.id);
        for (const std::string& path : component.paths)
            if (!paths.contains(path))
                throw std::logic_error("a component names a file it was not given");
    }
    for (const TarvikEdge& edge : brain.edges)
        if (!components.contains(edge.from) || !components.contains(edge.to))
            throw std::logic_error("an edge links a component the brain does not have");
    if (TarvikBrainText::read(TarvikBrainText::write(brain)) != brain)
        throw std::logic_error("a built brain reads back different");
}

// A library file read the fast way and, with a first key that the fast way gives up on when the
// file repeats it and that takes its default when it does not, the lenient way: both give the same
// library and the same losses, or both refuse the text.
std::optional<std::pair<TarvikMacLibrary, tarvik::ReadLosses>> libraryRead(std::string_view text)
{
    tarvik::ReadLosses losses;
    try {
        TarvikMacLibrary library = TarvikMacLibrary::read(text, Date{123}, &losses);
        // A folder or chat whose id does not read gets a fresh one on every reading.
        const auto lowered = [](std::string_view bytes) {
            std::string lower(bytes);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](char byte) { return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte; });
            return lower;
        };
        const std::string textLowered = lowered(text);
        const auto settle = [&](tarvik::Uuid& id) {
            if (textLowered.find(lowered(id.string())) == std::string::npos)
                id = tarvik::Uuid();
        };
        for (TarvikMacFolder& folder : library.folders) {
            settle(folder.id);
            for (TarvikMacChat& chat : folder.chats)
                settle(chat.id);
        }
        return std::pair{std::move(library), std::move(losses)};
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

void readBothWays(std::string_view text)
{
    // An object with no key cannot take one more in front.
    if (!text.starts_with('{') || text.substr(1).find_first_not_of(" \t\r\n") == text.substr(1).find('}'))
        return;
    if (libraryRead(text) != libraryRead("{\"folders\": []," + std::string(text.substr(1))))
        throw std::logic_error("a library file reads differently the fast and the lenient way");
}

// The pieces are chats' texts, laid out again and again into one folder of more chats than one
// thread reads, so that the fast way parses them on several threads.
void libraryThreads(std::string_view input)
{
    readBothWays(input);
    const auto pieces = piecesOf(input);
    std::string text = R"({"folders":[{"id":"00000000-0000-4000-8000-000000000001","name":"Work","chats":[)";
    for (std::size_t index = 0; index < std::max<std::size_t>(pieces.size(), 130); ++index) {
        if (index > 0)
            text += ',';
        text += pieces[index % pieces.size()];
    }
    text += R"(],"isExpanded":true}]})";
    readBothWays(text);
}

// A file of this computer's, holding `text` while it lives, for the readers that take a path.
class ScratchFile {
public:
    explicit ScratchFile(std::string_view text)
        : m_path(std::filesystem::temp_directory_path() / ("tarvik-fuzz-" + tarvik::Uuid::random().string()))
    {
        std::ofstream(m_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~ScratchFile() { std::filesystem::remove(m_path); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The files `-room` and `-schedules` act on: what reads is written back and reads the same, a
// schedule with no default left to take.
void roomsAndSchedules(std::string_view input)
{
    const ScratchFile file(input);
    const Date now{1000};
    auto schedules = TarvikScheduleLaunch::read(file.path(), now);
    if (const auto* document = std::get_if<TarvikScheduleLaunch::Document>(&schedules))
        for (const TarvikAgentSchedule& schedule : document->schedules) {
            const auto again = TarvikAgentSchedule::read(json::encode(schedule), Date{2000});
            if (!again || again->schedule != schedule || !again->defaults.empty())
                throw std::logic_error("a schedule written out reads back different");
        }
    auto room = TarvikRoomLaunch::read(file.path());
    if (const auto* document = std::get_if<TarvikRoomDocument>(&room)) {
        const ScratchFile written(json::dumpPretty(json::encode(*document)));
        const auto again = TarvikRoomLaunch::read(written.path());
        if (again != decltype(room){*document})
            throw std::logic_error("a room document written out reads back different");
    }
}

// A diagram, deck or source a tool wrote, read as the artifact views read it: a diagram keeps to
// its limits and lays out with no two boxes on each other, every edge at its own ends; a deck's
// slides are numbered in order.
void artifacts(std::string_view input)
{
    if (const auto diagram = TarvikMermaid::parse(input)) {
        if (!diagram->isDrawable() || diagram->nodes.size() > TarvikMermaid::maximumNodes ||
            diagram->edges.size() > TarvikMermaid::maximumEdges)
            throw std::logic_error("a diagram read is not drawable or goes past its limits");
        const TarvikDiagramLayout layout(*diagram);
        const auto& placed = layout.placed();
        const auto& links = layout.links();
        if (links.size() != diagram->edges.size())
            throw std::logic_error("a diagram's layout lost an edge");
        for (std::size_t index = 0; index < links.size(); ++index)
            for (const auto& [end, id] : {std::pair{links[index].from, diagram->edges[index].from},
                                          std::pair{links[index].to, diagram->edges[index].to}})
                if (end != TarvikDiagramLayout::unplaced && (end >= placed.size() || placed[end].id() != id))
                    throw std::logic_error("an edge is drawn from or to another node than its own");
        // Every pair is compared only for diagrams small enough to compare quickly.
        for (std::size_t first = 0; placed.size() <= 200 && first < placed.size(); ++first)
            for (std::size_t second = first + 1; second < placed.size(); ++second) {
                const auto& a = placed[first].frame;
                const auto& b = placed[second].frame;
                if (a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY())
                    throw std::logic_error("two boxes of a diagram overlap");
            }
    }
    const std::vector<TarvikSlide> slides = TarvikSlideParser::slides(input);
    for (std::size_t index = 0; index < slides.size(); ++index)
        if (slides[index].id != static_cast<long long>(index))
            throw std::logic_error("slides are not numbered in order");
}

// Where the line feeds of a text are, counted in characters (the bytes that do not continue one),
// and how many characters it has.
std::pair<std::vector<std::size_t>, std::size_t> lineFeedPlaces(std::string_view text)
{
    std::vector<std::size_t> places;
    std::size_t characters = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80)
            continue;
        if (byte == '\n')
            places.push_back(characters);
        ++characters;
    }
    return {places, characters};
}

// Interface source scanned for controls that do nothing: comments blanked to as many characters
// with the same line feeds, and every finding on a line the source has.
void deadControls(std::string_view input)
{
    if (lineFeedPlaces(TarvikDeadControlScan::withoutComments(input)) != lineFeedPlaces(input))
        throw std::logic_error("blanking comments changed the characters or the lines of the source");
    const auto lineCount = static_cast<std::int64_t>(std::count(input.begin(), input.end(), '\n')) + 1;
    for (const auto& finding : TarvikDeadControlScan::scan(input, "V.swift"))
        if (finding.line < 1 || finding.line > lineCount || finding.file != "V.swift")
            throw std::logic_error("a dead control is reported on a line the source does not have");
}

// What App Store Connect and the generation service answer, read as their clients read it: every
// record read is one of the answer's resources with a text id, every result link is a web link,
// and a state word is lower-cased.
void serviceAnswers(std::string_view input)
{
    const std::string body = tarvik::kie::bodyText(input);
    if (!body.empty() && !text::isValidUtf8(body))
        throw std::logic_error("a failure's body text is not UTF-8");
    const std::optional<json::Value> answer = json::parseOrNothing(input);
    if (!answer)
        return;

    std::set<std::string> ids;
    for (const json::Value* resource : tarvik::asc::resources(*answer))
        if (const auto id = tarvik::asc::resourceID(*resource))
            ids.insert(*id);
    const auto known = [&](const auto& records) {
        for (const auto& record : records)
            if (!ids.contains(record.id))
                throw std::logic_error("an App Store Connect record has an id its answer does not give");
    };
    known(tarvik::asc::readApps(*answer));
    known(tarvik::asc::readVersions(*answer));
    known(tarvik::asc::readBuilds(*answer));
    known(tarvik::asc::readReviews(*answer));
    known(tarvik::asc::readBetaGroups(*answer));
    tarvik::asc::readListing(*answer);
    tarvik::asc::readAppInfo(*answer, *answer);
    if (answer->is_object())
        for (const auto& [key, value] : answer->items())
            tarvik::asc::date(&value);

    try {
        TarvikKieClient::throwIfRejected(*answer);
    } catch (const TarvikKieError& error) {
        if (error.kind() != TarvikKieError::Kind::rejected)
            throw;
    }
    const json::Value& record = tarvik::kie::record(*answer);
    const std::string state = tarvik::kie::stateWord(record);
    if (state != text::lowercased(state))
        throw std::logic_error("a job's state word is not lower-cased");
    for (const auto kind : {TarvikKieTask::Kind::job, TarvikKieTask::Kind::music})
        for (const std::string& link : TarvikKieClient::extractURLs(record, kind))
            if (const auto address = tarvik::Url::parse(link);
                !address || address->host().empty() ||
                (text::lowercased(address->scheme()) != "http" && text::lowercased(address->scheme()) != "https"))
                throw std::logic_error("a job's result link is not a web link");
}

// A connection that answers every request with one status and body, as App Store Connect might.
class AnsweringSession final : public tarvik::http::Client {
public:
    int status = 200;
    std::string body;

    tarvik::http::Response stream(const tarvik::http::Request& request, const tarvik::http::BodyHandler& handler,
                                  std::stop_token) override
    {
        tarvik::http::Response head{.status = status, .headers = {}, .body = {}, .url = request.url};
        if (handler.onHead)
            handler.onHead(head);
        if (handler.onChunk)
            handler.onChunk(body);
        return head;
    }
};

// A P-256 key made for this run alone: every request signs a token with one.
std::string runKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    BIO* text = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(text, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(text, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(text);
    EVP_PKEY_free(key);
    return pem;
}

// App Store Connect's answer of any status, read by its client: a success is an object, and every
// refusal is the error its status names, with a sentence for the person where it has one.
void ascAnswers(std::string_view input)
{
    static const std::string key = runKey();
    static const auto session = std::make_shared<AnsweringSession>();
    static constexpr std::array statuses{200, 204, 400, 401, 403, 404, 409, 429, 500, 503};
    if (input.empty())
        return;
    session->status = statuses[static_cast<unsigned char>(input.front()) % statuses.size()];
    session->body = std::string(input.substr(1));
    const TarvikASCClient client(TarvikASCCredentials("ABC123DEFG", "69a6de70-03db-47e3-e053-5b8c7c11a4d1", key),
                                 session);
    using Kind = TarvikASCError::Kind;
    const int status = session->status;
    try {
        if (!client.request("GET", "/v1/apps", {}, std::nullopt).is_object())
            throw std::logic_error("an App Store Connect answer read as something other than an object");
        if (status < 200 || status > 299)
            throw std::logic_error("a refusal read as an answer");
    } catch (const TarvikASCError& error) {
        const Kind expected = status == 404   ? Kind::notFound
                              : status == 401 ? Kind::unauthorised
                              : status == 403 ? Kind::forbidden
                                              : Kind::apple;
        if (error.kind() != expected || ((expected == Kind::forbidden || expected == Kind::apple) &&
                                         (error.message().empty() || !text::isValidUtf8(error.message()))))
            throw std::logic_error("a refusal of App Store Connect read as another error or without its sentence");
        return;
    }
    client.apps();
    client.versions("1");
    client.builds("1");
    client.reviews("1", 10);
    client.listing("1");
    client.screenshotCount("1");
    client.appInfo("1");
    client.betaGroups("1");
}

// The hosted backend as a share's answers come from it: every request is answered with the next
// of the pages, over and over, each page's first line its "Content-Range" ("@" standing for the row
// the request asked to start from, as a backend that claims whatever it is asked for would), the
// rest its body. Writes are kept and answered as the backend answers them.
class PagingSession final : public tarvik::http::Client {
public:
    int status = 200;
    std::vector<std::string_view> pages;
    std::size_t asked = 0;
    std::vector<std::string> written;

    tarvik::http::Response stream(const tarvik::http::Request& request, const tarvik::http::BodyHandler& handler,
                                  std::stop_token) override
    {
        tarvik::http::Response head{.status = status, .headers = {}, .body = {}, .url = request.url};
        std::string_view page;
        if (request.method == "GET") {
            // Each page read brings a row at least, or the pull stops: asking for more pages than
            // it may read rows is a pull that does not end.
            if (++asked > TarvikSharedCollectionSync::maxPullRows + 1)
                throw std::logic_error("a pull asks for page after page");
            page = pages[(asked - 1) % pages.size()];
        } else {
            written.push_back(request.body);
            head.status = 201;
        }
        const auto lineBreak = page.find('\n');
        std::string range(page.substr(0, lineBreak));
        const auto offsetAt = request.url.find("offset=");
        const std::string offset = offsetAt == std::string::npos
                                       ? "0"
                                       : request.url.substr(offsetAt + 7,
                                                            request.url.find('&', offsetAt) - offsetAt - 7);
        for (auto at = range.find('@'); at != std::string::npos; at = range.find('@', at + offset.size()))
            range.replace(at, 1, offset);
        if (!range.empty())
            head.headers.push_back({"Content-Range", range});
        if (handler.onHead)
            handler.onHead(head);
        if (handler.onChunk && lineBreak != std::string_view::npos)
            handler.onChunk(page.substr(lineBreak + 1));
        return head;
    }
};

// The client's reading of the shared tables' answers: a pull of a share's rows asks for a bounded
// number of pages and what it reads is written back and read again the same; an app fetched by its
// code is read again the same from its own document, and an answer that says the code is free
// holds no app. The first byte picks the status, then come the pages, split by form feeds.
void sharedAnswers(std::string_view input)
{
    static const bool keyed = ::setenv("TARVIK_BACKEND_KEY", "publishable-fuzz-key", 1) == 0;
    static constexpr std::array statuses{200, 200, 206, 201, 204, 404, 416, 500};
    if (!keyed || input.empty())
        return;
    PagingSession session;
    session.status = statuses[static_cast<unsigned char>(input.front()) % statuses.size()];
    input.remove_prefix(1);
    for (std::size_t at = 0;;) {
        const auto feed = input.find('\f', at);
        session.pages.push_back(input.substr(at, feed - at));
        if (feed == std::string_view::npos)
            break;
        at = feed + 1;
    }
    const std::string share = "0D3F6A8E-1B2C-4D5E-8F90-A1B2C3D4E5F6";
    std::vector<TarvikSharedCollectionSync::PulledRow> rows;
    try {
        rows = TarvikSharedCollectionSync::pull(session, share);
    } catch (const json::DecodeError&) {}
    if (rows.size() > TarvikSharedCollectionSync::maxPullRows)
        throw std::logic_error("a pull read more rows than it may");
    std::vector<TarvikSharedCollectionSync::PulledRow> written;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        Uuid::Bytes bytes{};
        bytes[14] = static_cast<std::uint8_t>(index >> 8);
        bytes[15] = static_cast<std::uint8_t>(index);
        const Uuid id(bytes);
        TarvikSharedCollectionSync::upsert(session, share, id, rows[index].fields);
        written.push_back({id.string(), rows[index].fields});
    }
    if (!session.written.empty()) {
        json::Value page = json::Value::array();
        for (const std::string& body : session.written) {
            const json::Value row = json::parse(body);
            page.push_back({{"row_id", row.at("row_id")}, {"fields", row.at("fields")}});
        }
        PagingSession again;
        const std::string answer = "0-" + std::to_string(page.size() - 1) + "/" + std::to_string(page.size()) + "\n" +
                                   json::dump(page);
        again.pages = {answer};
        if (TarvikSharedCollectionSync::pull(again, share) != written)
            throw std::logic_error("shared rows written back read differently");
    }

    PagingSession app;
    app.status = session.status;
    app.pages = {session.pages.front()};
    const auto availability = TarvikShareClient::availability(app, "K7M2Q9XA");
    std::optional<TarvikAppDocument> fetched;
    try {
        fetched = TarvikShareClient::fetch(app, "K7M2Q9XA");
    } catch (const TarvikShareError& error) {
        if (error.kind() != TarvikShareError::Kind::notFound && error.kind() != TarvikShareError::Kind::server)
            throw;
    } catch (const json::DecodeError&) {}
    if (!fetched)
        return;
    if (availability == TarvikShareClient::Availability::free)
        throw std::logic_error("an answer that says a code is free holds an app");
    PagingSession stored;
    const std::string answer = "\n" + json::dump(json::Value::array({{{"document", json::parse(fetched->encoded())}}}));
    stored.pages = {answer};
    if (!(TarvikShareClient::fetch(stored, "K7M2Q9XA") == *fetched))
        throw std::logic_error("a fetched app read again from its own document reads differently");
}

// The request a client could send a table: the first byte picks the method and headers, then the
// query string, a line break and the body.
backend::ServerRequest tableRequest(std::string_view input)
{
    backend::ServerRequest request;
    if (input.empty())
        return request;
    const auto choice = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    const auto lineBreak = input.find('\n');
    static constexpr std::array methods{"GET", "HEAD", "POST", "PATCH", "DELETE", "PUT", "GET", "POST"};
    request.method = methods[choice & 7];
    request.query = backend::formItems(input.substr(0, lineBreak));
    if (lineBreak != std::string_view::npos)
        request.body = std::string(input.substr(lineBreak + 1));
    if (choice & 0x08)
        request.headers.push_back({"Prefer", "return=representation"});
    if (choice & 0x10)
        request.headers.push_back({"Prefer", "resolution=merge-duplicates"});
    if (choice & 0x20)
        request.headers.push_back({"Accept", "application/vnd.pgrst.object+json"});
    return request;
}

// The shared tables that the publishable key alone reaches, as any client could call them: every
// request is answered or refused, none fails on the server's side, and an app added is read back
// by its code as it was given.
void sharedTables(std::string_view input)
{
    static backend::Store store(":memory:");
    static const tarvik::ManualClock clock(Date{800000000});
    static backend::CollectionRows rows(store, backend::TableLimits{}, clock);
    static backend::SharedApps apps(store, clock, std::numeric_limits<std::size_t>::max());
    const backend::ServerRequest request = tableRequest(input);
    const auto refuseFailure = [](const backend::ServerResponse& response) {
        if (response.status >= 500)
            throw std::logic_error("a shared table answered " + std::to_string(response.status) + ": " + response.body);
    };
    refuseFailure(rows.handle(request));
    refuseFailure(apps.page(input));
    const backend::ServerResponse added = apps.handle(request);
    refuseFailure(added);
    if (request.method != "POST" || added.status != 201)
        return;
    const json::Value row = json::parse(request.body);
    const std::string code = row.at("short_code").get<std::string>();
    backend::ServerRequest byCode;
    byCode.method = "GET";
    byCode.query = {{"short_code", "eq." + code}, {"select", "document"}};
    const backend::ServerResponse read = apps.handle(byCode);
    if (read.status != 200 || json::parse(read.body) != json::Value::array({{{"document", row.at("document")}}}))
        throw std::logic_error("a shared app does not read back by its code as it was added");
}

void tableQueries(std::string_view input)
{
    static backend::Store store(":memory:");
    static const bool seeded = [] {
        store.execute("INSERT INTO users(id, email, created_at) VALUES('owner', 'owner@example.org', 0)");
        return true;
    }();
    static backend::Tables tables(store, backend::TableLimits{});
    if (!seeded || input.empty())
        return;
    const auto choice = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    const auto lineBreak = input.find('\n');
    backend::ServerRequest request;
    static constexpr std::array methods{"GET", "HEAD", "POST", "PATCH", "DELETE", "PUT", "GET", "POST"};
    request.method = methods[choice & 7];
    request.query = backend::formItems(input.substr(0, lineBreak));
    if (lineBreak != std::string_view::npos)
        request.body = std::string(input.substr(lineBreak + 1));
    if (choice & 0x08)
        request.headers.push_back({"Prefer", "return=representation,count=exact"});
    if (choice & 0x10)
        request.headers.push_back({"Prefer", "resolution=merge-duplicates"});
    if (choice & 0x20)
        request.headers.push_back({"Accept", "application/vnd.pgrst.object+json"});
    if (choice & 0x40)
        request.headers.push_back({"Range", "1-2"});
    const backend::ServerResponse response = tables.handle(request, choice & 0x80 ? "credit_entries" : "chats",
                                                           "owner");
    if (response.status >= 500)
        throw std::logic_error("The tables answered " + std::to_string(response.status) + ": " + response.body);
}

constexpr std::array all{
    Target{"json", jsonText},
    Target{"records", records},
    Target{"start-files", startFiles},
    Target{"event-stream", eventStream},
    Target{"adapter-replies", adapterReplies},
    Target{"inline-markdown", inlineMarkdown},
    Target{"text", textHelpers},
    Target{"code-runs", codeRuns},
    Target{"secret-scanner", secretScanner},
    Target{"readable", readableMarkup},
    Target{"web-addresses", webAddresses},
    Target{"git-output", gitOutput},
    Target{"chart", chart},
    Target{"chart-expression", chartExpression},
    Target{"model-answers", modelAnswers},
    Target{"table-queries", tableQueries},
    Target{"app-documents", appDocuments},
    Target{"shell-commands", shellCommands},
    Target{"builder-replies", builderReplies},
    Target{"link-frames", linkFrames},
    Target{"brain-documents", brainDocuments},
    Target{"plan-documents", planDocuments},
    Target{"brain-sources", brainSources},
    Target{"library-threads", libraryThreads},
    Target{"rooms-and-schedules", roomsAndSchedules},
    Target{"artifacts", artifacts},
    Target{"dead-controls", deadControls},
    Target{"service-answers", serviceAnswers},
    Target{"shared-tables", sharedTables},
    Target{"asc-answers", ascAnswers},
    Target{"shared-answers", sharedAnswers},
};

} // namespace

std::span<const Target> targets()
{
    return all;
}

} // namespace tarvik::fuzz
