/*
 * Draws the panel that controls the cloud computer and the switch for working on this one. The
 * upper half is derived from the model's session: its state picks the badge and the buttons, and
 * the buttons call back into the model. The lower half joins the model's workHere flag with a
 * folder that TarvikMacHere keeps outside the model. Both the switch and the folder button go
 * through chooseFolder(), and a counter in the view context is raised after a successful choice to
 * have the panel drawn again.
 */
#include "TarvikMacApp/OrbWindow/OrbComputerPanel.hpp"

#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Weight = tarvik::views::Font::Weight;

namespace {

using SessionKind = TarvikComputerSession::State::Kind;

constexpr const char* computerPanelOffText =
    "A real Linux machine in the cloud, on its own. Starting one costs credits for every minute it stays up.";
constexpr const char* computerPanelSessionText = "Running. Agents can run commands on it and see its screen.";
constexpr const char* computerPanelFolderGoneText =
    "Switched on, but there is no folder to work in — the one you chose has been moved or deleted. Choose "
    "another and agents can work again.";
constexpr const char* computerPanelHereText =
    "Agents run commands here instead of on the Cloud Computer, so your own tools and the accounts you are "
    "already signed in to work — vercel, gh, git.";
constexpr const char* computerPanelOffHereText =
    "Your files and your logins, inside one folder you choose. Deleting, administrator rights and anything "
    "outside that folder ask you first. Keys and passwords are never read.";

constexpr const char* computerPanelNoBoundaryText =
    "No boundary is in place on this computer (bubblewrap cannot run here), so every command asks you first and "
    "runs with your full rights.";

// Fixed in height but not in width, so a long caption wraps inside the 280 point panel and grows
// downwards instead of being cut off.
View computerPanelCaption(const std::string& text)
{
    return Text(text).font(Dad::Font::caption).foregroundColor(Dad::inkTertiary).fixedSize(false, true);
}

} // namespace

View TarvikOrbComputerPanel::body(ViewContext& context) const
{
    const auto& session = m_model->computer.get();
    const auto& error = m_model->computerError.get();
    std::vector<View> items{
        HStack({.alignment = VerticalAlignment::center, .spacing = 8},
               {SystemImage("desktopcomputer").foregroundColor(Dad::inkSecondary),
                Text("Cloud Computer").font(Font::system(13, Weight::semibold)).foregroundColor(Dad::ink), Spacer(),
                statusBadge()}),
    };
    // A session can exist without a sandbox id, in which case the row is left out. A long id is
    // shortened in the middle, which keeps its start and end readable.
    if (session && session->sandboxID)
        items.push_back(Text(*session->sandboxID)
                            .font(Dad::Font::mono)
                            .foregroundColor(Dad::inkTertiary)
                            .lineLimit(1)
                            .truncationMode(TruncationMode::middle));
    if (error)
        items.push_back(computerPanelCaption(*error));
    items.push_back(computerPanelCaption(session ? computerPanelSessionText : computerPanelOffText));
    items.push_back(actions());
    items.push_back(Divider().padding(Edge::vertical, 2));
    items.push_back(thisMac(context));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items))
        .padding(16)
        .frame({.width = 280})
        .background(View(Dad::canvas));
}

// "Off" stands for no session at all, while a session that is over reads "Ended" in the same
// colour, as that case changes just the word.
View TarvikOrbComputerPanel::statusBadge() const
{
    const auto& session = m_model->computer.get();
    std::string word = "Off";
    Color colour = Dad::inkTertiary;
    if (session) {
        switch (session->state.kind()) {
        case SessionKind::creating:
            word = "Starting…";
            colour = Dad::inkSecondary;
            break;
        case SessionKind::running:
            word = "Running";
            colour = Dad::action;
            break;
        case SessionKind::paused:
            word = "Paused";
            colour = Dad::inkSecondary;
            break;
        case SessionKind::ended: word = "Ended"; break;
        }
    }
    return Text(word).font(Font::system(10.5, Weight::medium)).foregroundColor(colour);
}

View TarvikOrbComputerPanel::actions() const
{
    TarvikMacModel* model = m_model;
    const auto& session = model->computer.get();
    std::vector<View> buttons;
    // Having no session is treated like an ended one, so both offer "Start". This also protects
    // the running case below, which dereferences the session and cannot be reached without one.
    const SessionKind kind = session ? session->state.kind() : SessionKind::ended;
    switch (kind) {
    case SessionKind::ended:
        buttons.push_back(button("Start", ButtonRole::none, [model] { model->startComputer(); }));
        break;
    case SessionKind::creating:
        // While the machine is being created there is a spinner and no button, so neither a second
        // start nor a stop can be asked for from here.
        buttons.push_back(ProgressView().scaleEffect(0.5).frame({.width = 16, .height = 16}));
        break;
    case SessionKind::running:
        // A session that already has a screen changes the wording; both titles make the same call.
        buttons.push_back(button(session->screen ? "Open again" : "Open screen", ButtonRole::none,
                                 [model] { model->openComputerScreen(); }));
        buttons.push_back(button("Pause", ButtonRole::none, [model] { model->pauseComputer(); }));
        buttons.push_back(button("Stop", ButtonRole::destructive, [model] { model->killComputer(); }));
        break;
    case SessionKind::paused:
        buttons.push_back(button("Resume", ButtonRole::none, [model] { model->resumeComputer(); }));
        buttons.push_back(button("Stop", ButtonRole::destructive, [model] { model->killComputer(); }));
        break;
    }
    return HStack({.spacing = 8}, std::move(buttons));
}

View TarvikOrbComputerPanel::button(const std::string& title, ButtonRole role, std::function<void()> action) const
{
    const bool destructive = role == ButtonRole::destructive;
    // One flag covers every button made here, so while the model is busy none of them can send a
    // further command.
    const bool busy = m_model->computerBusy.get();
    return Button(std::move(action), Text(title)
                                         .font(Font::system(11.5, Weight::medium))
                                         .foregroundColor(destructive ? Dad::inkTertiary : Dad::onAction)
                                         .padding(Edge::horizontal, 12)
                                         .frame({.height = 26})
                                         .background(Capsule().fill(destructive ? Dad::fill : Dad::action)))
        .buttonStyle(PlainButtonStyle{})
        // Dimmed like any control that cannot be pressed.
        .opacity(busy ? 0.5 : 1)
        .disabled(busy);
}

View TarvikOrbComputerPanel::thisMac(ViewContext& context) const
{
    TarvikMacModel* model = m_model;
    const bool workHere = model->workHere.get();
    const auto folder = TarvikMacHere::folder();
    // The folder is looked up on each drawing, and the caption has three cases: on with a folder,
    // on with the folder gone, and off. When off, the folder makes no difference to the text.
    const std::string description = workHere ? (folder ? computerPanelHereText : computerPanelFolderGoneText)
                                             : computerPanelOffHereText;
    // The folder lives outside the model, so a new choice asks for a fresh drawing itself.
    const Binding<int> choices = context.state<int>("folderChoices", 0);
    // The counter's value means nothing by itself; the change is what counts. A cancelled or
    // refused choice leaves it alone and returns false, which the switch below relies on.
    const auto choose = [openPanel = context.env<OpenPanelKey>(), choices] {
        const bool chosen = chooseFolder(openPanel);
        if (chosen)
            choices.set(choices.get() + 1);
        return chosen;
    };
    // The switch shows the model's flag, not a copy of its own, so when the setter returns early
    // the flag is still false and the switch reads off.
    const Binding<bool> workHereSwitch([model] { return model->workHere.get(); },
                                       [model, choose](bool on) {
                                           // Working here needs a folder: without one, the switch stays off unless one is chosen now.
                                           if (on && !TarvikMacHere::folder() && !choose())
                                               return;
                                           // Reached when switching off, when a folder is already
                                           // set, or when one has just been chosen. The checks run
                                           // left to right, so switching off does not open a
                                           // panel, and neither does switching on with a folder in
                                           // place.
                                           model->workHere = on;
                                       });
    const View switchRow = HStack(
        {.spacing = 8},
        {SystemImage("laptopcomputer").foregroundColor(workHere ? Dad::action : Dad::inkSecondary),
         Text("Work on this computer").font(Font::system(13, Weight::semibold)).foregroundColor(Dad::ink), Spacer(),
         Toggle("", workHereSwitch)
             .scaleEffect(0.75, UnitPoint::trailing())
             .accessibilityLabel("Work on this computer")});
    // Shown whether the switch is on or off, so a folder can be chosen beforehand. Just the last
    // part of the path is displayed.
    const View folderRow = HStack(
        {.alignment = VerticalAlignment::center, .spacing = 6},
        {SystemImage("folder").font(Font::system(10)).foregroundColor(Dad::inkTertiary),
         Text(folder ? folder->filename().string() : "No folder chosen")
             .font(Dad::Font::rowSub)
             .foregroundColor(folder ? Dad::ink : Dad::inkTertiary)
             .lineLimit(1)
             .truncationMode(TruncationMode::middle),
         Spacer(4),
         Button([choose] { static_cast<void>(choose()); },
                Text(folder ? "Change" : "Choose…").font(Dad::Font::rowSub).foregroundColor(Dad::action))
             .buttonStyle(PlainButtonStyle{})});
    std::vector<View> items{switchRow, computerPanelCaption(description)};
    // Depends on the boundary alone and not on the switch, so the warning can be read before work
    // here is turned on.
    if (!TarvikMacHere::boundaryAvailable())
        items.push_back(computerPanelCaption(computerPanelNoBoundaryText));
    items.push_back(folderRow);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 10}, std::move(items));
}

// Returns true just when a new folder has been stored. Both callers go through the lambda in
// thisMac(), which raises the counter on true.
bool TarvikOrbComputerPanel::chooseFolder(const OpenPanelKey::Value& openPanel)
{
    OpenPanelOptions options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = false;
    options.prompt = "Use this folder";
    options.message = "Agents may work in this folder and nowhere else.";
    // Starts the panel at the current folder when there is one; otherwise no starting directory is
    // set.
    if (const auto current = TarvikMacHere::folder())
        options.directory = current->string();
    // A panel supplied through the environment takes precedence, and the shared one is the
    // fallback when that value is empty.
    const auto chosen = openPanel ? openPanel(options) : FilePanels::shared().runOpenPanel(options);
    // The home folder itself, or one holding it, is refused (commands there could change what runs
    // at the person's next login), and so are the shared and the application's own folders.
    if (!chosen || chosen->empty() || TarvikMacHere::folderRefusal(chosen->front()))
        return false;
    // The first path is the one used, matching the single selection asked for above. The refusal
    // check has to come before this, since the stored folder is what thisMac() reads from then on.
    TarvikMacHere::setFolder(std::filesystem::path(chosen->front()));
    return true;
}
