/*
 * Shows the pairing sheet over a phone-side model that is held in view state and uses the central
 * model's main queue.
 */
#include "TarvikMacApp/Gallery/PairingDemo.hpp"

#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/Pairing/PairingSheet.hpp"

using namespace tarvik::views;

namespace {

struct PairingPage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext& context) const
    {
        tarvik::MainQueue& queue = model->queue();
        // lazyState takes a function, so a pairing model need not be built at each pass through
        // body.
        const auto phone = context.lazyState<std::shared_ptr<TarvikPairingModel>>("phone", [&queue] {
            return std::make_shared<TarvikPairingModel>(std::string(TarvikPairingDemo::deviceName), queue);
        });
        return View(TarvikPairingSheet{phone.get(), close});
    }
};

} // namespace

View TarvikPairingDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    return View(PairingPage{&model, std::move(close)});
}
