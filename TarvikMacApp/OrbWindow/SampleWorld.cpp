#include "TarvikMacApp/OrbWindow/SampleWorld.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbWindow/SampleUniverses.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"

#include <memory>

using namespace tarvik::views;

namespace {

// The samples shown, kept with the screen.
struct SampleWorldHolder {
    std::shared_ptr<TarvikSampleUniverses> samples;
};

} // namespace

View TarvikSampleWorld::body(ViewContext& context) const
{
    const auto& brain = model->brain.get();
    const auto holder = context
                            .lazyState<std::shared_ptr<SampleWorldHolder>>(
                                "samples", [] { return std::make_shared<SampleWorldHolder>(); })
                            .get();
    // Made when the screen first shows; a folder's brain read after that replaces samples made
    // without it.
    if (!holder->samples || (brain && !brain->components.empty() && *brain != holder->samples->brain()))
        holder->samples = std::make_shared<TarvikSampleUniverses>(brain);
    const std::shared_ptr<TarvikSampleUniverses> shown = holder->samples;
    return View(TarvikWorldScreen(
        shown->brain(), TarvikWorldScreen::Pane::universes, {}, shown->universes.get(), shown->lastCheck(),
        [](const TarvikSnapshot&) {},
        [shown](const std::string& id, const std::string& intent) { shown->advance(id, intent); }, onBack));
}
