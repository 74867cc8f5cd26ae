#pragma once

#include "TarvikBackend/BuildPlan.hpp"
#include "TarvikBackend/Exchange.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::backend {

// Sends provider calls and relays their answers to the client as they arrive, without a thread per
// call: every transfer is an asynchronous operation on the strand of the client's connection. Connections to a
// provider are kept open between calls. While one piece is written to the client the next is read,
// and what arrived meanwhile leaves in one write.
class ProviderRelay {
public:
    // Called once the provider's status is known, before anything reaches the client, on the
    // threads that relay (so it must not block); hands the extra headers for the client's answer
    // to `proceed`, at once or later from any thread.
    using Proceed = std::function<void(std::vector<http::Header> headers)>;
    using OnStatus = std::function<void(int status, Proceed proceed)>;
    // Called instead of answering when the provider could not be reached; gives the client
    // `failure` itself.
    using OnUnreached = std::function<void(ServerResponse failure)>;
    // Called once an answer that began is over, however it ended, with the provider's status and
    // whether any of the answer reached the client.
    using OnEnded = std::function<void(int status, bool reachedClient)>;

    ProviderRelay();
    ~ProviderRelay();

    void forward(ProviderCall call, ResponderPointer responder, OnStatus onStatus, OnUnreached onUnreached,
                 OnEnded onEnded);
    // Streams recorded events with `pace` between them.
    void replay(std::vector<std::string> events, std::chrono::milliseconds pace, ResponderPointer responder,
                std::vector<http::Header> headers);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarvik::backend
