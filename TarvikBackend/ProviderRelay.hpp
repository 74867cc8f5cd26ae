#pragma once

#include "TarvikBackend/BuildPlan.hpp"
#include "TarvikBackend/Exchange.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace tarvik::backend {

// Sends provider calls and relays their answers to the client piece by piece as they arrive,
// without a thread per call: every transfer is an asynchronous operation on the server's context,
// and the next piece is read from the provider only once the previous one was written to the client.
class ProviderRelay {
public:
    // Called once the provider's status is known, before anything reaches the client; hands the
    // extra headers for the client's answer to `proceed`, from any thread, once it has them, so
    // that its own slow work (the store) never runs on the threads that relay.
    using Proceed = std::function<void(std::vector<http::Header> headers)>;
    using OnStatus = std::function<void(int status, Proceed proceed)>;

    explicit ProviderRelay(boost::asio::io_context& context);
    ~ProviderRelay();

    void forward(ProviderCall call, ResponderPointer responder, OnStatus onStatus);
    // Streams recorded events with `pace` between them.
    void replay(std::vector<std::string> events, std::chrono::milliseconds pace, ResponderPointer responder,
                std::vector<http::Header> headers);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarvik::backend
