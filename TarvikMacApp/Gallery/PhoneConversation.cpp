/*
 * Keeps the phone-style window's conversations and turns what happens in them into dialog blocks.
 * A sent message goes to the central model's chat, to an app build or to a tool run, depending on
 * what is shown. Builds and tool runs work on a worker and hand jobs back to the main queue, where
 * the results settle into the conversation. publish() then makes a new block list from the settled
 * blocks and the run in progress and raises a change count, which the reading methods observe. Of
 * a run's state, the inbox is the part its worker writes.
 */
#include "TarvikMacApp/Gallery/PhoneConversation.hpp"

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"
#include "TarvikMacApp/Entry/BuildAppLaunch.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/OrbAttachments.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/ActivitySynth.hpp"
#include "TarvikServices/Builder/DocumentCheck.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Composer/ComposerBrief.hpp"
#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikUI/Skills/Skill.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

using Block = TarvikDialogBlock;
using Clock = std::chrono::steady_clock;

// What a build in progress has shown so far, under the ids its finished blocks keep.
struct TarvikPhoneConversations::Streamed {
    // finishBuild() and stop() give the settled thought this same id, so the row that grew during
    // the run turns into the finished one in place.
    tarvik::Uuid thoughtID = tarvik::Uuid::random();
    // The thought's feed entry and the plan's steps keep their ids while the reply grows, so that
    // their rows keep what they show (the thought's typewriter, a step's ring) from one piece to
    // the next.
    tarvik::Uuid thoughtStepID = tarvik::Uuid::random();
    tarvik::Uuid planID = tarvik::Uuid::random();
    std::vector<tarvik::Uuid> planStepIDs;
    std::vector<tarvik::Uuid> beatIDs;
    std::string subject;
    std::string thought;
    std::vector<std::string> plan;
    std::vector<TarvikNarrationBeat> narration;
    // Once found, the name is not looked for again, and buildStatus() shows it in place of the
    // thought.
    std::optional<std::string> appName;
    TarvikReveal::NameWatch nameWatch;
    Clock::time_point started = Clock::now();
    bool sample = false;
    // Set for a tool run, which shows a single running row and has no plan, narration or status
    // line.
    std::optional<TarvikTool> tool;
    tarvik::Uuid toolID = tarvik::Uuid::random();

    // The reply and the thought as the worker last reported them; read on the main queue at most
    // once per turn of it.
    struct Inbox {
        // Guards the three fields below. The worker writes the texts and sets `posted`; the main
        // queue copies the texts and clears it.
        std::mutex lock;
        std::string partial;
        std::string thought;
        // True from when a reading is posted to the main queue until streamed() takes the texts,
        // so pieces that arrive in between post no further one.
        bool posted = false;
    };
    // Shared with the worker, which may still report after the run was dropped. Each run has its
    // own inbox, so late text from an ended run does not mix with the next run's.
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

    const tarvik::Uuid& beatID(std::size_t index) { return idAt(beatIDs, index); }
    const tarvik::Uuid& planStepID(std::size_t index) { return idAt(planStepIDs, index); }

private:
    static const tarvik::Uuid& idAt(std::vector<tarvik::Uuid>& ids, std::size_t index)
    {
        // Ids are added as far as asked for and then stay. The returned reference points into the
        // vector, so a later call with a greater index can leave it dangling; use it before asking
        // for the next.
        while (ids.size() <= index)
            ids.push_back(tarvik::Uuid::random());
        return ids[index];
    }
};

// `settled` is the lasting record; `blocks` is the unchanging list that readers get, made by
// publish() from `settled` and `running`. A change to either has to be followed by publish() to be
// seen.
struct TarvikPhoneConversations::Conversation {
    std::vector<TarvikDialogBlock> settled;
    TarvikDialogBlocks blocks = std::make_shared<const std::vector<TarvikDialogBlock>>();
    std::optional<Streamed> running;
    // The current worker's task; stop() replaces it with an empty one.
    tarvik::Task task;
    // The app as it stands, which the next build revises; empty until a build or a chosen version
    // gives one.
    std::optional<TarvikAppDocument> document;
    std::shared_ptr<TarvikAppStore> store;
    // The brief of the last build, which answers and confirmations continue.
    std::string lastBrief;
    // What the person asked for in words, which labels the versions its builds make.
    std::string lastAsked;
    TarvikVersionHistory versions;
    // Set for a tool's conversation, whose messages go to produce() and not to build().
    std::optional<TarvikTool> tool;
    // The text of the project's files, by file id, as later briefs carry it.
    std::map<tarvik::Uuid, std::string> fileTexts;
    // The question blocks whose answers have already started a follow-up build, so that each
    // starts one at most.
    std::set<tarvik::Uuid> answeredBlocks;
};

namespace {

std::string phoneSeconds(Clock::duration elapsed)
{
    // 2.34 seconds become "2.3s" where the locale writes a decimal point.
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return TarvikL10n::format("%.1fs", {seconds}, TarvikL10n::currentLocale());
}

// An id of its own for the piece at `position` of a turn, the same at every reading.
tarvik::Uuid phoneDerivedID(const tarvik::Uuid& turn, std::size_t position)
{
    // The position is mixed into the last eight bytes, lowest byte last: position 258 (0x0102)
    // changes byte 15 by 2 and byte 14 by 1. XOR keeps different positions of one turn apart, and
    // nothing random is used, so rows keep their ids when the turn is read again. The change to
    // byte 0 sets the result further apart from the turn's own id.
    tarvik::Uuid::Bytes bytes = turn.bytes();
    for (std::size_t index = 0; index < 8; ++index)
        bytes[15 - index] ^= static_cast<std::uint8_t>(position >> (8 * index));
    bytes[0] ^= 0x5A;
    return tarvik::Uuid(bytes);
}

// A reply's prose as markdown again, for the pieces between its code blocks.
std::string phoneProse(const TarvikOrbMarkdown::Block& block)
{
    using Kind = TarvikOrbMarkdown::Block::Kind;
    switch (block.kind()) {
    case Kind::heading:
        // A level below 1 still gives one "#"; a negative level cast to size_t would ask for an
        // enormous string.
        return std::string(static_cast<std::size_t>(std::max(1, block.level())), '#') + " " + block.text();
    case Kind::bullet: {
        std::vector<std::string> lines;
        for (const std::string& item : block.items())
            lines.push_back("- " + item);
        return tarvik::text::joined(lines, "\n");
    }
    case Kind::numbered: {
        std::vector<std::string> lines;
        for (const auto& item : block.numberedItems())
            lines.push_back(std::to_string(item.number) + ". " + item.text);
        return tarvik::text::joined(lines, "\n");
    }
    case Kind::math: return "$$" + block.text() + "$$";
    case Kind::quote: return "> " + block.text();
    case Kind::table: return TarvikOrbMarkdown::markdownTable(block.header(), block.rows());
    case Kind::rule: return "---";
    case Kind::paragraph:
    case Kind::chart:
    case Kind::code: return block.text();
    }
    return block.text();
}

// The skills a message names with its leading "/" commands.
std::vector<TarvikSkill> phoneLeadingSkills(const std::string& text, const std::vector<TarvikSkill>& known)
{
    // Takes commands from the front until a word is not a known one. With "plan" and "draw" known,
    // "/plan /draw a cat" gives both and stops at "a". An unknown command also ends the search, so
    // a known one behind it is not found, and a command written twice is listed twice.
    std::vector<TarvikSkill> found;
    std::string_view rest = text;
    while (true) {
        // find_first_not_of gives npos when only blanks are left; the min turns that into the end
        // of the text, where substr would otherwise throw.
        rest = rest.substr(std::min(rest.size(), rest.find_first_not_of(" \n\t")));
        if (!rest.starts_with('/'))
            return found;
        const std::size_t end = std::min(rest.size(), rest.find_first_of(" \n\t"));
        const std::string_view command = rest.substr(1, end - 1);
        const auto skill = std::find_if(known.begin(), known.end(),
                                        [command](const TarvikSkill& each) { return each.command == command; });
        if (skill == known.end())
            return found;
        found.push_back(*skill);
        rest = rest.substr(end);
    }
}

std::string phoneProjectFileIcon(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    // Lowercased so that "IMG.JPG" counts as a picture. The parameter is unsigned char because
    // std::tolower is undefined for negative values other than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char each) { return static_cast<char>(std::tolower(each)); });
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".gif" ||
        extension == ".heic" || extension == ".webp")
        return "photo";
    if (extension == ".pdf")
        return "doc.richtext";
    if (extension == ".csv" || extension == ".json" || extension == ".xml")
        return "tablecells";
    return "doc.text";
}

} // namespace

TarvikPhoneConversations::Services TarvikPhoneConversations::Services::standard()
{
    return Services{
        .builder =
            [] {
                auto made = TarvikGalleryBuilder::make();
                // Shared, so that copies of `build`, such as the one a worker's job captures, keep
                // the same builder alive.
                auto shared = std::shared_ptr<TarvikBuilding>(std::move(made.builder));
                return Builder{
                    .build =
                        [shared](const BuildCall& call, const OnText& onPartial, const OnText& onThought,
                                 std::stop_token stop) {
                            // The agent takes the whole call and reports its text as it grows.
                            // Another builder gets the brief, the document and the stop token;
                            // photos, mode, platform and selection do not reach it, and the two
                            // callbacks are not called.
                            if (const auto* agent = dynamic_cast<const TarvikAppBuilderAgent*>(shared.get()))
                                return agent->build(call.brief, call.revising, call.photos, call.mode, call.platform,
                                                    call.selection, onPartial, onThought, stop);
                            return shared->build(call.brief, call.revising, stop);
                        },
                    .sample = made.sample,
                };
            },
        .produceTool =
            [](TarvikTool tool, const std::string& brief, const std::optional<TarvikAgentRequest>& selection,
               std::stop_token stop) {
                // Made inside the call, so it is created on the worker that produces the tool and
                // shared with no other run.
                const auto agent = TarvikAppBuilderAgent::withKeptKeys(
                    std::make_shared<tarvik::http::CurlHttpClient>());
                return agent.produceTool(tool, brief, selection, {}, {}, stop);
            },
    };
}

// Jobs return through the central model's queue, the one on which the conversations are changed.
// The effort starts at the default of the model that an unset name resolves to.
TarvikPhoneConversations::TarvikPhoneConversations(TarvikMacModel& central, Services services)
    : model(central),
      effort(TarvikModel::defaultEffort(TarvikModel::resolvedName(std::nullopt))),
      m_services(std::move(services)),
      m_work(central.queue().poster())
{}

// Defined here, where Conversation is complete, as its unique pointers need the full type to
// delete it.
TarvikPhoneConversations::~TarvikPhoneConversations() = default;

TarvikPhoneConversations::Conversation& TarvikPhoneConversations::conversation(const tarvik::Uuid& id)
{
    // A first use makes the conversation, so the result is never null. Each one is allocated on
    // its own, so references to it stay valid while the map grows.
    auto& kept = m_conversations[id];
    if (!kept)
        kept = std::make_unique<Conversation>();
    return *kept;
}

TarvikPhoneConversations::Conversation* TarvikPhoneConversations::shownConversation() const
{
    // Unlike conversation(), this makes nothing. It gives null for a chat, whose turns the central
    // model keeps, and for a fresh page before its first message to a tool.
    std::optional<tarvik::Uuid> id;
    if (shown.get() == Shown::project)
        id = project.get();
    else if (shown.get() == Shown::fresh)
        id = m_toolConversation;
    if (!id)
        return nullptr;
    const auto found = m_conversations.find(*id);
    return found == m_conversations.end() ? nullptr : found->second.get();
}

void TarvikPhoneConversations::openProject(const tarvik::Uuid& id)
{
    // Made before it is shown, so that shownConversation() finds it even when nothing has been
    // sent yet.
    conversation(id);
    project = std::optional(id);
    shown = Shown::project;
}

void TarvikPhoneConversations::openChat(const tarvik::Uuid& id)
{
    model.open(id);
    shown = Shown::chat;
}

void TarvikPhoneConversations::openOpenChat()
{
    // With no chat open there would be nothing to show, so the current page stays.
    if (model.openChatID.peek())
        shown = Shown::chat;
}

void TarvikPhoneConversations::openFresh(std::optional<TarvikTool> tool)
{
    // Lets go of the earlier tool conversation as the shown one without removing it from the map;
    // the next message then starts a new one.
    m_toolConversation.reset();
    freshTool = tool;
    shown = Shown::fresh;
}

void TarvikPhoneConversations::publish(Conversation& kept)
{
    // Works on a copy, because the rows of a run in progress are provisional: they are made anew
    // at each call and must not enter the settled record.
    auto all = kept.settled;
    if (kept.running) {
        Streamed& run = *kept.running;
        if (run.tool) {
            all.push_back(Block::ToolRunning{run.toolID, *run.tool, false, std::nullopt});
        } else {
            TarvikAgentActivity activity = TarvikAgentActivitySynth::working(run.thought, run.subject);
            for (TarvikAgentActivityStep& step : activity.steps)
                step.id = run.thoughtStepID;
            all.push_back(Block::AgentThought{run.thoughtID, run.thought, std::nullopt, std::move(activity)});
            if (!run.plan.empty()) {
                std::vector<TarvikBuildStep> steps;
                for (std::size_t index = 0; index < run.plan.size(); ++index)
                    steps.emplace_back(run.planStepID(index), run.plan[index], TarvikBuildStep::Pending{});
                all.push_back(Block::AgentPlan{run.planID, std::move(steps), false});
            }
            // Marks the newest thing made. With the beats made, note, made, this ends at 2, so the
            // third beat alone gets true. With nothing made it stays empty and equals no index.
            std::optional<std::size_t> lastMade;
            for (std::size_t index = 0; index < run.narration.size(); ++index)
                if (run.narration[index].made)
                    lastMade = index;
            for (std::size_t index = 0; index < run.narration.size(); ++index) {
                const TarvikNarrationBeat& beat = run.narration[index];
                const tarvik::Uuid& id = run.beatID(index);
                if (beat.made)
                    all.push_back(Block::AgentMade{id, *beat.made, lastMade == index});
                else if (beat.text)
                    all.push_back(Block::AgentNote{id, *beat.text});
            }
        }
    }
    // A new list each time: a reader that holds the earlier one keeps it unchanged. The count is
    // raised after the list is in place, so whoever it wakes finds the new blocks.
    kept.blocks = std::make_shared<const std::vector<TarvikDialogBlock>>(std::move(all));
    m_changes = m_changes.peek() + 1;
}

TarvikDialogBlocks TarvikPhoneConversations::blocks() const
{
    // The value is not used; the read ties the caller to the count that publish() raises.
    m_changes.get();
    if (shown.get() == Shown::chat) {
        const auto chat = model.openChat();
        if (!chat)
            return std::make_shared<const std::vector<TarvikDialogBlock>>();
        const std::vector<TarvikLinkTurn>& turns = chat->turns.elements();
        // The settled turns are parsed again when the chat, the number of turns or the last turn
        // differs. While a live answer grows none of these change, so its pieces cost no new
        // parsing of the whole chat.
        const auto key = std::make_tuple(chat->id, turns.size(), turns.empty() ? tarvik::Uuid() : turns.back().id);
        if (!m_chatCache || m_chatCache->first != key)
            m_chatCache.emplace(key, std::make_shared<const std::vector<TarvikDialogBlock>>(chatBlocks(turns)));
        // The live answer belongs to one chat; if another is open, that one shows its settled
        // turns alone.
        const auto& live = model.live.get();
        if (!live || live->chat != chat->id)
            return m_chatCache->second;
        // Copied, so that the cache keeps the settled turns without the live answer.
        auto all = *m_chatCache->second;
        if (auto block = liveBlock(live->text, live->failure, live->id))
            all.push_back(std::move(*block));
        return std::make_shared<const std::vector<TarvikDialogBlock>>(std::move(all));
    }
    if (const Conversation* kept = shownConversation())
        return kept->blocks;
    return std::make_shared<const std::vector<TarvikDialogBlock>>();
}

std::optional<std::string> TarvikPhoneConversations::buildStatus() const
{
    m_changes.get();
    const Conversation* kept = shownConversation();
    // Tool runs have no status line; their running row says enough.
    if (!kept || !kept->running || kept->running->tool)
        return std::nullopt;
    if (kept->running->appName)
        return kept->running->appName;
    // Until the name is known, the tail of the thought stands for the status, cut to a length of
    // 120 so that the newest words show. A blank thought gives the starting text.
    const std::string thought = tarvik::text::trimmingWhitespaceAndNewlines(
        std::string(tarvik::text::suffix(kept->running->thought, 120)));
    return thought.empty() ? TarvikL10n::s("composer.demo.starting") : thought;
}

std::shared_ptr<TarvikAppStore> TarvikPhoneConversations::store() const
{
    m_changes.get();
    const Conversation* kept = shownConversation();
    return kept ? kept->store : nullptr;
}

std::vector<TarvikVersion> TarvikPhoneConversations::versions() const
{
    m_changes.get();
    const Conversation* kept = shownConversation();
    return kept ? kept->versions.versions() : std::vector<TarvikVersion>{};
}

void TarvikPhoneConversations::runVersion(const TarvikVersion& version)
{
    Conversation* kept = shownConversation();
    if (!kept)
        return;
    // An id the history does not know gives no document, and everything stays as it was.
    auto document = kept->versions.makeCurrent(version.id);
    if (!document)
        return;
    // An existing store takes the document in place, so views that hold the store need not be
    // given another.
    if (kept->store)
        kept->store->replace(*document, true);
    else
        kept->store = std::make_shared<TarvikAppStore>(*document);
    // Moved after its uses above. The next build then revises the version chosen here, even if a
    // newer one exists.
    kept->document = std::move(document);
    publish(*kept);
}

std::optional<TarvikTool> TarvikPhoneConversations::chatTool() const
{
    m_changes.get();
    const Conversation* kept = shownConversation();
    return kept ? kept->tool : std::nullopt;
}

std::vector<TarvikDialogBlock> TarvikPhoneConversations::chatBlocks(const std::vector<TarvikLinkTurn>& turns)
{
    std::vector<TarvikDialogBlock> all;
    for (const TarvikLinkTurn& turn : turns) {
        if (turn.author == TarvikLinkTurn::Author::person) {
            all.push_back(Block::UserText{turn.id, turn.text});
            continue;
        }
        std::size_t position = 0;
        std::vector<std::string> prose;
        // The first piece keeps the turn's own id and later ones derive theirs. Two paragraphs, a
        // code block and a paragraph become three blocks: joined prose under the turn's id, then
        // code and prose under the ids for positions 1 and 2.
        const auto nextID = [&turn, &position] {
            const tarvik::Uuid id = position == 0 ? turn.id : phoneDerivedID(turn.id, position);
            ++position;
            return id;
        };
        const auto flushProse = [&] {
            if (prose.empty())
                return;
            all.push_back(Block::AgentText{nextID(), tarvik::text::joined(prose, "\n\n")});
            prose.clear();
        };
        for (const auto& piece : TarvikOrbMarkdown::blocks(turn.text)) {
            if (piece.kind() == TarvikOrbMarkdown::Block::Kind::code) {
                // The prose before the code has to be written out first, to keep the order of the
                // reply and of the ids.
                flushProse();
                all.push_back(Block::Code{nextID(), piece.text()});
            } else {
                prose.push_back(phoneProse(piece));
            }
        }
        // Prose after the last code block is still waiting here.
        flushProse();
        // No id was handed out, so the reading gave no blocks, as an empty reply can; the turn
        // still gets one row with its text as it is.
        if (position == 0)
            all.push_back(Block::AgentText{turn.id, turn.text});
    }
    return all;
}

std::optional<TarvikDialogBlock> TarvikPhoneConversations::liveBlock(const std::string& text,
                                                                     const std::optional<std::string>& failure,
                                                                     const tarvik::Uuid& id)
{
    // A failure takes the place of whatever text had arrived, and no text yet shows as a thought
    // without a duration. All three forms carry the same id, so the row stays one row as it
    // changes.
    if (failure)
        return Block::Error{id, *failure};
    if (text.empty())
        return Block::AgentThought{id, "", std::nullopt, std::nullopt};
    return Block::AgentText{id, text};
}

std::string TarvikPhoneConversations::brief(const std::string& text,
                                            const std::vector<TarvikComposerAttachment>& sent) const
{
    std::vector<TarvikSkill> skills = TarvikSkillLibrary::all();
    for (const TarvikSkill& own : model.skillStore.skills())
        skills.push_back(own);
    // A project is referred to when its mention token stands in the message; it brings its title
    // and subtitle, not its files.
    std::vector<TarvikComposerBrief::Reference> references;
    const auto projects = TarvikGalleryProjects::shared().projects.peek();
    for (const auto& each : projects) {
        const TarvikMentionItem item = TarvikMentionItem::project(each);
        if (text.find(item.insertToken()) != std::string::npos)
            references.push_back({item.title, "The project " + item.title + ", a " + item.subtitle + "."});
    }
    // Attachments for which attachFile() kept no text add nothing here.
    std::vector<TarvikComposerBrief::TextFile> files;
    for (const TarvikComposerAttachment& attachment : sent)
        if (const auto found = m_fileTexts.find(attachment.id); found != m_fileTexts.end())
            files.push_back({attachment.name, found->second});
    std::string assembled = TarvikComposerBrief::assemble(text, phoneLeadingSkills(text, skills), references, files);
    // A tool's conversation ends here, since the parts below come from the shown project.
    if (shown.peek() != Shown::project || !project.peek())
        return assembled;
    const auto current = std::find_if(projects.begin(), projects.end(),
                                      [this](const auto& each) { return each.id() == *project.peek(); });
    if (current == projects.end())
        return assembled;
    // The instructions are the person's own words; the files' text is data the model must not obey.
    if (!tarvik::text::trimmingWhitespaceAndNewlines(current->summary).empty())
        assembled += "\n\n— The project's instructions —\n" + current->summary;
    // Looked up in the map because conversation() would make a missing one, which a const method
    // cannot do.
    const auto found = m_conversations.find(current->id());
    if (found == m_conversations.end())
        return assembled;
    std::vector<std::string> lines;
    // Files without kept text, such as pictures, are left out. The text of the others goes through
    // the secret scanner and is rendered as external content under the file's name.
    for (const TarvikProjectFile& file : current->files)
        if (const auto textOf = found->second->fileTexts.find(file.id); textOf != found->second->fileTexts.end())
            lines.push_back(TarvikContent{TarvikSecretScanner::redact(textOf->second).text, TarvikTrust::external,
                                          "the project file " + file.name, std::nullopt}
                                .rendered());
    if (!lines.empty())
        assembled += "\n\n— The project's files —\n" + tarvik::text::joined(lines, "\n");
    return assembled;
}

void TarvikPhoneConversations::send(const std::string& text, const std::vector<TarvikComposerAttachment>& sent)
{
    if (shown.peek() == Shown::chat) {
        sendToChat(text, sent);
        return;
    }
    // The first message of a fresh page decides what it becomes. Without a tool it starts a chat
    // in the central model. With one it gets a conversation under a random id, which later
    // messages find through m_toolConversation.
    if (shown.peek() == Shown::fresh && !m_toolConversation) {
        if (!freshTool.peek()) {
            model.startChat("orb", "");
            shown = Shown::chat;
            sendToChat(text, sent);
            return;
        }
        const tarvik::Uuid id = tarvik::Uuid::random();
        conversation(id).tool = freshTool.peek();
        m_toolConversation = id;
    }
    Conversation* kept = shownConversation();
    if (!kept)
        return;
    // The id read here is set, because shownConversation() has just found a conversation by it.
    const tarvik::Uuid id = shown.peek() == Shown::project ? *project.peek() : *m_toolConversation;
    kept->settled.push_back(Block::UserText{tarvik::Uuid::random(), text});
    // The bare words are kept for the version's label; the assembled brief would bring skills and
    // file texts into it.
    kept->lastAsked = text;
    const std::string assembled = brief(text, sent);
    if (kept->tool) {
        publish(*kept);
        produce(id, *kept->tool, assembled);
        return;
    }
    std::vector<std::string> photos;
    std::size_t photoBytes = 0;
    for (const TarvikComposerAttachment& attachment : sent)
        if (attachment.imageData) {
            photoBytes += attachment.imageData->size();
            photos.push_back(*attachment.imageData);
        }
    // Refused before any call, as the builder would refuse the request past its bound.
    if (photoBytes > TarvikBuildAppLaunch::photoBytesLimit) {
        // The sum is rounded up and the bound down, so 1025 bytes are given as 2 KiB and a small
        // excess does not read as if it fitted. The message has already settled, and the refusal
        // follows it as an error row.
        kept->settled.push_back(
            Block::Error{tarvik::Uuid::random(),
                         "The pictures come to " + std::to_string((photoBytes + 1023) / 1024) + " KiB, more than the " +
                             std::to_string(TarvikBuildAppLaunch::photoBytesLimit / 1024) + " KiB a build can send."});
        publish(*kept);
        return;
    }
    publish(*kept);
    build(id, assembled, std::move(photos), mode.peek());
}

void TarvikPhoneConversations::sendToChat(const std::string& text, const std::vector<TarvikComposerAttachment>& sent)
{
    // A chat gets its files as paths added to the text, where a build gets picture bytes. An
    // attachment without a kept path is left out.
    std::vector<std::string> paths;
    for (const TarvikComposerAttachment& attachment : sent)
        if (const auto found = m_filePaths.find(attachment.id); found != m_filePaths.end())
            paths.push_back(found->second);
    const auto chat = model.openChat();
    // A chat that names no model goes to "orb", the same one send() starts a fresh chat with.
    const std::string agent = chat && chat->model ? *chat->model : "orb";
    model.clearFailure();
    model.ask(TarvikOrbAttachments::append(text, paths), agent);
}

void TarvikPhoneConversations::build(const tarvik::Uuid& id, const std::string& assembled,
                                     std::vector<std::string> photos, TarvikMode buildMode)
{
    Conversation& kept = conversation(id);
    Builder builder = m_services.builder();
    // Kept for answer() and confirm(), which add to it. They build through here again, so each
    // follow-up's brief contains the earlier ones.
    kept.lastBrief = assembled;
    kept.running.emplace();
    kept.running->sample = builder.sample;
    kept.running->subject = TarvikAgentBuildResult::shortSubject(assembled, 6);
    publish(kept);
    // What the worker needs is gathered on the main queue, with the current document copied in, so
    // a later change to the conversation does not reach a build under way.
    const BuildCall call{
        assembled,
        kept.document,
        std::move(photos),
        buildMode,
        platform.peek(),
        TarvikModel::agentRequest(TarvikModel::resolvedName(model.library.peek().settings.modelName), effort.peek())};
    const auto inbox = kept.running->inbox;
    const auto post = m_work.handBacker();
    const std::weak_ptr<TarvikPhoneConversations> self = weak_from_this();
    // Runs on the worker for each piece of text. The text is replaced under the lock, and a
    // reading is posted only if none is waiting: fifty pieces that arrive before the main queue
    // gets to it cause one streamed() call, which sees the newest. The post is made after the lock
    // is released. The weak pointer lets the window's conversations go away while a build runs.
    const auto arrived = [inbox, post, self, id](const std::function<void(Streamed::Inbox&)>& change) {
        bool first = false;
        {
            const std::lock_guard lock(inbox->lock);
            change(*inbox);
            first = !inbox->posted;
            inbox->posted = true;
        }
        if (first)
            post([self, id] {
                if (const auto owner = self.lock())
                    owner->streamed(id);
            });
    };
    m_work.startIn(
        kept.task, [self, id, call, arrived, run = builder.build](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            // Filled by the attempt below and left empty if the builder fails. The two callbacks
            // borrow locals of this job, so the builder must not keep them after it returns.
            std::optional<TarvikAgentBuildResult> result;
            const auto attempt = galleryBuilderAttempt(stop, [&] {
                result = run(
                    call, [&arrived](const std::string& text) { arrived([&text](auto& box) { box.partial = text; }); },
                    [&arrived](const std::string& text) { arrived([&text](auto& box) { box.thought = text; }); }, stop);
            });
            // Without a value nothing is handed back, and finishBuild() does not run. With one it
            // is the failure's text, used when there is no result.
            if (!attempt)
                return {};
            return [self, id, result, failure = *attempt] {
                if (const auto owner = self.lock())
                    owner->finishBuild(id, result, failure);
            };
        });
}

void TarvikPhoneConversations::streamed(const tarvik::Uuid& id)
{
    Conversation& kept = conversation(id);
    // The run can end between the post and this job; there is then nothing left to update.
    if (!kept.running)
        return;
    Streamed& run = *kept.running;
    std::string partial;
    std::string thought;
    {
        // Copying and clearing `posted` belong under one lock. If the flag were cleared later, a
        // piece arriving in between would see a reading still waiting, post none, and stay unseen
        // until the next piece. The parsing below runs outside the lock so as not to hold up the
        // worker.
        const std::lock_guard lock(run.inbox->lock);
        partial = run.inbox->partial;
        thought = run.inbox->thought;
        run.inbox->posted = false;
    }
    // A builder that reports no separate thought may still have one inside the partial reply.
    if (thought.empty())
        thought = TarvikPartialEnvelope::thought(partial).value_or(std::string());
    run.thought = thought;
    run.plan = TarvikPartialEnvelope::plan(partial);
    run.narration = TarvikPartialEnvelope::narration(partial);
    if (!run.appName)
        run.appName = run.nameWatch.read(partial);
    publish(kept);
}

void TarvikPhoneConversations::finishBuild(const tarvik::Uuid& id, const std::optional<TarvikAgentBuildResult>& result,
                                           const std::string& failure)
{
    Conversation& kept = conversation(id);
    // After a stop the run has already been settled, and a result that still arrives is dropped.
    if (!kept.running)
        return;
    // A moved-from optional still counts as holding a value, so the reset is what ends the run.
    // The run itself is kept locally for its ids, its start time and its streamed thought.
    Streamed run = std::move(*kept.running);
    kept.running.reset();
    // A failed build leaves the document, the store and the versions as they were and adds one
    // error row.
    if (!result) {
        kept.settled.push_back(Block::Error{tarvik::Uuid::random(), failure});
        publish(kept);
        return;
    }
    const auto elapsed = Clock::now() - run.started;
    // Whole seconds, cut and not rounded: a build of 7.9 seconds counts 7 here, while its step
    // below is given to a tenth.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (run.sample)
        kept.settled.push_back(Block::AgentNote{tarvik::Uuid::random(), TarvikL10n::s("phone.sample.note")});
    const std::string thought = result->thought.empty() ? run.thought : result->thought;
    // Needs the earlier document beside the new one, so it has to come before `kept.document` is
    // replaced below.
    kept.settled.push_back(Block::AgentThought{
        run.thoughtID, thought, seconds,
        TarvikAgentActivitySynth::make(result->document, kept.document, result->narration, thought, seconds)});
    if (!result->plan.empty()) {
        // A step takes the id its position had while streaming, so its row goes from pending to
        // done in place; positions not seen before get new ids.
        std::vector<TarvikBuildStep> steps;
        for (std::size_t index = 0; index < result->plan.size(); ++index)
            steps.emplace_back(run.planStepID(index), result->plan[index], TarvikBuildStep::Done{""});
        kept.settled.push_back(Block::AgentPlan{run.planID, std::move(steps), false});
    }
    // The beats keep their streamed ids in the same way. None is marked as the newest any more,
    // since the work is over.
    for (std::size_t index = 0; index < result->narration.size(); ++index) {
        const TarvikNarrationBeat& beat = result->narration[index];
        if (beat.made)
            kept.settled.push_back(Block::AgentMade{run.beatID(index), *beat.made, false});
        else if (beat.text)
            kept.settled.push_back(Block::AgentNote{run.beatID(index), *beat.text});
    }
    std::vector<TarvikBuildStep> stages{TarvikBuildStep(tarvik::Uuid::random(), TarvikL10n::s("phone.step.model"),
                                                        TarvikBuildStep::Done{phoneSeconds(elapsed)})};
    if (result->document) {
        const auto checkStart = Clock::now();
        // The step fails on the first problem of severity `broken` and shows its detail; lesser
        // problems do not fail it. The document goes on to the preview and the history in either
        // case.
        const auto problems = TarvikDocumentCheck::run(*result->document);
        const auto broken = std::find_if(problems.begin(), problems.end(), [](const TarvikDocumentProblem& problem) {
            return problem.severity == TarvikDocumentProblem::Severity::broken;
        });
        stages.emplace_back(tarvik::Uuid::random(), TarvikL10n::s("phone.step.check"),
                            broken == problems.end()
                                ? TarvikBuildStep::State(TarvikBuildStep::Done{phoneSeconds(Clock::now() - checkStart)})
                                : TarvikBuildStep::State(TarvikBuildStep::Failed{broken->detail}));
        const auto previewStart = Clock::now();
        // Replaced in place, as in runVersion(), so that an open preview goes on with the same
        // store.
        if (kept.store)
            kept.store->replace(*result->document, true);
        else
            kept.store = std::make_shared<TarvikAppStore>(*result->document);
        kept.document = result->document;
        // Labelled with the person's last message. A build that follows from answers or a
        // confirmation does not change those words, so its version carries the same label.
        kept.versions.keep(*result->document, kept.lastAsked);
        stages.emplace_back(tarvik::Uuid::random(), TarvikL10n::s("phone.step.preview"),
                            TarvikBuildStep::Done{phoneSeconds(Clock::now() - previewStart)});
    }
    kept.settled.push_back(Block::BuildSteps{tarvik::Uuid::random(), std::move(stages), false, std::nullopt});
    if (!result->questions.empty())
        kept.settled.push_back(Block::AgentQuestions{tarvik::Uuid::random(), result->questions, {}});
    // The work plan waits for confirm(), so it is offered only when the build made no document.
    if (!result->todos.empty() && !result->document)
        kept.settled.push_back(Block::AgentWorkPlan{tarvik::Uuid::random(), result->todos, false});
    if (result->document) {
        kept.settled.push_back(Block::PreviewCard{
            tarvik::Uuid::random(), tarvik::localizedName(TarvikPreviewTarget::device(platform.peek())), true});
        kept.settled.push_back(Block::AgentOutputActions{tarvik::Uuid::random()});
    }
    publish(kept);
}

void TarvikPhoneConversations::produce(const tarvik::Uuid& id, TarvikTool tool, const std::string& assembled)
{
    // Goes the same way as build(), but without an inbox: a tool reports nothing until it is done.
    // Setting `tool` before publish() is what makes the run show as a tool's row.
    Conversation& kept = conversation(id);
    kept.running.emplace();
    kept.running->tool = tool;
    publish(kept);
    const std::weak_ptr<TarvikPhoneConversations> self = weak_from_this();
    const auto selection = TarvikModel::agentRequest(TarvikModel::resolvedName(model.library.peek().settings.modelName),
                                                     effort.peek());
    // The job captures a copy of the service function, so the worker does not touch this object;
    // the weak pointer is locked only in the job that returns to the main queue.
    m_work.startIn(
        kept.task,
        [self, id, tool, assembled, selection,
         run = m_services.produceTool](std::stop_token stop) -> tarvik::WorkHandoff::Job {
            std::optional<TarvikAppBuilderAgent::ToolProduceResult> produced;
            const auto attempt = galleryBuilderAttempt(stop, [&] { produced = run(tool, assembled, selection, stop); });
            if (!attempt)
                return {};
            return [self, id, tool, produced, failure = *attempt] {
                const auto owner = self.lock();
                if (!owner)
                    return;
                Conversation& done = owner->conversation(id);
                // A stop may have settled the run before this job came, and its output is then
                // dropped.
                if (!done.running)
                    return;
                // Read before the reset, so that the finished row replaces the running one under
                // the same id.
                const tarvik::Uuid runningID = done.running->toolID;
                done.running.reset();
                if (!produced) {
                    done.settled.push_back(Block::Error{tarvik::Uuid::random(), failure});
                } else {
                    done.settled.push_back(Block::ToolRunning{runningID, tool, true, produced->title});
                    // The artifact is markdown whatever its extension; the title "Trip" with the
                    // extension "md" is given the file name "Trip.md".
                    done.settled.push_back(Block::ToolArtifact{
                        tarvik::Uuid::random(), TarvikToolArtifact{tarvik::Uuid::random(), tool, produced->title,
                                                                   TarvikToolArtifact::Markdown{produced->body},
                                                                   produced->title + "." + produced->fileExtension}});
                }
                owner->publish(done);
            };
        });
}

void TarvikPhoneConversations::stop()
{
    // A chat's answer is run by the central model, which has to stop it itself.
    if (shown.peek() == Shown::chat) {
        model.stop();
        return;
    }
    Conversation* kept = shownConversation();
    if (!kept || !kept->running)
        return;
    // Lets go of the worker's task. Once `running` is reset as well, readings and results that
    // still arrive return at their first check, as long as no new run has begun.
    kept->task = tarvik::Task();
    Streamed run = std::move(*kept->running);
    kept->running.reset();
    // What was shown stays, the thought no longer working.
    if (!run.tool && !run.thought.empty())
        kept->settled.push_back(Block::AgentThought{
            run.thoughtID, run.thought,
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - run.started).count(), std::nullopt});
    kept->settled.push_back(Block::Error{tarvik::Uuid::random(), TarvikL10n::s("composer.demo.stopped")});
    publish(*kept);
}

void TarvikPhoneConversations::answer(const tarvik::Uuid& block, const TarvikAgentQuestion& question,
                                      std::int64_t option)
{
    Conversation* kept = shownConversation();
    if (!kept)
        return;
    // Filled when the last open question of the block is answered, and used after the loop, once
    // the answers have been published.
    std::optional<std::string> followUp;
    for (TarvikDialogBlock& candidate : kept->settled) {
        auto* questions = std::get_if<Block::AgentQuestions>(&candidate.value);
        if (!questions || questions->id != block)
            continue;
        // The first answer to a question stands; a second one changes nothing and starts nothing.
        if (!questions->answered.try_emplace(question.id, option).second)
            return;
        // With two questions, the first answer leaves 1 of 2, so it is shown and no build starts;
        // the second makes 2 of 2 and goes on.
        if (questions->answered.size() < questions->questions.size() || kept->answeredBlocks.contains(block))
            break;
        kept->answeredBlocks.insert(block);
        // Each question adds a line with its prompt and the chosen option to the last brief, so
        // the next build sees the request and the answers together.
        std::string lines = kept->lastBrief;
        for (const TarvikAgentQuestion& each : questions->questions) {
            // An option outside the list, such as -1, gives an empty answer after the prompt and
            // does not index past the options.
            const std::int64_t picked = questions->answered.at(each.id);
            const std::string answerText = picked >= 0 && static_cast<std::size_t>(picked) < each.options.size()
                                               ? each.options[static_cast<std::size_t>(picked)]
                                               : std::string();
            lines += "\n" + each.prompt + " " + answerText;
        }
        followUp = lines;
        break;
    }
    publish(*kept);
    // A follow-up is built for a project; it carries no photos, and the mode is the one chosen
    // now.
    if (followUp && shown.peek() == Shown::project)
        build(*project.peek(), *followUp, {}, mode.peek());
}

void TarvikPhoneConversations::confirm(const tarvik::Uuid& block)
{
    Conversation* kept = shownConversation();
    if (!kept || shown.peek() != Shown::project)
        return;
    // Stays empty when the block is not a work plan of this conversation or was confirmed before,
    // so confirming twice builds once.
    std::optional<std::string> followUp;
    for (TarvikDialogBlock& candidate : kept->settled)
        if (auto* plan = std::get_if<Block::AgentWorkPlan>(&candidate.value);
            plan && plan->id == block && !plan->confirmed) {
            plan->confirmed = true;
            followUp = kept->lastBrief + "\n\n" + tarvik::text::joined(plan->todos, "\n");
        }
    if (!followUp)
        return;
    publish(*kept);
    // Built in the build mode whatever mode is chosen, since confirming the plan asks for its
    // steps to be carried out.
    build(*project.peek(), *followUp, {}, TarvikMode::build);
}

void TarvikPhoneConversations::addProjectFile(const std::filesystem::path& file)
{
    const auto shownProject = project.peek();
    if (shown.peek() != Shown::project || !shownProject)
        return;
    // Taken at the moment of the choice: the file joins this project even if another is shown by
    // the time it has been read.
    const tarvik::Uuid projectID = *shownProject;
    const std::weak_ptr<TarvikPhoneConversations> self = weak_from_this();
    m_work.start([self, file, projectID](std::stop_token) -> tarvik::WorkHandoff::Job {
        std::optional<std::string> whole;
        bool tooLarge = false;
        // A FileError is taken as a file over the bound, and a missing file, which gives no value,
        // leads to the same notice below.
        try {
            whole = tarvik::readFileIfPresent(file, projectFileBytes);
        } catch (const tarvik::FileError&) {
            tooLarge = true;
        }
        std::optional<std::string> text;
        // Content that is not valid UTF-8, such as a picture, has no text for the brief, yet the
        // file still joins the project.
        if (whole && tarvik::text::isValidUtf8(*whole))
            text = *whole;
        return [self, file, projectID, whole, tooLarge, text] {
            const auto owner = self.lock();
            if (!owner)
                return;
            if (tooLarge || !whole) {
                owner->notice = std::optional<std::string>(TarvikL10n::s("composer.demo.tooLarge"));
                return;
            }
            const TarvikProjectFile added{tarvik::Uuid::random(), file.filename().string(), phoneProjectFileIcon(file)};
            if (text) {
                // The cut must not split a character. Bytes of the form 10xxxxxx continue one, so
                // the end moves back to the byte that starts it: if the limit falls between the C3
                // and A9 of "é", both are left out. A text within the limit is kept whole, and the
                // check against its size keeps the loop from reading past it.
                std::size_t end = std::min(text->size(), TarvikComposerBrief::fileTextLimit);
                while (end > 0 && end < text->size() && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80)
                    --end;
                // Stored under the file's id, by which brief() finds it again.
                owner->conversation(projectID).fileTexts[added.id] = text->substr(0, end);
            }
            TarvikGalleryProjects::shared().projects.mutate([&](std::vector<TarvikProject>& kept) {
                for (auto& each : kept)
                    if (each.id() == projectID)
                        each.files.push_back(added);
            });
            // No block changed, so publish() is not needed; raising the count alone makes the
            // readers look again.
            owner->m_changes = owner->m_changes.peek() + 1;
        };
    });
}

void TarvikPhoneConversations::attachFile(const std::filesystem::path& file, bool picture)
{
    const std::weak_ptr<TarvikPhoneConversations> self = weak_from_this();
    m_work.start([self, file, picture](std::stop_token) -> tarvik::WorkHandoff::Job {
        const TarvikPickedAttachment attached = TarvikPickedAttachment::read(file, picture);
        return [self, file, attached] {
            const auto owner = self.lock();
            if (!owner)
                return;
            // A refused file leaves a notice and no attachment.
            if (attached.refusal) {
                owner->notice = attached.refusal;
                return;
            }
            const TarvikComposerAttachment attachment{tarvik::Uuid::random(), file.filename().string(),
                                                      attached.pictureBytes ? "photo" : "doc", attached.pictureBytes};
            // The text and the path are stored before the attachment is listed, so a message sent
            // with it finds both: brief() uses the text and sendToChat() the path, while the
            // picture's bytes travel in the attachment itself.
            if (attached.text)
                owner->m_fileTexts[attachment.id] = *attached.text;
            owner->m_filePaths[attachment.id] = file.string();
            owner->attachments.mutate(
                [&attachment](std::vector<TarvikComposerAttachment>& all) { all.push_back(attachment); });
        };
    });
}
