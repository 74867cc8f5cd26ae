#include "TarvikMacApp/OrbWindow/OrbSystem.hpp"

#include "TarvikMacApp/Model/MacBrainRepository.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/SystemScreen/SystemModel.hpp"
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"
#include "TarvikUI/SystemScreen/SystemScreen.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// The loader of one showing of the screen, made at its first evaluation and kept in its node.
struct OrbSystemLoader {
    std::shared_ptr<TarvikMacBrainRepository> repository;
    std::unique_ptr<TarvikSystemModel> system;
};

struct OrbSystemLoaderBox {
    std::shared_ptr<OrbSystemLoader> loader;
};

// Serves the central model's brain and loads it, judged against the folder's files as they are now.
void orbSystemLoad(TarvikMacModel& central, OrbSystemLoader& loader)
{
    const auto& brain = central.brain.peek();
    const auto& folder = central.projectPath.peek();
    if (!brain || brain->components.empty() || !folder)
        return;
    loader.repository->serve(*brain, *folder);
    loader.system->load(brain->projectID);
}

} // namespace

View TarvikOrbSystem::body(ViewContext& context) const
{
    const auto box =
        context.state<std::shared_ptr<OrbSystemLoaderBox>>("loader", std::make_shared<OrbSystemLoaderBox>()).get();
    if (!box->loader) {
        auto repository = std::make_shared<TarvikMacBrainRepository>();
        box->loader = std::make_shared<OrbSystemLoader>(
            OrbSystemLoader{repository, std::make_unique<TarvikSystemModel>(repository, context.poster())});
    }
    const std::shared_ptr<OrbSystemLoader> loader = box->loader;
    TarvikMacModel* central = model;
    const auto& centralBrain = central->brain.get();
    const std::string shownProject = centralBrain ? centralBrain->projectID.string() : std::string();
    const TarvikSystemModel& system = *loader->system;
    const auto& loaded = system.brain.get();

    View shown = EmptyView();
    if (!centralBrain || centralBrain->components.empty() || system.failed.get())
        shown = View(TarvikSystemEmptyScreen{onBack});
    else if (loaded && !loaded->components.empty())
        shown = View(TarvikSystemScreen{*loaded, system.states.get(), onBack,
                                        [central] {
                                            // Built again from the files as they are now; the
                                            // screen loads the new brain when it comes.
                                            if (const auto folder = central->projectPath.peek())
                                                central->open(*folder);
                                        },
                                        system.brainRevision()});
    else
        shown = ProgressView()
                    .frame({.maxWidth = infinity, .maxHeight = infinity})
                    .background(View(tarvik::themed(context, TarvikTokens::Colors::canvas())).ignoresSafeArea());
    // In a frame of its own, so that turning from the progress to the screen is no new appearance.
    return ZStack({shown})
        .onAppear([central, loader] { orbSystemLoad(*central, *loader); })
        .onChange(shownProject,
                  [central, loader](const std::string&, const std::string&) { orbSystemLoad(*central, *loader); });
}
