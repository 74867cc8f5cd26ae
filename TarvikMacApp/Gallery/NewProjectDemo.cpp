/*
 * Shows the projects made in this run and the sheet that makes new ones. The page and the sheet
 * share three pieces of view state through bindings: whether the sheet is open, the picked icon
 * and the note on a failed pick. Picking reads the file on a worker and brings the outcome back as
 * a job that sets the bindings. Creating appends to the one shared list, from which the page takes
 * its rows.
 */
#include "TarvikMacApp/Gallery/NewProjectDemo.hpp"

#include "TarvikMacApp/Gallery/PickedImage.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Creation/NewProjectSheet.hpp"
#include "TarvikUI/Creation/ProjectMark.hpp"
#include "TarvikUI/DesignSystem/IconButton.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/ViewWork.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

TarvikGalleryProjects& TarvikGalleryProjects::shared()
{
    // Made at the first call and the same object afterwards, so a project added in one window is
    // in the list another window reads.
    static TarvikGalleryProjects projects;
    return projects;
}

View TarvikGalleryProjects::newProjectSheet(ViewContext& context, View content, Binding<bool> presented,
                                            Binding<Icon> icon, Binding<std::optional<std::string>> iconNote,
                                            std::function<void(const TarvikProject&)> created)
{
    // Taken from the environment while the context is at hand; the pick handler runs later and
    // keeps its own copy.
    const OpenPanelKey::Value openPanel = context.env<OpenPanelKey>();
    // The chosen file is read and decoded on a worker; the sheet keeps its icon until then.
    const auto work = context.state<std::shared_ptr<TarvikViewWork>>("work", TarvikViewWork::make(context.poster()));
    const auto start = TarvikViewWork::starter(work.get());
    const auto pick = [openPanel, icon, iconNote, start] {
        const auto chosen = TarvikPickedImage::choose(openPanel);
        // Nothing chosen leaves the earlier icon and note as they are.
        if (!chosen)
            return;
        start([icon, iconNote, file = *chosen](std::stop_token) -> std::function<void()> {
            // A std::function has to be copyable; through the shared pointer its copies hold one
            // outcome and do not copy the picture's bytes.
            auto read = std::make_shared<std::variant<TarvikPickedImage::Picked, TarvikPickedImage::Problem>>(
                TarvikPickedImage::read(file));
            // The bindings are set in this returned job and not in the worker's code around it,
            // which must leave view state alone.
            return [icon, iconNote, read] {
                // A good pick also clears the note of an earlier failed one. A failed pick sets
                // the note and leaves the earlier icon in place. The bytes are moved out, so the
                // job can deliver them once.
                if (auto* picked = std::get_if<TarvikPickedImage::Picked>(read.get())) {
                    icon.set(std::move(picked->bytes));
                    iconNote.set(std::nullopt);
                    return;
                }
                iconNote.set(
                    TarvikL10n::s(std::get<TarvikPickedImage::Problem>(*read) == TarvikPickedImage::Problem::tooLarge
                                      ? "newproject.icon.toolarge"
                                      : "newproject.icon.notimage"));
            };
        });
    };
    const auto clear = [icon, iconNote] {
        icon.set(std::nullopt);
        iconNote.set(std::nullopt);
    };
    // The project is in the list before the sheet closes and before `created` hears of it, so the
    // receiver can already find it there.
    const auto create = [presented, created = std::move(created)](const TarvikProject& project) {
        TarvikGalleryProjects::shared().projects.mutate(
            [&](std::vector<TarvikProject>& kept) { kept.push_back(project); });
        presented.set(false);
        created(project);
    };
    return tarvikNewProjectSheet(std::move(content), presented, icon.get(), pick, clear, create, iconNote.get());
}

namespace {

using Icon = TarvikGalleryProjects::Icon;

// The row is identified by the project's id, so two projects with the same name and kind stay
// separate rows.
View projectRow(const ViewContext& context, const TarvikProject& project)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                  {View(TarvikProjectMark(project, 40)),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                          {Text(project.name)
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                           Text(tarvik::projectKind::localizedName(project.kind))
                               .font(Typography::rowSubtitle())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}),
                   Spacer()})
        .id(project.id().string());
}

// Holds nothing itself: what must last from one body to the next is kept by the context under the
// three names below.
struct ProjectsPage {
    View body(ViewContext& context) const
    {
        auto& projects = TarvikGalleryProjects::shared().projects;
        const auto presented = context.state<bool>("presented", false);
        const auto icon = context.state<Icon>("icon", std::nullopt);
        const auto iconNote = context.state<std::optional<std::string>>("iconNote", std::nullopt);
        std::vector<View> rows{HStack({.alignment = VerticalAlignment::center},
                                      {Text(TarvikL10n::s("newproject.title"))
                                           .font(Typography::title())
                                           .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                       Spacer(),
                                       Button(
                                           [presented, icon, iconNote] {
                                               // The icon and the note outlive a closed sheet, so
                                               // what an abandoned project left behind is cleared
                                               // before the sheet shows again.
                                               icon.set(std::nullopt);
                                               iconNote.set(std::nullopt);
                                               presented.set(true);
                                           },
                                           SystemImage("plus")
                                               .font(Font::system(19, Font::Weight::semibold))
                                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                               .frame({.width = 44, .height = 44})
                                               .contentShape(Rectangle()))
                                           .buttonStyle(PlainButtonStyle{})
                                           .accessibilityLabel(TarvikL10n::s("newproject.create"))
                                           .id("projects.add")})};
        for (const auto& project : projects.get())
            rows.push_back(projectRow(context, project));
        if (projects.get().empty())
            rows.push_back(Text(TarvikL10n::s("newproject.list.empty"))
                               .font(Typography::rowSubtitle())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                               .multilineTextAlignment(TextAlignment::center)
                               .frame({.maxWidth = infinity})
                               .padding(EdgeInsets{.top = 48}));
        const View page = ScrollView(
                              VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, rows).padding(20))
                              .background(Rectangle().fill(tarvik::themed(context, Colors::canvas())));

        // `created` stays at its default, which does nothing, because the new row comes from the
        // shared list.
        return TarvikGalleryProjects::newProjectSheet(context, page, presented, icon, iconNote);
    }
};

} // namespace

View TarvikNewProjectDemo::make()
{
    return View(ProjectsPage{});
}
