/*
 * Shows a small fake dialog whose two chips raise the attach sheet and the model sheet, with a
 * scrim behind whichever is up. Two boolean states drive everything: the chips, the delayed
 * opening, the scrim and the sheets' own callbacks all read or set them. The model list is state
 * too, and the sheet's choices replace it with a changed copy made by the two pure helpers. The
 * launch arguments decide once per evaluation what opens by itself and where the attach sheet
 * starts.
 */
#include "TarvikUI/Gallery/SheetsDemo.hpp"

#include "TarvikUI/Composer/AttachSheet.hpp"
#include "TarvikUI/Composer/ModelSheet.hpp"
#include "TarvikUI/DesignSystem/Chip.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <memory>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// What a delayed opening may change: it lives in the demo's state, so a block that fires after the
// demo is gone finds it expired and changes nothing.
struct SheetFlags {
    Binding<bool> showAdd;
    Binding<bool> showModel;
};

} // namespace

SheetsDemoView::AutoOpen SheetsDemoView::autoOpening(const std::vector<std::string>& arguments)
{
    // Tested first so that it overrides the opening switches: "-noAutoSheets" together with
    // "-autoAdd" gives `none`.
    if (tarvikGalleryHas(arguments, "-noAutoSheets"))
        return AutoOpen::none;
    // "-autoMCP" counts as a request for the attach sheet because the level it starts on lies
    // inside that sheet.
    if (tarvikGalleryHas(arguments, "-autoAdd") || tarvikGalleryHas(arguments, "-autoMCP"))
        return AutoOpen::attach;
    if (tarvikGalleryHas(arguments, "-autoModel") || tarvikGalleryHas(arguments, "-autoModelMenu"))
        return AutoOpen::model;
    return AutoOpen::none;
}

std::vector<TarvikModel> SheetsDemoView::selecting(std::vector<TarvikModel> models, const TarvikModel& chosen)
{
    // Each mark is rewritten, so the earlier choice is cleared in the same pass. With a active and
    // b chosen, a becomes false and b true. If no id matches, the list ends with nothing active.
    for (TarvikModel& model : models)
        model.isActive = model.id == chosen.id;
    return models;
}

std::vector<TarvikModel> SheetsDemoView::withEffort(std::vector<TarvikModel> models, const TarvikModel& model,
                                                    const std::string& effort)
{
    // Matches by id and does not stop at the first hit. An unknown id returns the list as it came.
    for (TarvikModel& each : models)
        if (each.id == model.id)
            each.effort = effort;
    return models;
}

View SheetsDemoView::body(ViewContext& context) const
{
    const auto showAdd = context.state<bool>("showAdd", false);
    const auto showModel = context.state<bool>("showModel", false);
    const auto mode = context.state<TarvikMode>("mode", TarvikMode::build);
    const auto platform = context.state<TarvikPlatform>("platform", TarvikPlatform::ios);
    const auto models = context.lazyState<std::vector<TarvikModel>>("models", [] { return TarvikModel::sample(); });
    // The state holds the owning pointer and the delayed block only a weak one. The pointee is
    // const, which fixes the two bindings but still lets their values be set.
    const auto flags = context.lazyState<std::shared_ptr<const SheetFlags>>("flags", [&] {
        return std::make_shared<const SheetFlags>(SheetFlags{showAdd, showModel});
    });
    // Taken out of the context now because the appear handler runs after this method has returned;
    // it captures the scheduler itself and not the context reference.
    const auto schedule = context.scheduler();
    const std::vector<std::string> arguments = context.env<TarvikGalleryArgumentsKey>();

    const View fakeDialog = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 8},
        {Text("A habit tracker with streaks").font(Typography::rowTitle()),
         Text("Add a weekly streak view and a Lock Screen widget")
             .font(Typography::rowSubtitle())
             .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
         RoundedRectangle(18)
             .fill(tarvik::themed(context, Colors::fillOnCanvas()))
             .frame({.height = 64})
             .overlay(Text("The app's preview")
                          .font(Typography::caption())
                          .foregroundColor(tarvik::themed(context, Colors::textTertiary())))});
    const View chips = HStack(
        {.spacing = 8},
        {View(TarvikChip{
             .title = "Open Add", .feedback = TarvikFeedback::press, .action = [showAdd] { showAdd.set(true); }}),
         View(TarvikChip{.title = "Open Model", .feedback = TarvikFeedback::press, .action = [showModel] {
                             showModel.set(true);
                         }})});
    // These choose where the attach sheet starts, however it was opened. "-autoPlugins" alone
    // opens nothing, and with "-noAutoSheets" and "-autoMCP" together the sheet stays closed until
    // the chip is tapped, then starts pushed.
    const bool pushed = tarvikGalleryHas(arguments, "-autoMCP");
    const bool plugins = tarvikGalleryHas(arguments, "-autoPlugins");
    const AutoOpen opening = autoOpening(arguments);

    // One scrim serves both sheets. A tap on it does not say which is up, so its callback lowers
    // both flags; clearing one that is already false does no harm.
    return tarvikScrim(VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, {fakeDialog, chips}),
                       showAdd.get() || showModel.get(), std::nullopt,
                       [showAdd, showModel] {
                           showAdd.set(false);
                           showModel.set(false);
                       })
        .sheet(showAdd,
               [showAdd, mode, platform, pushed, plugins] {
                   // The mode is passed as the state itself, while the platform goes in as its
                   // current value and comes back through `onPlatform`.
                   return View(
                       TarvikAttachSheet{.selectedMode = mode,
                                         .platform = platform.get(),
                                         .projectName = "Habit Tracker",
                                         .hasProject = true,
                                         .lockedBy = std::nullopt,
                                         .debugInitiallyPushed = pushed,
                                         .debugInitialPlugins = plugins,
                                         .onPlatform = [platform](TarvikPlatform chosen) { platform.set(chosen); },
                                         .onDismiss = [showAdd] { showAdd.set(false); }});
               })
        .sheet(showModel,
               [showModel, models] {
                   return View(TarvikModelSheet{.models = models.get(),
                                                .onSelect =
                                                    [showModel, models](const TarvikModel& chosen) {
                                                        // The list is read again at the moment of choice, so
                                                        // efforts changed while the sheet was open are kept.
                                                        // Choosing a model then closes the sheet, whereas
                                                        // changing an effort below leaves it open.
                                                        models.set(selecting(models.get(), chosen));
                                                        showModel.set(false);
                                                    },
                                                .onEffort =
                                                    [models](const TarvikModel& model, const std::string& effort) {
                                                        models.set(withEffort(models.get(), model, effort));
                                                    },
                                                .onDismiss = [showModel] { showModel.set(false); }});
               })
        .onAppear([opening, schedule, weak = std::weak_ptr<const SheetFlags>(flags.get())] {
            if (opening == AutoOpen::none)
                return;
            schedule(autoOpenDelay, [opening, weak] {
                // The lock also keeps the flags alive until the chosen one is set. `none` was
                // turned away before scheduling, so whatever is not `attach` here is `model`.
                const auto alive = weak.lock();
                if (!alive)
                    return;
                (opening == AutoOpen::attach ? alive->showAdd : alive->showModel).set(true);
            });
        });
}
