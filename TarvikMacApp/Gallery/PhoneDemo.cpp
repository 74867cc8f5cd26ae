/*
 * Builds the phone-style page: a drawer with the account sidebar on one side and a conversation,
 * or a placeholder screen, on the other. Sidebar callbacks either switch the shared conversations
 * object, change the project list or the library, or call the host to bring up another window;
 * requests this build has no place for are printed. Screens are rebuilt from the model, the
 * conversations object and a few state values, so callbacks write to those and never touch a view
 * directly. A second page lays out code blocks and error chips over fixed samples.
 */
#include "TarvikMacApp/Gallery/PhoneDemo.hpp"

#include "TarvikMacApp/AppWindows/AppWindowSheets.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/Gallery/GalleryHistory.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/PhoneConversation.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikUI/Composer/ModelSheet.hpp"
#include "TarvikUI/Creation/NewProjectSheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Dialog/TarvikDialog.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <iostream>
#include <set>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

namespace {

using PhoneIcon = TarvikGalleryProjects::Icon;

// Ends with std::endl, which flushes, so a line shows up at once even when standard output goes to
// a pipe or a file.
void phoneSay(const std::string& line)
{
    std::cout << "phone: " << line << std::endl;
}

// Prefers the name from the settings. When that is empty, a name is derived from the text of the
// signed-in stage; in the other stages the result is an empty string.
std::string phoneAccountName(TarvikMacModel& model)
{
    const std::string& displayName = model.library.get().settings.displayName;
    if (!displayName.empty())
        return displayName;
    const auto& stage = model.auth.stage();
    return stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? TarvikOrbAuth::suggestedName(stage.text)
                                                              : std::string();
}

// The stage's text is taken only in the signedIn kind. Any other kind gives an empty string, so
// text that belongs to another stage is not shown as the account's address.
std::string phoneSignedInAddress(TarvikMacModel& model)
{
    const auto& stage = model.auth.stage();
    return stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? stage.text : std::string();
}

// The screen under the drawer until a conversation stands there: the phone's top bar over the
// canvas with one line, and the library's save problem under the bar while there is one.
struct PhoneDemoScreen {
    // A plain pointer, not owned: the model has to outlive the views built from it and the
    // callbacks they hold.
    TarvikMacModel* model;
    Binding<bool> drawerOpen;

    View body(ViewContext& context) const
    {
        // The menu callback runs after this body has returned, so it captures a copy of the
        // binding and not the screen itself.
        const auto openDrawer = drawerOpen;
        std::vector<View> column{View(TarvikTopBar{
            .pill = TarvikBarPill::model(model->library.get().settings.modelName, ""),
            .rightGlyph = std::nullopt,
            .overContent = false,
            .leadingGlyph = TarvikIconGlyph::menu(),
            .onMenu = [openDrawer] { openDrawer.set(true); },
        })};
        // The chip is pushed between the bar and the first spacer, which keeps it right under the
        // bar while the line below stays centred in the space that is left.
        if (const auto problem = model->saveProblem.get())
            column.push_back(View(TarvikErrorChip{*problem}).padding(Edge::horizontal, 16));
        column.push_back(Spacer());
        column.push_back(Text(TarvikL10n::s("phone.choose"))
                             .font(TarvikTokens::Typography::body())
                             .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                             .multilineTextAlignment(TextAlignment::center)
                             .padding(Edge::horizontal, 32));
        column.push_back(Spacer());
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 8}, std::move(column))
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())));
    }
};

// Below this many credits the composer shows what is left, as in the composer window.
constexpr std::int64_t phoneLowCredits = 20;

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an action is added. The empty string after it covers values outside the enumeration.
const char* phoneActionName(TarvikAgentMessageAction action)
{
    switch (action) {
    case TarvikAgentMessageAction::copy: return "copy";
    case TarvikAgentMessageAction::share: return "share";
    case TarvikAgentMessageAction::like: return "like";
    case TarvikAgentMessageAction::dislike: return "dislike";
    case TarvikAgentMessageAction::regenerate: return "regenerate";
    }
    return "";
}

// The text of a reply block, as copy takes it.
std::optional<std::string> phoneBlockText(const TarvikDialogBlocks& blocks, const tarvik::Uuid& id)
{
    // Only agent text and code blocks have something to copy. When the block with this id is of
    // another kind, or no block has the id, the result is empty, and the caller then leaves the
    // pasteboard as it was.
    for (const TarvikDialogBlock& block : *blocks)
        if (block.id() == id) {
            if (const auto* text = block.as<TarvikDialogBlock::AgentText>())
                return text->text;
            if (const auto* code = block.as<TarvikDialogBlock::Code>())
                return code->text;
        }
    return std::nullopt;
}

// The project of the run under `id`, read and written in the run's list.
Binding<std::optional<TarvikProject>> phoneProjectBinding(const std::optional<tarvik::Uuid>& id)
{
    // Neither side holds a project, only the id. Reading looks the project up again, so a rename
    // or a pin made from the sidebar is seen here too; without an id the binding reads as empty
    // and ignores writes.
    return Binding<std::optional<TarvikProject>>(
        [id]() -> std::optional<TarvikProject> {
            if (!id)
                return std::nullopt;
            for (const TarvikProject& each : TarvikGalleryProjects::shared().projects.get())
                if (each.id() == *id)
                    return each;
            return std::nullopt;
        },
        [id](const std::optional<TarvikProject>& changed) {
            if (!id)
                return;
            // A write replaces the project in place, which keeps its position in the list, and
            // writing an empty value deletes it. If the project has been removed in the meantime
            // the write is dropped, so a late edit can't bring it back.
            TarvikGalleryProjects::shared().projects.mutate([&](std::vector<TarvikProject>& kept) {
                const auto it = std::find_if(kept.begin(), kept.end(),
                                             [&](const TarvikProject& each) { return each.id() == *id; });
                if (it == kept.end())
                    return;
                if (changed)
                    *it = *changed;
                else
                    kept.erase(it);
            });
        });
}

// Attaches what the person chooses for the source; the demo has no camera.
std::function<void(TarvikAttachSource)> phoneAttach(std::shared_ptr<TarvikPhoneConversations> owner,
                                                    OpenPanelKey::Value openPanel)
{
    // Holds the owner by shared pointer, since the sheet calls this after the function that made
    // it has returned.
    return [owner, openPanel](TarvikAttachSource source) {
        if (source == TarvikAttachSource::camera) {
            // Leaves the message on the owner; withPhoneNotice turns it into an alert when the
            // screen is drawn.
            owner->notice = std::optional<std::string>(TarvikL10n::s("composer.demo.noCamera"));
            return;
        }
        // An empty result, such as when nothing was picked, attaches nothing and shows no notice.
        if (const auto chosen = TarvikPickedAttachment::choose(source, openPanel))
            owner->attachFile(chosen->file, chosen->picture);
    };
}

// Copies a reply's text; the other actions on a reply are said, as nothing here keeps them.
std::function<void(const tarvik::Uuid&, TarvikAgentMessageAction)> phoneAgentAction(TarvikDialogBlocks blocks)
{
    // Captures the blocks the screen was built with, so a copied id is looked up in the same list
    // the person sees.
    return [blocks](const tarvik::Uuid& id, TarvikAgentMessageAction action) {
        if (action == TarvikAgentMessageAction::copy) {
            if (const auto text = phoneBlockText(blocks, id))
                Pasteboard::setString(*text);
            return;
        }
        phoneSay(std::string("onAgentAction(") + phoneActionName(action) + ") " + id.string() +
                 (action == TarvikAgentMessageAction::regenerate ? ": the library has no regenerate"
                                                                 : ": nothing keeps feedback"));
    };
}

// Opens the project a mention names; anything else is said, as this build has nowhere to open it.
std::function<void(const TarvikTokenTarget&)> phoneOpenToken(std::shared_ptr<TarvikPhoneConversations> owner)
{
    // The project list is read when the mention is opened, not when the callback is made, so
    // projects created since then are found. Matching is by name: if two projects share a name,
    // the first one in the list opens.
    return [owner](const TarvikTokenTarget& target) {
        if (target.kind == TarvikTokenTarget::Kind::mention)
            for (const TarvikProject& each : TarvikGalleryProjects::shared().projects.peek())
                if (each.name == target.name) {
                    owner->openProject(each.id());
                    return;
                }
        // Reached by skills and by mentions that matched no project. A skill named x is printed as
        // "/x" and a mention of x as "@x", each with its own reason.
        phoneSay(std::string("onOpenToken(") + (target.kind == TarvikTokenTarget::Kind::skill ? "/" : "@") +
                 target.name + "): " +
                 (target.kind == TarvikTokenTarget::Kind::skill ? "the skills window is not in this build"
                                                                : "no project of this run has that name"));
    };
}

// Pins, renames or deletes a project of the run's list.
void phoneProjectAction(const TarvikProject& project, const TarvikProjectAction& action)
{
    // The argument is the sidebar's copy, so the change has to be made on the list's own element,
    // found by id. A project that has already gone is left alone.
    TarvikGalleryProjects::shared().projects.mutate([&](std::vector<TarvikProject>& kept) {
        const auto it = std::find_if(kept.begin(), kept.end(),
                                     [&](const TarvikProject& each) { return each.id() == project.id(); });
        if (it == kept.end())
            return;
        // Pin is a toggle: the same action pins and unpins. The last branch has no test of its
        // own, so any action other than Pin and Rename deletes the project; a new kind of action
        // needs a branch before it.
        if (std::holds_alternative<TarvikProjectAction::Pin>(action.action))
            it->isPinned = !it->isPinned;
        else if (const auto* rename = std::get_if<TarvikProjectAction::Rename>(&action.action))
            it->name = rename->name;
        else
            kept.erase(it);
    });
}

// Goes where the drawer points, in the main window or another gallery window; what this build
// does not have is said.
std::function<void(TarvikSidebarDestination)> phoneDestination(TarvikMacModel* model, TarvikPhoneDemo::Host host,
                                                               std::function<void()> closeDrawer)
{
    return [model, host, closeDrawer](TarvikSidebarDestination destination) {
        // Closes the drawer before the switch, so it also closes for the destinations that only
        // print a line.
        closeDrawer();
        switch (destination) {
        case TarvikSidebarDestination::settings:
            // The main window's state is set before the window is raised, so it comes forward with
            // the settings already asked for. The panes below keep the same order.
            model->showsSettings.set(true);
            host.raiseMain();
            return;
        case TarvikSidebarDestination::chats: host.openGallery("-demoMessenger"); return;
        case TarvikSidebarDestination::system:
        case TarvikSidebarDestination::world: {
            const bool system = destination == TarvikSidebarDestination::system;
            // Both panes belong to an open project folder. Without one the main window is neither
            // changed nor raised, and the reason is printed.
            if (!model->projectPath.get()) {
                phoneSay(std::string("onDestination(") + (system ? "system" : "world") +
                         "): no project folder is open in the main window");
                return;
            }
            model->pane.set(system ? TarvikMacModel::Pane::system : TarvikMacModel::Pane::world);
            host.raiseMain();
            return;
        }
        case TarvikSidebarDestination::design: host.openMaking(); return;
        case TarvikSidebarDestination::skills:
            phoneSay("onDestination(skills): the skills window is not in this build");
            return;
        case TarvikSidebarDestination::core:
            phoneSay("onDestination(core): the control centre is not in this build");
            return;
        }
    };
}

// The model sheet over the view: choosing a model keeps it in the settings and fits the effort to it.
View withPhoneModelSheet(View view, Binding<bool> showModel, TarvikMacModel* model,
                         std::shared_ptr<TarvikPhoneConversations> owner, const std::string& modelName)
{
    // The sample list comes with its own efforts. The active entry is given the owner's, so the
    // sheet opens on the effort that the composer shows.
    std::vector<TarvikModel> models = TarvikModel::sample(modelName);
    for (TarvikModel& listed : models)
        if (listed.isActive)
            listed.effort = owner->effort.get();
    return tarvik::withModelSheet(
        std::move(view), showModel, std::move(models),
        [model, owner](const TarvikModel& chosen) {
            // The name goes to the library's settings, from which phoneDialog reads it back on the
            // next draw. The effort lives on the owner, so the two are written separately.
            model->library.mutate([&chosen](TarvikMacLibrary& library) { library.settings.modelName = chosen.name; });
            // The current effort may not suit the newly chosen model, so it is resolved against
            // that model's name and the result stored, after the name has been changed.
            owner->effort = TarvikModel::resolvedEffort(owner->effort.peek(), chosen.name);
        },
        [owner](const TarvikModel&, const std::string& label) { owner->effort = label; });
}

// The owner's passing notice, as an alert that clears it when dismissed.
View withPhoneNotice(const View& screen, const std::shared_ptr<TarvikPhoneConversations>& owner)
{
    // Whether the alert is up follows from the notice being there, so there is no separate flag to
    // keep in step. Writing true does nothing: an alert can only be raised by giving the owner a
    // notice.
    const Binding<bool> noticeShown([owner] { return owner->notice.get().has_value(); },
                                    [owner](bool isShown) {
                                        if (!isShown)
                                            owner->notice = std::optional<std::string>();
                                    });
    // The alert's title is worked out even while no notice stands, hence the fallback to an empty
    // string. The button clears the notice as well, and clearing it twice has no further effect.
    return screen.alert(owner->notice.get().value_or(std::string()), noticeShown,
                        {AlertButton{TarvikL10n::s("common.ok"), ButtonRole::none,
                                     [owner] { owner->notice = std::optional<std::string>(); }}});
}

// The conversation the owner shows, on the conversation screen, with the model and attach sheets.
View phoneDialog(ViewContext& context, TarvikMacModel* model, const std::shared_ptr<TarvikPhoneConversations>& owner,
                 Binding<bool> drawerOpen)
{
    using Shown = TarvikPhoneConversations::Shown;
    // These flags are kept by the context under their names, so they survive redraws. The screen's
    // callbacks set them and the sheets wrapped around the screen read them.
    const auto showModel = context.state<bool>("showModel", false);
    const auto showAttach = context.state<bool>("showAttach", false);
    const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();
    // Read once, so the composer, the project binding and the attach sheet agree on which kind of
    // conversation this is. A tool can be chosen only in a fresh conversation; elsewhere the
    // composer gets a constant empty binding.
    const Shown shown = owner->shown.get();
    const bool inProject = shown == Shown::project;
    const std::string modelName = TarvikModel::resolvedName(model->library.get().settings.modelName);
    const auto& balance = model->wallet.balance();
    std::vector<TarvikMentionItem> mentionItems;
    for (const TarvikProject& each : TarvikGalleryProjects::shared().projects.get())
        mentionItems.push_back(TarvikMentionItem::project(each));
    // The library's skills come first and the person's own are added after them, so the own ones
    // stand at the end of the list the composer gets.
    std::vector<TarvikSkill> skills = TarvikSkillLibrary::all();
    for (const TarvikSkill& own : model->skillStore.skills())
        skills.push_back(own);
    const TarvikDialogBlocks blocks = owner->blocks();
    const auto store = owner->store();
    // The preview device follows the owner's platform; changing the platform on the composer or in
    // the attach sheet writes that same value, so the next draw picks a matching device.
    const auto device = TarvikPreviewTarget::device(owner->platform.get());
    // The builder screens play over the app's own window, which carries their sheets.
    const auto inAppWindow = [store, device](const std::string& name,
                                             std::function<void(const std::shared_ptr<TarvikAppStore>&)> then) {
        // The store and device are fixed when the screen is drawn, but the windows object is
        // looked up when the button is used. With either of them absent, the action's name is
        // printed and nothing opens.
        return [store, device, name, then] {
            auto* windows = TarvikAppWindows::current();
            if (!store || !windows) {
                phoneSay(name + ": no app has been built in this conversation");
                return;
            }
            // The app's window has to be open before the follow-up step runs, because that step
            // presents its sheet there. Expanding the preview passes no step and only opens the
            // window.
            windows->open(store, device);
            if (then)
                then(store);
        };
    };
    // The usage warning starts strictly below the limit: a balance of 19 shows as low with 19
    // left, while 20 counts as fine. An unknown balance also counts as fine, so no warning appears
    // before the wallet has a figure.
    const View screen(TarvikDialogScreen{
        .composerBindings =
            {
                .tool = shown == Shown::fresh ? Binding<std::optional<TarvikTool>>(owner->freshTool)
                                              : Binding<std::optional<TarvikTool>>::constant(std::nullopt),
                .chatTool = owner->chatTool(),
                .platform = owner->platform.get(),
                .mentionItems = mentionItems,
                .skills = skills,
                .attachments = Binding<std::vector<TarvikComposerAttachment>>(owner->attachments),
                .mode = Binding<TarvikMode>(owner->mode),
                .hasProject = inProject,
                .onAttach = [showAttach] { showAttach.set(true); },
                .onPlatform = [owner](TarvikPlatform chosen) { owner->platform = chosen; },
            },
        .project = phoneProjectBinding(inProject ? owner->project.get() : std::optional<tarvik::Uuid>()),
        .blocks = blocks,
        .buildStatus = owner->buildStatus(),
        .buildProgress = std::nullopt,
        .versions = owner->versions(),
        .usage = balance && *balance < phoneLowCredits ? TarvikComposerUsage::low(static_cast<int>(*balance))
                                                       : TarvikComposerUsage::fine(),
        .modelName = modelName,
        .modelEffort = owner->effort.get(),
        .onMenu = [drawerOpen] { drawerOpen.set(true); },
        .onOpenModels = [showModel] { showModel.set(true); },
        .onAddProjectFile =
            [owner, openPanel] {
                // A panel given through the environment takes precedence over the shared system
                // one, so a caller can supply the choice of files without a real panel appearing.
                const auto chosen = openPanel ? openPanel({}) : FilePanels::shared().runOpenPanel({});
                // A cancelled panel and an empty selection are treated alike. Of several chosen
                // files only the first is added.
                if (chosen && !chosen->empty())
                    owner->addProjectFile(chosen->front());
            },
        .onExpandPreview = inAppWindow("onExpandPreview", nullptr),
        .onInstall = inAppWindow("onInstall", presentRunOnDevice),
        .onShare = [] { phoneSay("onShare: the share link is not in this build"); },
        .onOpenCode =
            [](const std::optional<TarvikDocumentRef>& ref) {
                // The reference is optional: without one the label between the brackets is empty.
                phoneSay("onOpenCode(" + (ref ? ref->fileLabel() : std::string()) +
                         "): the code and structure sheet is not in this build");
            },
        .onRunOnPhone = inAppWindow("onRunOnPhone", presentRunOnDevice),
        .onPublish = inAppWindow("onPublish", presentWebPublish),
        .previewStore = store,
        .onRunVersion = [owner](const TarvikVersion& version) { owner->runVersion(version); },
        .onAgentAction = phoneAgentAction(blocks),
        .onOpenToken = phoneOpenToken(owner),
        .onSend = [owner](const std::string& text,
                          const std::vector<TarvikComposerAttachment>& sent) { owner->send(text, sent); },
        .onStop = [owner] { owner->stop(); },
        .onAnswerQuestion = [owner](const tarvik::Uuid& block, const TarvikAgentQuestion& question,
                                    std::int64_t option) { owner->answer(block, question, option); },
        .onConfirmWorkPlan = [owner](const tarvik::Uuid& block) { owner->confirm(block); },
    });
    // The wrapping runs from the inside out: the notice alert sits on the screen, the model sheet
    // goes around that, and the attach sheet goes around both. The mode and platform given to the
    // attach sheet are the owner's, the same ones the composer uses, so a change in one shows in
    // the other.
    const View withModels = withPhoneModelSheet(withPhoneNotice(screen, owner), showModel, model, owner, modelName);
    return tarvikAttachSheet(withModels, showAttach, Binding<TarvikMode>(owner->mode), owner->platform.get(),
                             std::nullopt, inProject, shown == Shown::fresh ? owner->freshTool.get() : std::nullopt,
                             TarvikAttachSheetCallbacks{
                                 .onAttach = phoneAttach(owner, openPanel),
                                 .onPlatform = [owner](TarvikPlatform chosen) { owner->platform = chosen; },
                             });
}

// Joins the drawer, the sidebar and the conversation area. Views are rebuilt on each draw while
// the conversations object is shared, so what is typed, attached or running there does not depend
// on this struct living on.
struct PhoneDemoPage {
    TarvikMacModel* model;
    TarvikPhoneDemo::Host host;
    std::shared_ptr<TarvikPhoneConversations> conversations;

    View body(ViewContext& context) const
    {
        // State values are kept under their names, so the names must stay distinct from one
        // another, including the two that phoneDialog adds, as it is called with this same
        // context.
        const auto drawerOpen = context.state<bool>("drawerOpen", false);
        // The library keeps no pins, so they last as long as this window.
        const auto pins = context.state<std::set<tarvik::Uuid>>("pins", {});
        const auto newProject = context.state<bool>("newProject", false);
        const auto icon = context.state<PhoneIcon>("icon", std::nullopt);
        const auto iconNote = context.state<std::optional<std::string>>("iconNote", std::nullopt);
        // Local copies for the callbacks below: they capture these instead of the page, which may
        // be gone by the time the person taps something.
        TarvikMacModel* model = this->model;
        const TarvikPhoneDemo::Host host = this->host;
        const auto closeDrawer = [drawerOpen] { drawerOpen.set(false); };

        // The lists are read anew on each draw. Without a team object the sidebar gets an empty
        // list of teams, and the history is put together from the library's chats and this
        // window's pins.
        TarvikSidebar sidebar{
            .accountName = phoneAccountName(*model),
            .accountSubtitle = phoneSignedInAddress(*model),
            .accountPictureURL = std::nullopt,
            .projects = TarvikGalleryProjects::shared().projects.get(),
            .teams = model->team.get() ? model->team.get()->teams.get() : std::vector<TarvikTeamSummary>{},
            .history = TarvikGalleryHistory::entries(model->library.get(), pins.get()),
        };
        sidebar.onDestination = phoneDestination(model, host, closeDrawer);
        sidebar.onNewAgent = [host, closeDrawer] {
            closeDrawer();
            host.openGallery("-demoNewAgent");
        };
        sidebar.onNewTeam = [host, closeDrawer] {
            closeDrawer();
            host.openGallery("-demoNewTeam");
        };
        sidebar.onNewProject = [newProject, icon, iconNote, closeDrawer] {
            closeDrawer();
            // Clears the icon and its note before the sheet is shown, so what was picked for an
            // earlier project does not turn up in the new one.
            icon.set(std::nullopt);
            iconNote.set(std::nullopt);
            newProject.set(true);
        };
        const std::shared_ptr<TarvikPhoneConversations> conversations = this->conversations;
        sidebar.onNewChat = [conversations, closeDrawer] {
            closeDrawer();
            // Passes no tool, so the new conversation starts without one, unlike the page made
            // with a tool in TarvikPhoneDemo::make.
            conversations->openFresh(std::nullopt);
        };
        sidebar.onProject = [conversations, closeDrawer](const TarvikProject& project) {
            closeDrawer();
            conversations->openProject(project.id());
        };
        sidebar.onProjectAction = phoneProjectAction;
        sidebar.onHistory = [conversations, closeDrawer](const TarvikHistoryEntry& entry) {
            closeDrawer();
            conversations->openChat(entry.id);
        };
        sidebar.onHistoryAction = [model, pins](const TarvikHistoryEntry& entry, const TarvikHistoryAction& action) {
            if (std::holds_alternative<TarvikHistoryAction::Pin>(action.action)) {
                // Works on a copy of the set and writes it back whole, as the state changes only
                // through set. erase returns 0 when the chat was not pinned, and then it is
                // inserted: pinned ids {a, b} with an action on b become {a}, and a second action
                // gives {a, b} again.
                auto kept = pins.get();
                if (!kept.erase(entry.id))
                    kept.insert(entry.id);
                pins.set(std::move(kept));
            } else if (const auto* rename = std::get_if<TarvikHistoryAction::Rename>(&action.action)) {
                model->renameChat(entry.id, rename->title);
            } else {
                // Deletion is the fallback here too: whatever is neither a pin nor a rename
                // removes the chat from the library.
                model->deleteChat(entry.id);
            }
        };

        const View drawer = TarvikDrawer(
            drawerOpen,
            [&] {
                // Chosen on each draw from the owner's state, so opening a chat, a project or a
                // fresh conversation from the sidebar replaces the placeholder. Both closures
                // capture by reference and are valid only during this call of body.
                if (conversations->shown.get() == TarvikPhoneConversations::Shown::none)
                    return View(PhoneDemoScreen{model, drawerOpen});
                return phoneDialog(context, model, conversations, drawerOpen);
            },
            [&] { return View(sidebar); });

        // The sheet wraps the whole drawer, so it lies over the sidebar and the conversation
        // alike. A finished project is opened straight away by its id.
        return TarvikGalleryProjects::newProjectSheet(
            context, drawer, newProject, icon, iconNote,
            [conversations](const TarvikProject& made) { conversations->openProject(made.id()); });
    }
};

View phoneCodeSample(const std::string& source)
{
    return View(TarvikCodeBlock(source));
}

std::string phoneLongSwiftSource()
{
    std::string source;
    for (int line = 1; line <= 2000; ++line)
        source += line % 5 == 1   ? "func step" + std::to_string(line) + "() -> Int {\n"
                  : line % 5 == 0 ? "}\n"
                                  : "    let value = \"line " + std::to_string(line) + "\" + String(" +
                                        std::to_string(line * 3) + ")\n";
    return source;
}

// The samples try the code block on number forms and quotes, on words that only resemble keywords
// or numbers, on an unclosed bracket, on names with bytes outside ASCII, on an empty source and on
// a very long one. A hex escape takes in all the hex digits after it, so the character following
// one in these strings must not be such a digit.
struct CodeDemoPage {
    View body(ViewContext& context) const
    {
        std::vector<View> items{
            phoneCodeSample("func main() {\n    let x = 42;\n    if (x > 1e5) { return \"big\" }\n}"),
            phoneCodeSample("(if if, If iff \"return\" \"a b\" nan inf 0x1p3 1e _if_"),
            phoneCodeSample("struct Caf\xC3\xA9  {\n    var \xC3\xA9t\xC3\xA9 = 3.14\n}"),
            phoneCodeSample(""),
            View(TarvikErrorChip{"The build stopped: a file could not be read."}),
            View(TarvikErrorChip{"The preview lost its connection.", "Retry", [] { phoneSay("error action"); }}),
            phoneCodeSample(phoneLongSwiftSource()),
        };
        return ScrollView(
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(items)).padding(16))
            .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())));
    }
};

} // namespace

// The conversations object is pointed at something before the page is made, so the first draw
// already has it. Giving a tool skips the library's open chat altogether.
View TarvikPhoneDemo::make(TarvikMacModel& model, Host host, std::optional<TarvikTool> tool)
{
    auto conversations = std::make_shared<TarvikPhoneConversations>(model,
                                                                    TarvikPhoneConversations::Services::standard());
    if (tool)
        conversations->openFresh(tool);
    else
        conversations->openOpenChat();
    return make(model, std::move(host), std::move(conversations));
}

// Keeps the model's address and a share of the conversations: the model must outlive the view,
// while the conversations live as long as the page or one of its callbacks holds them.
View TarvikPhoneDemo::make(TarvikMacModel& model, Host host, std::shared_ptr<TarvikPhoneConversations> conversations)
{
    return View(PhoneDemoPage{&model, std::move(host), std::move(conversations)});
}

View TarvikCodeDemo::make()
{
    return View(CodeDemoPage{});
}
