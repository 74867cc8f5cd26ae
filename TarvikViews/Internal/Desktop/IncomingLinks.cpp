#include "TarvikViews/IncomingLinks.hpp"

#include <memory>
#include <vector>

namespace tarvik::views {

namespace {

// One shown view's handler. Its view's state owns it, so it goes when the view's identity goes.
struct IncomingLinkReceiver {
    std::function<void(const std::string&)> action;
    bool registered = false;
};

// Main thread only, as views are.
std::vector<std::weak_ptr<IncomingLinkReceiver>>& incomingLinkReceivers()
{
    static std::vector<std::weak_ptr<IncomingLinkReceiver>> receivers;
    return receivers;
}

struct IncomingLinkView {
    View content;
    std::function<void(const std::string&)> action;

    View body(ViewContext& context) const
    {
        const auto receiver =
            context.state<std::shared_ptr<IncomingLinkReceiver>>("receiver", std::make_shared<IncomingLinkReceiver>())
                .get();
        // The latest handler, so it sees the bindings of the latest body.
        receiver->action = action;
        if (!receiver->registered) {
            receiver->registered = true;
            incomingLinkReceivers().push_back(receiver);
        }
        return content;
    }
};

} // namespace

int IncomingLinks::deliver(const std::string& link)
{
    auto& receivers = incomingLinkReceivers();
    std::erase_if(receivers, [](const auto& receiver) { return receiver.expired(); });
    // A handler may change what is shown, adding or dropping receivers; deliver to those shown now.
    const std::vector<std::weak_ptr<IncomingLinkReceiver>> shown = receivers;
    int received = 0;
    for (const auto& weakReceiver : shown) {
        if (const auto receiver = weakReceiver.lock(); receiver && receiver->action) {
            receiver->action(link);
            ++received;
        }
    }
    return received;
}

View onOpenURL(View content, std::function<void(const std::string&)> action)
{
    return IncomingLinkView{std::move(content), std::move(action)};
}

} // namespace tarvik::views
