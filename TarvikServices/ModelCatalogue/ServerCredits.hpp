#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tarvik::http {
class Client;
struct Response;
} // namespace tarvik::http

// The credit balance the backend reports in its "X-Tarvik-Credits" header, remembered across
// launches in the standard user defaults.
class TarvikServerCredits {
public:
    struct Snapshot {
        std::int64_t credits = 0;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // Remembers the balance the response's header carries, and answers it; nothing without one.
    static std::optional<Snapshot> note(const tarvik::http::Response* response);
    static std::optional<Snapshot> cached();
    static void forget();
    // Reads the wallet row of the signed-in person and remembers it; nothing on any failure.
    // Blocking: call from a worker.
    static std::optional<Snapshot> refresh(tarvik::http::Client& session, std::stop_token stop = {});

private:
    static void remember(Snapshot snapshot);
};

// How many credits one request is expected to cost.
struct TarvikCreditCost {
    static constexpr int baseline = 1;
    static int modelMultiplier(std::string_view modelName);
    static int effortMultiplier(std::string_view effortLabel);
    static int estimate(std::string_view modelName, std::string_view effortLabel);
};
