#pragma once

#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/Shape.hpp"
#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {
class Client;
}
struct TarvikLinkTurn;

namespace TarvikMacChatRun {

// What a call goes through: the HTTP client, and the wait between attempts (true when the time
// passed, false when stopped). Tests hand in a client of their own and a wait that only records.
struct Connection {
    std::shared_ptr<tarvik::http::Client> client;
    std::function<bool(std::chrono::milliseconds, std::stop_token)> pause;

    // The application's shared HTTP client and a real wait on the monotonic clock.
    static const Connection& standard();
};

// What a caller hears while an answer streams, on the thread that makes the call. Either may be
// left empty.
struct Listener {
    // Each new piece of the answer's text. It goes at offset `at` of the text, so a piece at 0
    // starts the text afresh: a later attempt starts over.
    std::function<void(std::string_view piece, std::size_t at)> partial = {};
    // The account's credit balance, as the backend reports it with an answer.
    std::function<void(std::int64_t credits)> credits = {};
};

// One model reply through the backend's build function, streamed, with up to four attempts.
// Blocking: call it on a worker thread; `listener` hears of it on that thread.
// Throws TarvikMacRunError, or an error of the HTTP client raised while the answer was being read
// (a stop request then ends the call with tarvik::http::Error of kind cancelled).
TarvikMacReply reply(const std::vector<TarvikLinkTurn>& to, std::string_view brief, std::string_view model,
                     std::string_view token, const Listener& listener, const std::vector<TarvikMacTooling::Tool>& tools,
                     std::stop_token stop = {}, const Connection& connection = Connection::standard());

bool worthRetrying(const TarvikMacRunError& error);
// The error text of an answer body, possibly empty.
std::string reason(std::string_view body);
// The gateway failure a whole answer announces with a "code" other than 200.
std::optional<TarvikMacRunError> envelope(const tarvik::json::Value& answer);

} // namespace TarvikMacChatRun
