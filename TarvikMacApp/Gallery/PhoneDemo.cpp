#include "TarvikMacApp/Gallery/PhoneDemo.hpp"

#include "TarvikMacApp/Gallery/GalleryHistory.hpp"
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"
#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/Creation/NewProjectSheet.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikUI/Dialog/CodeBlock.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikUI/Sidebar/Sidebar.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <iostream>
#include <set>

using namespace tarvik::views;
using TarvikUI::HistoryAction;
using TarvikUI::ProjectAction;
using TarvikUI::SidebarDestination;
using TarvikUI::TarvikProject;
using Colors = TarvikTokens::Colors;

namespace {

using PhoneIcon = TarvikGalleryProjects::Icon;

void phoneSay(const std::string& line)
{
    std::cout << "phone: " << line << std::endl;
}

std::string phoneAccountName(TarvikMacModel& model)
{
    const std::string& displayName = model.library.get().settings.displayName;
    if (!displayName.empty())
        return displayName;
    const auto& stage = model.auth.stage();
    return stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? TarvikOrbAuth::suggestedName(stage.text)
                                                              : std::string();
}

std::string phoneSignedInAddress(TarvikMacModel& model)
{
    const auto& stage = model.auth.stage();
    return stage.kind == TarvikOrbAuth::Stage::Kind::signedIn ? stage.text : std::string();
}

// The screen under the drawer until a conversation stands there: the phone's top bar over the
// canvas with one line, and the library's save problem under the bar while there is one.
struct PhoneDemoScreen {
    TarvikMacModel* model;
    Binding<bool> drawerOpen;

    View body(ViewContext& context) const
    {
        const auto openDrawer = drawerOpen;
        std::vector<View> column{View(TarvikTopBar{
            .pill = TarvikBarPill::model(model->library.get().settings.modelName, ""),
            .rightGlyph = std::nullopt,
            .overContent = false,
            .leadingGlyph = TarvikIconGlyph::menu(),
            .onMenu = [openDrawer] { openDrawer.set(true); },
        })};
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

struct PhoneDemoPage {
    TarvikMacModel* model;
    TarvikPhoneDemo::Host host;

    View body(ViewContext& context) const
    {
        const auto drawerOpen = context.state<bool>("drawerOpen", false);
        // The library keeps no pins, so they last as long as this window.
        const auto pins = context.state<std::set<tarvik::Uuid>>("pins", {});
        const auto newProject = context.state<bool>("newProject", false);
        const auto icon = context.state<PhoneIcon>("icon", std::nullopt);
        const auto iconNote = context.state<std::optional<std::string>>("iconNote", std::nullopt);
        TarvikMacModel* model = this->model;
        const TarvikPhoneDemo::Host host = this->host;
        const auto closeDrawer = [drawerOpen] { drawerOpen.set(false); };

        TarvikSidebar sidebar{
            .accountName = phoneAccountName(*model),
            .accountSubtitle = phoneSignedInAddress(*model),
            .accountPictureURL = std::nullopt,
            .projects = TarvikGalleryProjects::shared().projects.get(),
            .teams = model->team.get() ? model->team.get()->teams.get() : std::vector<TarvikTeamSummary>{},
            .history = TarvikGalleryHistory::entries(model->library.get(), pins.get()),
        };
        sidebar.onDestination = [model, host, closeDrawer](SidebarDestination destination) {
            closeDrawer();
            switch (destination) {
            case SidebarDestination::settings:
                model->showsSettings.set(true);
                host.raiseMain();
                return;
            case SidebarDestination::chats: host.openGallery("-demoMessenger"); return;
            case SidebarDestination::system:
            case SidebarDestination::world: {
                const bool system = destination == SidebarDestination::system;
                if (!model->projectPath.get()) {
                    phoneSay(std::string("onDestination(") + (system ? "system" : "world") +
                             "): no project folder is open in the main window");
                    return;
                }
                model->pane.set(system ? TarvikMacModel::Pane::system : TarvikMacModel::Pane::world);
                host.raiseMain();
                return;
            }
            case SidebarDestination::design: host.openMaking(); return;
            case SidebarDestination::skills:
                phoneSay("onDestination(skills): the skills window is not in this build");
                return;
            case SidebarDestination::core:
                phoneSay("onDestination(core): the control centre is not in this build");
                return;
            }
        };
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
            icon.set(std::nullopt);
            iconNote.set(std::nullopt);
            newProject.set(true);
        };
        sidebar.onNewChat = [model, host, closeDrawer] {
            closeDrawer();
            model->startChat("orb", "");
            host.raiseMain();
        };
        sidebar.onProject = [closeDrawer](const TarvikProject& project) {
            closeDrawer();
            phoneSay("onProject(" + project.name + "): the project conversation is not in this build");
        };
        sidebar.onProjectAction = [](const TarvikProject& project, const ProjectAction& action) {
            TarvikGalleryProjects::shared().projects.mutate([&](std::vector<TarvikProject>& kept) {
                const auto it = std::find_if(kept.begin(), kept.end(),
                                             [&](const TarvikProject& each) { return each.id() == project.id(); });
                if (it == kept.end())
                    return;
                if (std::holds_alternative<ProjectAction::Pin>(action.action))
                    it->isPinned = !it->isPinned;
                else if (const auto* rename = std::get_if<ProjectAction::Rename>(&action.action))
                    it->name = rename->name;
                else
                    kept.erase(it);
            });
        };
        sidebar.onHistory = [model, host, closeDrawer](const TarvikHistoryEntry& entry) {
            closeDrawer();
            model->open(entry.id);
            host.raiseMain();
        };
        sidebar.onHistoryAction = [model, pins](const TarvikHistoryEntry& entry, const HistoryAction& action) {
            if (std::holds_alternative<HistoryAction::Pin>(action.action)) {
                auto kept = pins.get();
                if (!kept.erase(entry.id))
                    kept.insert(entry.id);
                pins.set(std::move(kept));
            } else if (const auto* rename = std::get_if<HistoryAction::Rename>(&action.action)) {
                model->renameChat(entry.id, rename->title);
            } else {
                model->deleteChat(entry.id);
            }
        };

        const View drawer = TarvikDrawer(
            drawerOpen,
            [&] {
                return View(PhoneDemoScreen{model, drawerOpen});
            },
            [&] { return View(sidebar); });

        return TarvikGalleryProjects::newProjectSheet(context, drawer, newProject, icon, iconNote);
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

View TarvikPhoneDemo::make(TarvikMacModel& model, Host host)
{
    return View(PhoneDemoPage{&model, std::move(host)});
}

View TarvikCodeDemo::make()
{
    return View(CodeDemoPage{});
}
