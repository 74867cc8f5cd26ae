/*
 * Runs a composer window that turns messages into apps or tool documents. A sent message is
 * bundled with its skills, attachments and file texts, may wait for the mode gate's answer, and
 * then becomes a record in the window's list plus a background task. The task works without
 * touching the window and gives back a job, which finds the record again by its id and closes it
 * with a result or a failure. ComposerWindow holds the shared state and these steps, while
 * ComposerPage and its helpers draw that state and route the user's actions back into it.
 */
#include "TarvikMacApp/Gallery/ComposerDemo.hpp"

#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/Entry/BuildAppLaunch.hpp"
#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikServices/AppDocument/AppPackage.hpp"
#include "TarvikServices/AppDocument/MadeApps.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/PartialEnvelope.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/Providers/AgentError.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikUI/Composer/ComposerBrief.hpp"
#include "TarvikUI/Composer/ComposerView.hpp"
#include "TarvikUI/Composer/ModelSheet.hpp"
#include "TarvikUI/Creation/Project.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/ModeGate/ModeGate.hpp"
#include "TarvikUI/Sidebar/HistoryEntry.hpp"
#include "TarvikUI/Tools/ToolArtifactCard.hpp"
#include "TarvikUI/Tools/ToolStrip.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <map>
#include <vector>

using namespace tarvik::views;

namespace composer_demo {

// Below this many credits the composer shows what is left.
constexpr std::int64_t lowCredits = 20;
// How long the mode gate counts before it switches.
constexpr int gateSeconds = 5;

// One thing this window made, or is making, in this run.
struct Made {
    // Drawn at random for each record. The background jobs carry this id instead of a position or
    // pointer, because the list can grow while they run, and the page uses it as the row's
    // identity.
    tarvik::Uuid id = tarvik::Uuid::random();
    std::string brief;
    // Starts as the message itself, so that the row has something to show during the make, and is
    // replaced by the name of the app or document once there is one.
    std::string title;
    TarvikPlatform platform = TarvikPlatform::ios;
    std::optional<TarvikTool> tool;
    // Made by the sample builder, which answers every brief with the same app.
    bool sample = false;
    // Together with failure this gives the record's state: not done means still being made, done
    // without a failure means made, and done with a failure means refused, failed or stopped.
    bool done = false;
    std::optional<std::string> failure;
    // Set for a tool's document, in which case the row is drawn as that document's card. Apps
    // leave it empty and fill in the package instead.
    std::optional<TarvikToolArtifact> artifact;
    // The package of a made app, where it is kept.
    std::optional<std::string> package;
    // Compares field by field, so two records of the same brief still differ by their random ids.
    friend bool operator==(const Made&, const Made&) = default;
};

// A message waiting for the mode gate's answer, with what went with it.
struct Outgoing {
    std::string message;
    std::vector<TarvikSkill> skills;
    std::vector<TarvikComposerAttachment> attachments;
    // Text copied out of the window's map when the message is sent, so the waiting message no
    // longer depends on the attachments that are cleared from the composer.
    std::vector<TarvikComposerBrief::TextFile> files;
};

// The window's own state, shared by its views and the builds it runs.
class ComposerWindow : public std::enable_shared_from_this<ComposerWindow> {
public:
    // The model is kept by reference and must outlive the window. The window itself has to be
    // owned by a shared_ptr, since its background jobs reach it through weak_from_this, and
    // without such an owner they would find no window and drop their results.
    explicit ComposerWindow(TarvikMacModel& central) : model(central), work(central.queue().poster()) {}

    TarvikMacModel& model;
    tarvik::WorkHandoff work;
    // The slot for the running make, which stop() empties. Reading a picked file does not use it,
    // so stopping a make leaves the slotless reading work alone.
    tarvik::Task building;
    Tracked<std::string> text;
    Tracked<std::vector<TarvikComposerAttachment>> attachments;
    Tracked<TarvikPlatform> platform{TarvikPlatform::ios};
    Tracked<std::optional<TarvikTool>> tool;
    Tracked<TarvikMode> mode{TarvikMode::build};
    Tracked<std::optional<std::string>> status;
    // A counter and not a flag, so that each request to insert a mention is a change of value: two
    // requests in a row go from 0 to 1 to 2, where a flag set twice would look the same.
    Tracked<int> mentionNonce;
    Tracked<std::optional<TarvikMentionItem>> pendingMention;
    Tracked<std::vector<Made>> made;
    // Frames imported in this window. They stay in the list so that a mention of one can still be
    // recognised when the message is sent.
    Tracked<std::vector<TarvikMentionItem>> figmaFrames;
    Tracked<std::string> effort{TarvikModel::defaultEffort(TarvikModel::resolvedName(std::nullopt))};
    // Holds a request while the gate is on screen. It is set together with the waiting message,
    // and gateAnswered needs both of them.
    Tracked<std::optional<TarvikModeGateRequest>> gate;
    Tracked<std::optional<std::string>> notice;
    // The text of each attached text file, by the attachment's id.
    std::map<tarvik::Uuid, std::string> fileTexts;
    // The message held back by the gate. It is filled before the gate is raised and emptied when
    // an answer takes it out.
    std::optional<Outgoing> waiting;

    std::string modelName() const { return TarvikModel::resolvedName(model.library.peek().settings.modelName); }

    // The bound itself does not count as low: a balance of 20 reads as fine, and 19 as low with 19
    // left. A balance that is not known also reads as fine, so no warning appears without a number
    // behind it.
    TarvikComposerUsage usage() const
    {
        const auto& balance = model.wallet.balance();
        if (balance && *balance < lowCredits)
            return TarvikComposerUsage::low(static_cast<int>(*balance));
        return TarvikComposerUsage::fine();
    }

    // Collects projects first, then this window's makes, then imported frames. The same list feeds
    // the composer's suggestions and references(), so whatever can be picked there can also be
    // resolved when the message is sent.
    std::vector<TarvikMentionItem> mentionItems() const
    {
        std::vector<TarvikMentionItem> items;
        for (const auto& project : TarvikGalleryProjects::shared().projects.get())
            items.push_back(TarvikMentionItem::project(project));
        // Makes that are still running, or that were refused, failed or stopped, are left out,
        // since they have no result to refer back to.
        for (const Made& past : made.get())
            if (past.done && !past.failure)
                items.push_back(TarvikMentionItem::chat(
                    TarvikHistoryEntry{past.id, past.title, "", false, past.platform, past.tool}));
        for (const auto& frame : figmaFrames.get())
            items.push_back(frame);
        return items;
    }

    // Lists the library's skills ahead of the user's own, without removing duplicates between the
    // two.
    std::vector<TarvikSkill> skills() const
    {
        std::vector<TarvikSkill> all = TarvikSkillLibrary::all();
        for (const TarvikSkill& own : model.skillStore.skills())
            all.push_back(own);
        return all;
    }

    // The composer's message: through the mode gate when its words ask for the other mode.
    void send(const std::string& message, const std::vector<TarvikSkill>& applied)
    {
        // The attachments are copied here because the composer is emptied a few lines below.
        // Copying later would send the message without them.
        Outgoing outgoing{message, applied, attachments.peek(), {}};
        // An attachment with no entry in the map, such as a picture, adds no file here. Its bytes
        // travel inside the attachment and are picked up by make().
        for (const TarvikComposerAttachment& attachment : outgoing.attachments)
            if (const auto found = fileTexts.find(attachment.id); found != fileTexts.end())
                outgoing.files.push_back({attachment.name, found->second});
        text = std::string();
        attachments = std::vector<TarvikComposerAttachment>{};
        const TarvikMode current = mode.peek();
        const TarvikModeIntent intent = TarvikModeIntentDetection::detect(message, current);
        // With no sign of the other mode the message goes straight to make(), and neither the gate
        // nor the waiting message is touched.
        if (intent == TarvikModeIntent::none) {
            make(std::move(outgoing));
            return;
        }
        // Stored before the gate is raised, because an answer that finds no waiting message makes
        // nothing.
        waiting = std::move(outgoing);
        gate = TarvikModeGateRequest(current,
                                     intent == TarvikModeIntent::wantsBuild ? TarvikMode::build : TarvikMode::plan,
                                     message, gateSeconds);
    }

    // Both answers send the message, and they differ just in the mode it is made in. For example,
    // with plan active and a message asking for a build, true switches to build and then makes,
    // while false makes in plan.
    void gateAnswered(bool switchMode)
    {
        // Copied before the gate is cleared, as the target mode is read from it afterwards.
        // Clearing first also means that a second answer finds no request and returns, so one
        // message cannot be made twice.
        const auto request = gate.peek();
        gate = std::optional<TarvikModeGateRequest>();
        if (!request || !waiting)
            return;
        // Must come before make(), which leads to makeApp() reading the window's mode for the
        // build.
        if (switchMode)
            mode = request->to;
        // Moved out and reset before making, so that the window holds no waiting message while the
        // make starts.
        Outgoing outgoing = std::move(*waiting);
        waiting.reset();
        make(std::move(outgoing));
    }

    // What each mention in the message stands for.
    std::vector<TarvikComposerBrief::Reference> references(const std::string& message) const
    {
        std::vector<TarvikComposerBrief::Reference> found;
        for (const TarvikMentionItem& item : mentionItems()) {
            // An item counts as mentioned when its insert token occurs somewhere in the message.
            // The text is the sole record of a mention, so one the user has deleted again is not
            // passed on.
            if (message.find(item.insertToken()) == std::string::npos)
                continue;
            std::string refers;
            switch (item.kind) {
            case TarvikMentionItem::Kind::project:
                // A project titled Notes with the subtitle web becomes "The project Notes, of the
                // kind web."
                refers = "The project " + item.title + ", of the kind " + item.subtitle + ".";
                break;
            case TarvikMentionItem::Kind::chat:
                // The mention item carries the make's id but not its brief, so the record is
                // looked up again to quote the brief it came from.
                for (const Made& past : made.peek())
                    if (past.id == item.id)
                        refers = "An earlier make, " + past.title + ", from the brief: " + past.brief;
                break;
            case TarvikMentionItem::Kind::source:
                // The dash is added just when there is a subtitle to follow it, so a frame without
                // one is described by its title alone.
                refers = item.title + (item.subtitle.empty() ? "" : " — " + item.subtitle);
                break;
            }
            found.push_back({item.title, refers});
        }
        return found;
    }

    // Closes one make: the change is applied to the record with this id, and the progress line is
    // taken down. With no matching record the change does not run, but the progress line is
    // cleared all the same.
    void finish(const tarvik::Uuid& id, const std::function<void(Made&)>& change)
    {
        made.mutate([&](std::vector<Made>& all) {
            for (Made& entry : all)
                if (entry.id == id)
                    change(entry);
        });
        // An empty status also shuts out late progress, since progressLine() writes only over a
        // status that is present.
        status = std::optional<std::string>();
    }

    // The common path for messages with and without the gate. It fills in a record, refuses
    // oversized pictures, assembles the brief and hands over to makeTool() or makeApp(), which add
    // the record to the list and start the work.
    void make(Outgoing outgoing)
    {
        Made entry;
        entry.brief = outgoing.message;
        // Platform and tool are read here, not when the message was sent, so a choice changed
        // while the gate was up counts for this make.
        entry.platform = platform.peek();
        entry.tool = tool.peek();
        entry.title = outgoing.message;
        std::vector<std::string> photos;
        std::size_t photoBytes = 0;
        // Only attachments that carry picture bytes are counted against the limit. Text files
        // reach the brief through the outgoing files instead.
        for (const TarvikComposerAttachment& attachment : outgoing.attachments)
            if (attachment.imageData) {
                photoBytes += attachment.imageData->size();
                photos.push_back(*attachment.imageData);
            }
        // Refused before any call, as the builder refuses them: the request would pass the bound the
        // build function reads.
        if (photoBytes > TarvikBuildAppLaunch::photoBytesLimit) {
            // The refusal is added as a record that is already done, so it shows as a row with its
            // reason. No status has been set and no task started at this point, so there is
            // nothing to undo. The size is rounded up to whole KiB so that it reads as larger than
            // the limit: against a limit of 2048 bytes, 2049 bytes give (2049 + 1023) / 1024 = 3,
            // shown as 3 KiB against 2 KiB.
            entry.done = true;
            entry.failure = "The pictures come to " + std::to_string((photoBytes + 1023) / 1024) +
                            " KiB, more than the " + std::to_string(TarvikBuildAppLaunch::photoBytesLimit / 1024) +
                            " KiB a build can send.";
            made.mutate([&entry](std::vector<Made>& all) { all.push_back(entry); });
            return;
        }
        // References are resolved against the unaltered message, since the insert tokens have to
        // be found in it as they were typed.
        const std::string brief = TarvikComposerBrief::assemble(outgoing.message, outgoing.skills,
                                                                references(outgoing.message), outgoing.files);
        const std::string name = modelName();
        const std::optional<TarvikAgentRequest> selection = TarvikModel::agentRequest(name, effort.peek());
        // Set before the work starts. Progress lines are dropped while the status is empty, so
        // without this first line none of them would show.
        status = std::optional<std::string>(TarvikL10n::s("composer.demo.starting"));
        // A chosen tool decides the path: with one the message becomes that tool's document, and
        // without one it becomes an app.
        if (const auto chosen = tool.peek())
            makeTool(std::move(entry), chosen, brief, selection);
        else
            makeApp(std::move(entry), brief, std::move(photos), selection);
    }

    // Shows a line of progress under the composer while a make is under way, from any thread.
    std::function<void(std::string)> progressLine()
    {
        // The hand-backer is fetched here, once, and copied into the returned function, which can
        // then pass lines on without reading the window. The window is looked up inside the
        // handed-back job, so a line that arrives after the window is gone does nothing.
        const auto live = work.handBacker();
        const std::weak_ptr<ComposerWindow> self = weak_from_this();
        return [live, self](std::string line) {
            live([self, line] {
                // A status that has been cleared by finish() or stop() stays cleared, so a line
                // still on its way cannot bring back the progress of a make that is over.
                if (const auto window = self.lock(); window && window->status.peek())
                    window->status = std::optional<std::string>(line);
            });
        };
    }

    // Produces the chosen tool's document from the brief.
    void makeTool(Made entry, std::optional<TarvikTool> chosen, const std::string& brief,
                  const std::optional<TarvikAgentRequest>& selection)
    {
        // Copied out because the background lambda needs the id and not the record, whose live
        // copy is the one in the list.
        const tarvik::Uuid id = entry.id;
        const std::weak_ptr<ComposerWindow> self = weak_from_this();
        const auto say = progressLine();
        // The record joins the list before the work starts, so the row appears at once and
        // finish() has something to find.
        made.mutate([&entry](std::vector<Made>& all) { all.push_back(entry); });
        work.startIn(building,
                     [self, id, chosen, brief, selection, say](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                         // Filled from inside the attempt and still empty if that throws or fails
                         // before the assignment, which is how the job below tells a result from a
                         // failure.
                         std::optional<TarvikAppBuilderAgent::ToolProduceResult> produced;
                         const auto attempt = galleryBuilderAttempt(stop, [&] {
                             const auto agent = TarvikAppBuilderAgent::withKeptKeys(
                                 std::make_shared<tarvik::http::CurlHttpClient>());
                             produced = agent.produceTool(*chosen, brief, selection, say, {}, stop);
                         });
                         // An empty attempt gives back an empty job, so the record and the status
                         // are left as they stand. Otherwise the attempt holds the text that
                         // explains a failure.
                         if (!attempt)
                             return {};
                         const std::string failure = *attempt;
                         return [self, id, chosen, produced, failure] {
                             const auto window = self.lock();
                             if (!window)
                                 return;
                             // Runs in the handed-back job, after the window has been locked, so
                             // the record is changed there and not from the background work.
                             window->finish(id, [&](Made& done) {
                                 done.done = true;
                                 if (!produced) {
                                     done.failure = failure;
                                     return;
                                 }
                                 done.title = produced->title;
                                 // The file name joins title and extension with a dot: the title
                                 // Plan with the extension md gives Plan.md. The artifact gets an
                                 // id of its own, separate from the record's.
                                 done.artifact = TarvikToolArtifact{tarvik::Uuid::random(), *chosen, produced->title,
                                                                    TarvikToolArtifact::Markdown{produced->body},
                                                                    produced->title + "." + produced->fileExtension};
                             });
                         };
                     });
    }

    // Builds an app from the brief and opens it in its own window.
    void makeApp(Made entry, const std::string& brief, std::vector<std::string> photos,
                 const std::optional<TarvikAgentRequest>& selection)
    {
        const tarvik::Uuid id = entry.id;
        const std::weak_ptr<ComposerWindow> self = weak_from_this();
        const auto say = progressLine();
        // The factory also tells whether this is the sample builder. The mark is kept on the
        // record so that the row can say that the app does not come from the brief.
        auto [builder, sample] = TarvikGalleryBuilder::make();
        entry.sample = sample;
        made.mutate([&entry](std::vector<Made>& all) { all.push_back(entry); });
        // Mode and platform are copied before the work starts, so changing either in the composer
        // during a build does not alter the build under way or the device its preview opens on.
        const TarvikMode buildMode = mode.peek();
        const TarvikPlatform target = platform.peek();
        // Held through a shared_ptr, so that the task's lambda can be copied and keeps the builder
        // alive for as long as the task needs it.
        auto shared = std::shared_ptr<TarvikBuilding>(std::move(builder));
        work.startIn(building,
                     [self, id, shared, brief, photos, buildMode, target, selection,
                      say](std::stop_token stop) -> tarvik::WorkHandoff::Job {
                         std::optional<TarvikAgentBuildResult> result;
                         const auto attempt = galleryBuilderAttempt(stop, [&] {
                             // The agent takes pictures, mode, platform and model choice, and
                             // reports while it streams. Any other builder goes through the common
                             // interface, which gets the brief and the stop token alone.
                             if (const auto* agent = dynamic_cast<const TarvikAppBuilderAgent*>(shared.get())) {
                                 // The app's name once the stream holds it whole, else the thought so far.
                                 auto watch = std::make_shared<TarvikReveal::NameWatch>();
                                 // Shared by the two callbacks below: once the name has been read,
                                 // the thoughts stop writing, so they do not replace the app's
                                 // name in the progress line.
                                 auto named = std::make_shared<bool>(false);
                                 result = agent->build(
                                     brief, std::nullopt, photos, buildMode, target, selection,
                                     [watch, named, say](const std::string& partial) {
                                         if (const auto appName = watch->read(partial)) {
                                             *named = true;
                                             say(*appName);
                                         }
                                     },
                                     [named, say](const std::string& thought) {
                                         // The end of the thought is shown and not its start,
                                         // because the text grows as it streams and the newest
                                         // words are at the end. A thought longer than the 120
                                         // limit loses its front, and the cut piece is then
                                         // trimmed.
                                         if (!*named && !thought.empty())
                                             say(tarvik::text::trimmingWhitespaceAndNewlines(
                                                 std::string(tarvik::text::suffix(thought, 120))));
                                     },
                                     stop);
                             } else {
                                 result = shared->build(brief, std::nullopt, stop);
                             }
                         });
                         if (!attempt)
                             return {};
                         const std::string failure = *attempt;
                         return [self, id, result, failure, target] {
                             const auto window = self.lock();
                             if (!window)
                                 return;
                             window->finish(id, [&](Made& done) {
                                 done.done = true;
                                 if (!result || !result->document) {
                                     // Two different failures: no result at all gives the
                                     // attempt's own text, while a result that carries no document
                                     // gets a fixed message.
                                     done.failure = result ? TarvikL10n::s("composer.demo.noDocument") : failure;
                                     return;
                                 }
                                 done.title = result->document->name;
                                 // The package is written before the preview opens. If writing
                                 // throws, the record keeps the app's name but ends as a failure,
                                 // and the early return means that no preview window opens for an
                                 // app that was not kept.
                                 try {
                                     done.package = TarvikMadeApps::keepNew(*result->document,
                                                                            TarvikAppPackage::encode(*result->document))
                                                        .string();
                                 } catch (const std::exception& error) {
                                     done.failure = std::string("The package cannot be written: ") + error.what();
                                     return;
                                 }
                                 // Without a current window manager the preview is skipped, and
                                 // the record still counts as made, with its package in place.
                                 if (auto* windows = TarvikAppWindows::current())
                                     windows->open(std::make_shared<TarvikAppStore>(*result->document),
                                                   TarvikPreviewTarget::device(target));
                             });
                         };
                     });
    }

    // Gives up the running make and settles the list itself. Clearing the status here also
    // silences progress lines that were already handed over.
    void stop()
    {
        building = tarvik::Task();
        status = std::optional<std::string>();
        made.mutate([](std::vector<Made>& all) {
            // Records that are already done keep their outcome, and the others are closed as
            // stopped, so no row is left saying that it is still being made.
            for (Made& entry : all)
                if (!entry.done) {
                    entry.done = true;
                    entry.failure = TarvikL10n::s("composer.demo.stopped");
                }
        });
    }

    // A picked file: a picture that decodes carries its bytes, any other file its text.
    void attachFile(const std::filesystem::path& file, bool picture)
    {
        const std::weak_ptr<ComposerWindow> self = weak_from_this();
        // The file is read in the background, and the window's state is changed in the job handed
        // back, once the window is known to exist still.
        work.start([self, file, picture](std::stop_token) -> tarvik::WorkHandoff::Job {
            const TarvikPickedAttachment attached = TarvikPickedAttachment::read(file, picture);
            return [self, file, attached] {
                const auto window = self.lock();
                if (!window)
                    return;
                // A refused file puts its reason in the notice, which the page shows as an alert,
                // and nothing is attached.
                if (attached.refusal) {
                    window->notice = attached.refusal;
                    return;
                }
                // The presence of picture bytes decides the kind, not the caller's flag: with them
                // it is a photo, without them a doc.
                const TarvikComposerAttachment attachment{tarvik::Uuid::random(), file.filename().string(),
                                                          attached.pictureBytes ? "photo" : "doc",
                                                          attached.pictureBytes};
                // Stored under the new attachment's id before the attachment joins the list, so
                // that a message sent from then on finds the text with it.
                if (attached.text)
                    window->fileTexts[attachment.id] = *attached.text;
                window->attachments.mutate(
                    [&attachment](std::vector<TarvikComposerAttachment>& all) { all.push_back(attachment); });
            };
        });
    }

    // The camera choice ends in a notice without opening a panel. For other sources an empty
    // choice from the panel attaches nothing and shows no message.
    void attach(TarvikAttachSource source, const OpenPanelKey::Value& openPanel)
    {
        if (source == TarvikAttachSource::camera) {
            notice = std::optional<std::string>(TarvikL10n::s("composer.demo.noCamera"));
            return;
        }
        if (const auto chosen = TarvikPickedAttachment::choose(source, openPanel))
            attachFile(chosen->file, chosen->picture);
    }
};

View madeRow(ViewContext& context, const Made& entry)
{
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    // A tool's document has a card of its own, so the title and state lines below serve apps and
    // makes without a document.
    if (entry.artifact)
        return View(TarvikToolArtifactCard(*entry.artifact));
    std::string line = TarvikL10n::s("composer.demo.making");
    // The failure is tested first because failed records are also done. The other order would
    // describe them as playing.
    if (entry.failure)
        line = *entry.failure;
    else if (entry.done)
        line = TarvikL10n::s(entry.sample ? "composer.demo.sample" : "composer.demo.playing");
    std::vector<View> rows{
        Text(entry.title).font(Typography::rowTitle()).lineLimit(2),
        Text(line)
            .font(Typography::caption())
            .foregroundColor(tarvik::themed(context, entry.failure ? Colors::diffRemove() : Colors::textSecondary()))};
    // Where the made app is kept, so that it can be found again.
    if (entry.package && !entry.failure)
        rows.push_back(Text(TarvikL10n::s("composer.demo.kept", {*entry.package}))
                           .font(Typography::caption())
                           .foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(rows))
        .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
        .padding(14)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnCanvas())));
}

// The composer over the window's draft, its attachments, tool and mode.
TarvikComposerView composerOf(const std::shared_ptr<ComposerWindow>& owner, Binding<bool> showAttach)
{
    // Values given as bindings are written by the composer directly into the window, while the
    // platform and the tool lock are passed as plain values, with platform changes coming back
    // through a callback. The callbacks hold the window strongly, unlike the background jobs, so
    // it lives as long as the view that can call them.
    return TarvikComposerView{
        .text = Binding<std::string>(owner->text),
        .attachments = Binding<std::vector<TarvikComposerAttachment>>(owner->attachments),
        .projectName = std::nullopt,
        .platform = owner->platform.get(),
        .onPlatform = [owner](TarvikPlatform chosen) { owner->platform = chosen; },
        .lockedByTool = owner->tool.get(),
        .runtime = {},
        .status = owner->status.get(),
        .progress = std::nullopt,
        .debugMorph = std::nullopt,
        .focusNonce = std::nullopt,
        .collapseNonce = std::nullopt,
        .placeholderKey = "composer.input.placeholder",
        .usage = owner->usage(),
        .mentionItems = owner->mentionItems(),
        .mentionInsertNonce = Binding<int>(owner->mentionNonce),
        .pendingMentionInsert = Binding<std::optional<TarvikMentionItem>>(owner->pendingMention),
        .skills = owner->skills(),
        .tool = Binding<std::optional<TarvikTool>>(owner->tool),
        .mode = Binding<TarvikMode>(owner->mode),
        .hasProject = !TarvikGalleryProjects::shared().projects.get().empty(),
        .returnSends = true,
        .onSend = [owner](const std::string& message,
                          const std::vector<TarvikSkill>& applied) { owner->send(message, applied); },
        .onStop = [owner] { owner->stop(); },
        .onAddAttachment = [showAttach] { showAttach.set(true); },
    };
}

struct ComposerPage {
    // Held as a plain pointer and not owned, so the model has to outlive the page.
    TarvikMacModel* central;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        using Colors = TarvikTokens::Colors;
        TarvikMacModel* model = central;
        // The window is made once and found again under its key on later passes. Making it here
        // afresh would lose the draft, the list and the running make whenever the page is drawn.
        const auto window = context
                                .lazyState<std::shared_ptr<ComposerWindow>>(
                                    "window", [model] { return std::make_shared<ComposerWindow>(*model); })
                                .get();
        const auto showModel = context.state<bool>("showModel", false);
        const auto showAttach = context.state<bool>("showAttach", false);
        // Taken from the context now because the attach callback runs later, when there is no
        // context to read it from.
        const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();

        std::vector<View> rows;
        for (const Made& entry : window->made.get())
            rows.push_back(madeRow(context, entry).id(entry.id.string()));
        const std::shared_ptr<ComposerWindow> owner = window;
        const TarvikComposerView composer = composerOf(owner, showAttach);
        const auto gate = Binding<std::optional<TarvikModeGateRequest>>(window->gate);
        // The alert wants a yes or no, and the window keeps an optional text. Shown is derived
        // from the text being there, and setting false clears it; setting true does nothing, as
        // there would be no text to show.
        const Binding<bool> noticeShown([owner] { return owner->notice.get().has_value(); },
                                        [owner](bool shown) {
                                            if (!shown)
                                                owner->notice = std::optional<std::string>();
                                        });
        // The catalogue with the settings' model marked active, carrying this window's effort.
        std::vector<TarvikModel> models = TarvikModel::sample(window->modelName());
        // Effort belongs to the window and not to the catalogue, so it is put on the active model
        // alone and the others keep their own.
        for (TarvikModel& listed : models)
            if (listed.isActive)
                listed.effort = window->effort.get();
        const View page =
            VStack({.alignment = HorizontalAlignment::center, .spacing = 8},
                   {
                       View(TarvikTopBar{
                           .pill = TarvikBarPill::model(window->modelName(), window->effort.get()),
                           .leadingGlyph = TarvikIconGlyph::system("xmark"),
                           .onMenu = close,
                           .onPill = [showModel] { showModel.set(true); },
                       }),
                       View(TarvikToolStrip(Binding<std::optional<TarvikTool>>(window->tool),
                                            std::vector<TarvikTool>(tarvik::allTools.begin(), tarvik::allTools.end()))),
                       ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                                  VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(rows))
                                      .padding(EdgeInsets{.leading = 20, .trailing = 20}))
                           .frame({.maxHeight = infinity}),
                       View(composer),
                   })
                .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())))
                .sheet<TarvikModeGateRequest>(
                    gate, [](const TarvikModeGateRequest& request) { return request.id.string(); },
                    [owner](const TarvikModeGateRequest& request) {
                        return View(TarvikModeGateSheet{request, [owner] { owner->gateAnswered(true); },
                                                        [owner] { owner->gateAnswered(false); }});
                    })
                .alert(window->notice.get().value_or(std::string()), noticeShown,
                       {AlertButton{TarvikL10n::s("common.ok"), ButtonRole::none,
                                    [owner] { owner->notice = std::optional<std::string>(); }}});
        const View withModels = tarvik::withModelSheet(
            page, showModel, std::move(models),
            [owner](const TarvikModel& chosen) {
                // Every desktop reply's model, saved with the library; the effort stays when the
                // new model offers it.
                owner->model.library.mutate(
                    [&chosen](TarvikMacLibrary& library) { library.settings.modelName = chosen.name; });
                owner->effort = TarvikModel::resolvedEffort(owner->effort.peek(), chosen.name);
            },
            [owner](const TarvikModel&, const std::string& label) { owner->effort = label; });
        // The attach sheet wraps the page that already has the model sheet, so both can be raised
        // over the same content, each by its own flag.
        return tarvikAttachSheet(
            withModels, showAttach, Binding<TarvikMode>(window->mode), window->platform.get(), std::nullopt,
            !TarvikGalleryProjects::shared().projects.get().empty(), window->tool.get(),
            TarvikAttachSheetCallbacks{
                .onAttach = [owner, openPanel](TarvikAttachSource source) { owner->attach(source, openPanel); },
                .onReference = [owner] { owner->mentionNonce = owner->mentionNonce.peek() + 1; },
                .onFigmaImport =
                    [owner](const TarvikConnectorItem& frame) {
                        const TarvikMentionItem item = TarvikMentionItem::source(frame);
                        // The frame joins the list before it is offered for insertion, so that
                        // references() can recognise its token once it stands in the message.
                        owner->figmaFrames.mutate(
                            [&item](std::vector<TarvikMentionItem>& all) { all.push_back(item); });
                        owner->pendingMention = std::optional<TarvikMentionItem>(item);
                    },
                .onPlatform = [owner](TarvikPlatform chosen) { owner->platform = chosen; },
            });
    }
};

} // namespace composer_demo

View TarvikComposerDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    // No system tells this window its size class: its width does, so a wide window gets the wide margins.
    return tarvikSizeClassedByWidth(View(composer_demo::ComposerPage{&model, std::move(close)}));
}
