/*
 * Builds the main window: it picks a gate (restoring, sign-in or workspace), then fills the
 * workspace with a sidebar, a centre screen, a notice bar, a search overlay, sheets and alerts.
 * `body` ties a copy of the window to the host's state, and the callbacks capture copies of it, so
 * they read and write the same state after `body` has returned. What belongs to this window, such
 * as the screen and the open agent, lives in those bindings; what other windows may also change
 * lives in the shared model, which must outlive the callbacks. Incoming links and launch arguments
 * are turned into changes of the same state.
 */
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"

#include "TarvikMacApp/Account/OrbPairingPanel.hpp"
#include "TarvikMacApp/Account/OrbPetPanel.hpp"
#include "TarvikMacApp/Account/OrbProfile.hpp"
#include "TarvikMacApp/Account/OrbSignIn.hpp"
#include "TarvikMacApp/Account/OrbUsage.hpp"
#include "TarvikMacApp/AgentPage/OrbAgentPage.hpp"
#include "TarvikMacApp/AgentPage/OrbMarketplace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Agents/OrbShare.hpp"
#include "TarvikMacApp/AppWindows/AppWindows.hpp"
#include "TarvikMacApp/Connectors/OrbConnectorsSheet.hpp"
#include "TarvikMacApp/MacSettings/MacSettingsSheet.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbSidebar/OrbSidebar.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbSearch.hpp"
#include "TarvikMacApp/OrbWindow/OrbSystem.hpp"
#include "TarvikMacApp/OrbWindow/OrbTranscript.hpp"
#include "TarvikMacApp/OrbWindow/SampleWorld.hpp"
#include "TarvikMacApp/Teams/OrbPicker.hpp"
#include "TarvikMacApp/Teams/OrbTeamsSheet.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikUI/Creation/InviteClient.hpp"
#include "TarvikUI/Sharing/ShareClient.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/IncomingLinks.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <QCoreApplication>

#include <filesystem>

using namespace tarvik::views;

namespace {

// Storage of its own for a field of a window used outside a host.
template <class T>
Binding<T> orbWindowField(T initial)
{
    // Both closures share the box, so copies of the binding see one value, which lives until the
    // last copy is gone.
    auto box = std::make_shared<T>(std::move(initial));
    return Binding<T>([box] { return *box; }, [box](T value) { *box = std::move(value); });
}

// Clears a model flag only when it is set, so closing a closed sheet changes nothing.
std::function<void()> orbWindowClearing(tarvik::views::Tracked<bool>& flag)
{
    // Keeps a reference to the flag, so the flag must outlive the returned function. The callers
    // in `presentingSheets` pass members of the model.
    return [&flag] {
        if (flag.get())
            flag.set(false);
    };
}

} // namespace

// These fields let methods be called on a window that no host has drawn. `body` replaces each of
// them with hosted state under the same default, so a default changed here must be changed there
// too, such as "orb" for the selected agent.
TarvikOrbWindow::TarvikOrbWindow(TarvikMacModel& model)
    : model(&model),
      draft(orbWindowField<std::string>("")),
      composing(orbWindowField(false)),
      screen(orbWindowField(Screen::chat())),
      selectedAgent(orbWindowField<std::optional<std::string>>("orb")),
      mentioned(orbWindowField<std::vector<std::string>>({})),
      showsAgentPicker(orbWindowField(false)),
      showsComputer(orbWindowField(false)),
      searching(orbWindowField(false)),
      attached(orbWindowField<std::vector<std::string>>({})),
      showsModels(orbWindowField(false)),
      openAgent(orbWindowField<std::optional<AgentSheet>>(std::nullopt))
{}

namespace {

std::vector<std::string> orbWindowArguments()
{
    // The list stays empty when no Qt application object exists, and the launch functions then
    // find no argument.
    std::vector<std::string> arguments;
    if (QCoreApplication::instance())
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(argument.toStdString());
    return arguments;
}

// The value after `flag`, when it is given one.
std::optional<std::string> orbWindowArgument(const std::vector<std::string>& arguments, std::string_view flag)
{
    // The first occurrence counts, and the next argument is taken as it stands, even if it looks
    // like a flag itself. A flag that comes last has no value and gives nothing.
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return std::nullopt;
    return *std::next(found);
}

} // namespace

std::optional<TarvikOrbWindow::Screen> TarvikOrbWindow::launchScreen()
{
    return launchScreen(orbWindowArguments());
}

std::optional<TarvikOrbWindow::Screen> TarvikOrbWindow::launchScreen(const std::vector<std::string>& arguments)
{
    // A missing argument and an unknown value differ: without `-screen` the result is empty and
    // the caller leaves the screen alone, while a value not in the table asks for the chat.
    const auto value = orbWindowArgument(arguments, "-screen");
    if (!value)
        return std::nullopt;
    // Each value the argument takes, one line each.
    const std::vector<std::pair<std::string_view, Screen>> screens{
        {"marketplace", Screen::marketplace()}, {"picker", Screen::picker()},
        {"agent", Screen::agentPage("forge")},  {"search", Screen::search()},
        {"system", Screen::system()},           {"world", Screen::world(false)},
        {"time", Screen::world(true)},          {"universes", Screen::sampleUniverses()},
    };
    // Searches by the first member of each pair, so "time" finds the world screen with its history
    // on, and "world" the same screen with it off.
    const auto named = std::ranges::find(screens, *value, &std::pair<std::string_view, Screen>::first);
    return named == screens.end() ? Screen::chat() : named->second;
}

std::optional<std::string> TarvikOrbWindow::launchProject()
{
    return launchProject(orbWindowArguments());
}

std::optional<std::string> TarvikOrbWindow::launchProject(const std::vector<std::string>& arguments)
{
    return orbWindowArgument(arguments, "-project");
}

View TarvikOrbWindow::body(ViewContext& context) const
{
    // The method is const and the window may be copied, so a copy receives the hosted bindings.
    // The state names must stay distinct, since each one identifies its value in the context.
    TarvikOrbWindow window = *this;
    window.draft = context.state<std::string>("draft", "");
    window.composing = context.state<bool>("composing", false);
    window.screen = context.state<Screen>("screen", Screen::chat());
    window.selectedAgent = context.state<std::optional<std::string>>("selectedAgent", "orb");
    window.mentioned = context.state<std::vector<std::string>>("mentioned", {});
    window.showsAgentPicker = context.state<bool>("showsAgentPicker", false);
    window.showsComputer = context.state<bool>("showsComputer", false);
    window.searching = context.state<bool>("searching", false);
    window.attached = context.state<std::vector<std::string>>("attached", {});
    window.showsModels = context.state<bool>("showsModels", false);
    window.openAgent = context.state<std::optional<AgentSheet>>("openAgent", std::nullopt);
    return window.content();
}

View TarvikOrbWindow::content() const
{
    // A sign-in kept from an earlier run is still being looked for: neither gate is shown yet, so
    // a signed-in person does not pass through the sign-in screen at every launch.
    if (model->restoring.get())
        return View(TarvikOrbRestoring{});
    // From here on the person is either signed in or at the sign-in screen. The restoring check
    // has to come before this one, because a stage that is not yet signed in would otherwise show
    // the sign-in screen.
    if (model->auth.stage().kind == TarvikOrbAuth::Stage::Kind::signedIn)
        return signedIn();
    // Captured as a pointer into the model, so the link handler uses the live sign-in state and
    // not a copy of it.
    TarvikOrbAuth* auth = &model->auth;
    const TarvikOrbWindow window = *this;
    View signIn = onOpenURL(View(TarvikOrbSignIn{auth}), [auth, window](const std::string& address) {
        // A shared app opens for a signed-out person too.
        if (window.openSharedApp(address))
            return;
        // A sign-in that is waiting for this address gets the first chance at it; what it does not
        // take goes to the window's own sign-in.
        if (!TarvikSupabaseAuth::shared().deliver(address))
            auth->handle(address);
    });
    // A first start is signed out: what is said once (where secrets are kept without a keyring) is
    // said where the person signs in, not after.
    if (auto bar = noticeBar())
        signIn = VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {std::move(*bar), signIn});
    return signIn;
}

View TarvikOrbWindow::signedIn() const
{
    // The handlers below outlive this call, so they hold a copy of the window, whose bindings
    // still reach the hosted state.
    const TarvikOrbWindow window = *this;
    const std::string email = model->auth.stage().text;
    // `this->` is needed because the local copy named `window` hides the method of that name.
    View workspace = onOpenURL(this->window(), [window](const std::string& address) { window.openLink(address); });
    // While the account's library opens, the one of the account before is neither shown nor
    // changed: what the person did meanwhile would land in the wrong account's library.
    const bool switching = model->switchingLibrary.get();
    // The overlay is put on after `disabled`, so the opening message covers a workspace that takes
    // no input.
    workspace = workspace.disabled(switching).overlay(
        switching ? View(TarvikOrbRestoring{"Opening your library on this computer…"}) : View(EmptyView()));
    workspace = workspace
                    .onAppear([window] {
                        // The account is adopted before the launch arguments are acted on, so a
                        // folder named there is opened after the model was told whose library to
                        // use. The email handler below covers a different account arriving while
                        // the workspace stays up.
                        window.model->adoptAccount();
                        window.showWorkspace();
                    })
                    .onChange(email, [window](const std::string&, const std::string&) { window.model->adoptAccount(); })
                    // Another window (the phone-style sidebar) asks for a project screen here
                    // through the model's centre pane.
                    .onChange(model->pane.get(),
                              [window](const TarvikMacModel::Pane&, const TarvikMacModel::Pane& now) {
                                  // Other values are ignored. `closeProjectScreen` sets the pane
                                  // back to chat, which arrives here as a change and must not move
                                  // the screen again.
                                  switch (now) {
                                  case TarvikMacModel::Pane::system: window.screen.set(Screen::system()); break;
                                  case TarvikMacModel::Pane::world: window.screen.set(Screen::world(false)); break;
                                  case TarvikMacModel::Pane::time: window.screen.set(Screen::world(true)); break;
                                  default: break;
                                  }
                              });
    // Both alerts wrap the whole workspace, so a question from the model or a link can appear over
    // whichever screen is shown.
    return arrivalAlert(consentAlert(workspace));
}

void TarvikOrbWindow::showWorkspace() const
{
    // Opened as "Open a project" opens a folder; once, not at each return to the workspace.
    if (const auto folder = launchProject(); folder && model->projectPath.peek() != *folder)
        model->open(std::filesystem::path(*folder));
    // Without a `-screen` argument the screen stays where it was, which also holds when the
    // workspace appears again.
    const auto asked = launchScreen();
    if (!asked)
        return;
    // Search and agent are not centre screens of their own: search is the overlay on top of the
    // chat, and an agent is a sheet on top of the marketplace. Each therefore sets two pieces of
    // state.
    switch (asked->kind) {
    case Screen::Kind::chat: screen.set(Screen::chat()); break;
    case Screen::Kind::search:
        screen.set(Screen::chat());
        searching.set(true);
        break;
    case Screen::Kind::marketplace:
    case Screen::Kind::picker:
    case Screen::Kind::system:
    case Screen::Kind::world: screen.set(*asked); break;
    case Screen::Kind::agent:
        screen.set(Screen::marketplace());
        openAgent.set(AgentSheet{asked->agent});
        break;
    }
}

// Tries each kind of link in turn and stops at the first that claims the address: an agent, a
// shared app, an invite, a waiting sign-in, then a sign-in callback. A new kind of link belongs
// before the check for unknown addresses, which ends in a refusal.
void TarvikOrbWindow::openLink(const std::string& address) const
{
    if (TarvikOrbShare::isShareLink(address)) {
        auto reading = TarvikOrbShare::read(address);
        // A link with the right form can still fail to yield an agent. The reason is then handed
        // to the model, where `arrivalAlert` shows it.
        if (!reading.agent) {
            model->linkRefusal = std::move(reading.refusal);
            return;
        }
        // Refers into `reading`, so it is valid only within this block; the definition is moved
        // out of it at the end.
        auto& definition = *reading.agent;
        const auto sameID = [&](const TarvikAgentDefinition& held) { return held.id == definition.id; };
        // One already received opens; a link never stands in for one of the person's own agents.
        if (std::ranges::any_of(model->shared.peek(), sameID)) {
            openAgentPage(definition.id);
            return;
        }
        // The person's own agents are compared by id, not by name, so two agents with the same
        // name and different ids do not collide here.
        const auto& own = model->customAgentStore.definitions();
        if (const auto mine = std::ranges::find_if(own, sameID); mine != own.end()) {
            model->linkRefusal = "This link carries an agent with the same id as your own \u201C" + mine->name +
                                 "\u201D, so it was not added.";
            return;
        }
        // Nothing is added yet. This only raises the question in `arrivalAlert`, and the agent is
        // received when the person presses the add button.
        model->arriving = std::move(definition);
        return;
    }
    if (openSharedApp(address))
        return;
    if (TarvikInviteClient::isInviteLink(address, TarvikMacModel::inviteSite())) {
        model->redeemInvite(address);
        return;
    }
    if (TarvikSupabaseAuth::shared().deliver(address))
        return;
    // Refused here, so that only addresses with the form of a sign-in callback reach the account
    // code below.
    if (!TarvikSupabaseAuth::isCallbackAddress(address)) {
        model->linkRefusal = "ViruviRedaro was handed a link it does not know, so it did nothing with it.";
        return;
    }
    model->auth.handle(address);
}

// The result tells whether the address was a shared app's, not whether the app opened. A failure
// is reported through `linkRefusal` and still returns true, so that the callers do not try the
// address as another kind of link.
bool TarvikOrbWindow::openSharedApp(const std::string& address) const
{
    const auto code = TarvikShareClient::code(address);
    if (!code)
        return false;
    // The failure callback captures the model pointer alone, so it does not depend on this window
    // value still existing when it runs.
    TarvikMacModel* shown = model;
    if (auto* windows = TarvikAppWindows::current())
        windows->openShared(*code, [shown](const std::string& failure) { shown->linkRefusal = failure; });
    else
        model->linkRefusal = "ViruviRedaro cannot open app windows here, so the shared app was not opened.";
    return true;
}

void TarvikOrbWindow::openAgentPage(const std::string& agent) const
{
    openAgent.set(AgentSheet{agent});
}

// True means that a folder was chosen and handed to the model; it says nothing about the folder's
// contents. Cancelling the panel returns false and leaves the open project as it was.
bool TarvikOrbWindow::chooseProject() const
{
    const auto chosen = FilePanels::shared().runOpenPanel(
        {.canChooseFiles = false, .canChooseDirectories = true, .allowsMultipleSelection = false, .prompt = "Open"});
    if (!chosen || chosen->empty())
        return false;
    model->open(std::filesystem::path(chosen->front()));
    return true;
}

void TarvikOrbWindow::assign(const std::string& agent, const std::string& task) const
{
    // The sheet closes and the chat screen is set before the chat starts, so the person sees the
    // reply arrive. The chat has to be started before the task is asked, or the task would go to
    // the chat that was open before. An empty task just opens a chat with the agent.
    openAgent.set(std::nullopt);
    selectedAgent.set(agent);
    screen.set(Screen::chat());
    model->startChat(agent, TarvikOrbCopy::name(agent));
    if (!task.empty())
        model->ask(task, agent);
}

View TarvikOrbWindow::window() const
{
    const TarvikOrbWindow window = *this;
    // Both halves of the sidebar's binding below capture this one, so the sidebar and the agent
    // sheet share a single value and cannot disagree about which page is open.
    const auto sheet = openAgent;
    // The sidebar reads and writes the shown agent page as an agent id.
    View sidebar = TarvikOrbSidebar{
        .model = model,
        .showChat = [window] { window.screen.set(Screen::chat()); },
        .selectedAgent = selectedAgent,
        .openAgent = Binding<std::optional<std::string>>(
            [sheet]() -> std::optional<std::string> {
                const auto shown = sheet.get();
                return shown ? std::optional(shown->id) : std::nullopt;
            },
            [sheet](std::optional<std::string> agent) {
                // An empty id closes the sheet and any other opens it, so the sidebar needs to
                // know nothing of `AgentSheet`.
                sheet.set(agent ? std::optional(AgentSheet{*agent}) : std::nullopt);
            }),
        .onSearch = [window] { window.searching.set(true); },
        .showMarketplace = [window] { window.screen.set(Screen::marketplace()); },
    };
    View content = HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                          {sidebar, Rectangle().fill(Dad::hairline).frame({.width = 1, .maxHeight = infinity}),
                           centre().frame({.maxWidth = infinity, .maxHeight = infinity})})
                       .frame({.maxWidth = infinity, .maxHeight = infinity})
                       .background(Dad::canvas)
                       .ignoresSafeArea();
    // The bar takes its own row above the content and pushes it down. The search overlay is added
    // after it, so it covers the bar as well.
    if (auto bar = noticeBar())
        content = VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {std::move(*bar), content});
    if (searching.get())
        content = ZStack({content, searchOverlay().transition(Transition::opacityTransition())});
    // The sheets are attached last, around the finished content, so they do not depend on which
    // screen or overlay is showing.
    return presentingSheets(content);
}

// Shows one sentence at a time, in a fixed order: the general notice, then a problem with saving,
// then one with keeping the sign-in. `close` is replaced together with the sentence, so OK clears
// exactly the one being read. With both a notice and a save problem waiting, OK removes the notice
// and the next drawing shows the save problem.
std::optional<View> TarvikOrbWindow::noticeBar() const
{
    TarvikMacModel* shown = model;
    std::optional<std::string> sentence = model->notice.get();
    std::function<void()> close = [shown] { shown->notice = std::nullopt; };
    if (!sentence && model->saveProblem.get()) {
        sentence = model->saveProblem.get();
        close = [shown] { shown->saveProblem = std::nullopt; };
    }
    if (!sentence && model->auth.keepProblem()) {
        sentence = model->auth.keepProblem();
        // This problem belongs to the sign-in state and cannot be dismissed here. The empty
        // function is what leaves out the OK button below.
        close = nullptr;
    }
    if (!sentence)
        return std::nullopt;
    std::vector<View> line{SystemImage("info.circle").font(Font::system(13)).foregroundColor(Dad::inkSecondary),
                           Text(*sentence)
                               .font(Dad::Font::rowSub)
                               .foregroundColor(Dad::ink)
                               .fixedSize(false, true)
                               .frame({.maxWidth = infinity, .alignment = Alignment::leading})};
    if (close)
        line.push_back(Button(close, Text("OK").font(Dad::Font::row).foregroundColor(Dad::ink)).id("notice.close"));
    return HStack({.alignment = VerticalAlignment::center, .spacing = 10}, std::move(line))
        .padding(EdgeInsets{.top = 9, .leading = 16, .bottom = 9, .trailing = 16})
        .frame({.maxWidth = infinity})
        .background(Dad::panelWarm)
        .overlay(Rectangle().fill(Dad::hairline).frame({.height = 1}), Alignment::bottom)
        .id("notice");
}

View TarvikOrbWindow::centre() const
{
    const TarvikOrbWindow window = *this;
    // Two kinds share a screen with another: search draws the chat, since its panel is an overlay,
    // and agent draws the marketplace, since its page is a sheet.
    switch (screen.get().kind) {
    case Screen::Kind::chat:
    case Screen::Kind::search: return chatScreen();
    case Screen::Kind::marketplace:
    case Screen::Kind::agent:
        return View(TarvikOrbMarketplace{
            .model = model,
            .onClose = [window] { window.screen.set(Screen::chat()); },
            .onOpen = [window](const std::string& agent) { window.openAgentPage(agent); },
        });
    case Screen::Kind::picker:
        return View(TarvikOrbPicker{.onClose = [window] { window.screen.set(Screen::chat()); },
                                    .onAssemble =
                                        [window](const std::vector<std::string>& members) {
                                            // What `assemble` returns becomes the selected agent,
                                            // so the next message is addressed to the new team.
                                            window.selectedAgent.set(
                                                window.model->assemble(TarvikOrbPicker::names(members), members));
                                        }});
    case Screen::Kind::system: return systemScreen();
    case Screen::Kind::world: return worldScreen();
    }
    // Every kind listed above returns, so this is reached only by a value outside them; it also
    // gives the function a result on every path.
    return chatScreen();
}

View TarvikOrbWindow::worldScreen() const
{
    // The samples come first because they do not need a project: the check for a brain below would
    // otherwise send a person without one back to the chat.
    if (screen.get().samples) {
        const TarvikOrbWindow window = *this;
        return View(TarvikSampleWorld{model, [window] { window.screen.set(Screen::chat()); }}).id("world.universes");
    }
    const auto brain = model->sharedBrain();
    // Falls back to drawing the chat but leaves the screen value at world, so the map can take its
    // place once a brain with components exists.
    if (!brain || brain->components.empty())
        return chatScreen();
    // Used for both the choice of pane and the screen itself, so the two work from the same list.
    const auto snapshots = model->sharedSnapshots();
    // The history needs two snapshots to compare; with fewer the screen opens on the map.
    const bool history = screen.get().history && snapshots->size() >= 2;
    const TarvikOrbWindow window = *this;
    // Each opening from the menu is a fresh screen; a new brain or snapshot keeps the person's place.
    return View(TarvikWorldScreen(
                    brain, history ? TarvikWorldScreen::Pane::time : TarvikWorldScreen::Pane::map, snapshots, {},
                    std::nullopt, [](const TarvikSnapshot&) {}, [](const std::string&, const std::string&) {},
                    [window] { window.closeProjectScreen(); }))
        .id(history ? "world.history" : "world.map");
}

View TarvikOrbWindow::chatScreen() const
{
    // Three cases follow: no open chat shows the empty view, a chat without turns shows its start,
    // and a chat with turns shows the transcript above the composer.
    const auto chat = model->openChat();
    if (!chat)
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, {empty()})
            .padding(Edge::horizontal, 30);
    if (chat->turns.empty())
        return startOfChat(*chat);
    return VStack(
        {.alignment = HorizontalAlignment::center, .spacing = 0},
        {View(TarvikOrbTranscript{.model = model, .chat = *chat, .selectedAgent = selectedAgent.get()}),
         composer().frame({.maxWidth = 720}).padding(EdgeInsets{.leading = 30, .bottom = 22, .trailing = 30})});
}

View TarvikOrbWindow::systemScreen() const
{
    // Captured by the close handler below, which outlives this call.
    const TarvikOrbWindow window = *this;
    // The screen waits for the folder's reading: it shows the brain read from it.
    if (const auto reading = folderReading())
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 10},
                      {Spacer(), ProgressView(),
                       Text(*reading).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary), Spacer()})
            .frame({.maxWidth = infinity, .maxHeight = infinity})
            .id("system.reading");
    return View(TarvikOrbSystem{model, [window] { window.closeProjectScreen(); }});
}

void TarvikOrbWindow::closeProjectScreen() const
{
    // Every way out of a project screen has to come through here and not set the screen alone,
    // because the pane in the model must be reset along with it.
    screen.set(Screen::chat());
    // So that the next ask for the same project screen from another window is a change again.
    model->pane = TarvikMacModel::Pane::chat;
}

View TarvikOrbWindow::searchOverlay() const
{
    const auto shown = searching;
    const TarvikOrbWindow window = *this;
    // The layers are drawn from first to last: the dimmed backdrop lies below and closes the
    // search on a tap, and the panel lies above it, so a tap on the panel does not reach the
    // backdrop.
    return ZStack({View(Color::black.opacity(0.18)).ignoresSafeArea().onTapGesture([shown] { shown.set(false); }),
                   View(TarvikOrbSearch{
                            .model = model,
                            .onClose = [shown] { shown.set(false); },
                            .onOpenAgent = [window](const std::string& agent) { window.openAgentPage(agent); },
                            .onMarketplace = [window] { window.screen.set(Screen::marketplace()); },
                        })
                       .frame({.width = 660, .height = 480})
                       .id("search")
                       .clipShape(RoundedRectangle(16))
                       .shadow(Color::black.opacity(0.22), 40, 0, 14)
                       .padding(Edge::bottom, 90)});
}

// The agent sheet follows this window's own binding, while the others follow flags in the model,
// so code outside this window can open them by setting a flag. Each of those sheets gets a close
// function that clears the same flag it is shown by; a new sheet needs both.
View TarvikOrbWindow::presentingSheets(View content) const
{
    const TarvikOrbWindow window = *this;
    TarvikMacModel* central = model;
    return content
        .sheet<AgentSheet>(
            openAgent, [](const AgentSheet& sheet) { return sheet.id; },
            [window](const AgentSheet& sheet) {
                return View(TarvikOrbAgentPage{
                    .model = window.model,
                    .id = sheet.id,
                    .onClose = [window] { window.openAgent.set(std::nullopt); },
                    .onAssign = [window, id = sheet.id](const std::string& task) { window.assign(id, task); },
                });
            })
        .sheet(Binding<bool>(central->showsPet),
               [central] {
                   return View(TarvikOrbPetPanel{central, orbWindowClearing(central->showsPet)});
               })
        .sheet(Binding<bool>(central->showsSettings),
               [central] {
                   return View(TarvikMacSettingsSheet{
                       Binding<TarvikMacSettings>([central] { return central->library.get().settings; },
                                                  [central](TarvikMacSettings settings) {
                                                      // Replaces only the settings inside the library as
                                                      // it is at that moment. Writing back a whole library
                                                      // read earlier would undo chats or other changes
                                                      // made while the sheet was open.
                                                      central->library.mutate([&](TarvikMacLibrary& library) {
                                                          library.settings = std::move(settings);
                                                      });
                                                  }),
                       orbWindowClearing(central->showsSettings)});
               })
        .sheet(Binding<bool>(central->showsTeams),
               [window, central] {
                   return View(
                       TarvikOrbTeamsSheet{central, orbWindowClearing(central->showsTeams),
                                           [window](const std::string& agent) { window.openAgentPage(agent); }});
               })
        .sheet(Binding<bool>(central->showsProfile),
               [central] {
                   return View(TarvikOrbProfileSheet{central, orbWindowClearing(central->showsProfile)});
               })
        .sheet(Binding<bool>(central->showsUsage),
               [central] {
                   TarvikOrbAuth* auth = &central->auth;
                   TarvikOrbWallet* wallet = &central->wallet;
                   return View(TarvikOrbUsageSheet{central, orbWindowClearing(central->showsUsage)})
                       .onAppear([auth, wallet] {
                           // The balance is asked for each time the sheet appears, not when the
                           // window is built. The token is fetched inside the callback, so it is
                           // the current one when the request needs it, and the stop token is
                           // passed on so that fetching can be cancelled.
                           wallet->refresh([auth](std::stop_token stop) { return auth->accessToken(stop); });
                       });
               })
        .sheet(Binding<bool>(central->showsConnectors),
               [central] { return View(TarvikOrbConnectorsSheet{orbWindowClearing(central->showsConnectors)}); })
        .sheet(Binding<bool>(central->showsPairing), [central] {
            return View(TarvikOrbPairingPanel{central, orbWindowClearing(central->showsPairing)});
        });
}

View TarvikOrbWindow::consentAlert(View content) const
{
    TarvikMacModel* central = model;
    // Read while drawing, to word the alert. The buttons read the question again when pressed, so
    // they do not hold on to this reference.
    const auto& permission = model->permission.get();
    // The alert is shown exactly while a question waits; any way out of it answers, and answering
    // clears the question, so each one gets exactly one answer.
    const auto answer = [central](bool run) {
        // `auto` takes a copy, so the question stays alive while it is being answered, even though
        // answering clears the one in the model. If the question is already gone, a press does
        // nothing.
        if (const auto question = central->permission.get())
            question->answer(run);
    };
    // Buttons answer, and any other way out runs the cancel button; the binding only reports.
    Binding<bool> shown([central] { return central->permission.get().has_value(); }, [](bool) {});
    // The message says what the command can do and shows it character for character.
    const std::string message = permission ? TarvikMacHere::consentText(*permission) : std::string();
    // An action outside this computer is worded as done in the person's name, and any other kind
    // as a command run here. With no question waiting this is false, and the alert is not shown.
    const bool outside = permission && permission->kind == TarvikMacPermission::Kind::outsideAction;
    return content.alert(outside ? "Do this in your name?" : "Run this on this computer?", shown,
                         {AlertButton{outside ? "Do it" : "Run it", ButtonRole::none, [answer] { answer(true); }},
                          AlertButton{"Don't", ButtonRole::cancel, [answer] { answer(false); }}},
                         message);
}

// Attaches three separate alerts, each shown while its own optional in the model holds a value: an
// agent waiting to be added, a link that was refused, and the outcome of an invite. Their bindings
// ignore writes, so the buttons are what clears the value and closes the alert.
View TarvikOrbWindow::arrivalAlert(View content) const
{
    const TarvikOrbWindow window = *this;
    TarvikMacModel* central = model;
    const auto& arriving = model->arriving.get();
    Binding<bool> shown([central] { return central->arriving.get().has_value(); }, [](bool) {});
    std::string message;
    if (arriving) {
        // The blank line belongs to the summary, so an agent without one starts directly with "It
        // may:" and leaves no gap.
        const std::string summary = arriving->summary.empty() ? std::string() : arriving->summary + "\n\n";
        message = summary + "It may:";
        // Lists what is denied as well as what is allowed, one line each, so the person sees the
        // full extent of the grant before adding the agent.
        for (const auto& permission : TarvikOrbAgentPage::permissions(arriving->grant))
            message += std::string("\n") + (permission.allowed ? "✓ " : "– ") + permission.label;
        message += "\n\nIt only suggests, and it cannot start other agents.\n\n" +
                   std::string(TarvikOrbShare::forThisRun);
    }
    const std::string title = arriving ? "Add " + arriving->name + " from a link?" : std::string();
    Binding<bool> refused([central] { return central->linkRefusal.get().has_value(); }, [](bool) {});
    return content
        .alert(title, shown,
               {AlertButton{"Add agent", ButtonRole::none,
                            [window, central] {
                                // Copied before the next line clears it. Clearing closes the
                                // alert, and reading afterwards would find nothing to add.
                                const auto agent = central->arriving.get();
                                central->arriving = std::nullopt;
                                if (!agent)
                                    return;
                                // The model receives the agent before its page opens, because the
                                // page is given only the id and has to find the definition there.
                                central->receive(*agent);
                                window.openAgentPage(agent->id);
                            }},
                AlertButton{"Cancel", ButtonRole::cancel, [central] { central->arriving = std::nullopt; }}},
               message)
        .alert("This link was not used", refused,
               {AlertButton{"OK", ButtonRole::cancel, [central] { central->linkRefusal = std::nullopt; }}},
               model->linkRefusal.get().value_or(""))
        .alert(model->inviteOutcome.get().value_or(""),
               Binding<bool>([central] { return central->inviteOutcome.get().has_value(); }, [](bool) {}),
               {AlertButton{"OK", ButtonRole::cancel, [central] { central->inviteOutcome = std::nullopt; }}});
}
