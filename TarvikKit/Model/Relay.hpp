#pragma once

#include <stop_token>

namespace tarvik::http {
struct Response;
}
struct TarvikModelRequest;

// Carries a model turn to its provider by a road that holds the provider keys itself (the
// backend's build function): it writes the request from the turn and hands back the provider's
// answer, whole or as its event stream (marked by its content type). Any status is an answer, not an error; it fails as a transport does. Relays may be
// shared between threads; a stop request ends a call promptly.
class TarvikRelay {
public:
    virtual ~TarvikRelay() = default;
    virtual tarvik::http::Response send(const TarvikModelRequest& turn, std::stop_token stop) const = 0;
};
