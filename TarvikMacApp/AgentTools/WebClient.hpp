#pragma once

#include "TarvikMacApp/AgentTools/BackendFunction.hpp"

#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One web page an agent found (read false) or read itself (read true).
struct TarvikMacSource {
    std::string title;
    std::string url;
    bool read = false;

    friend bool operator==(const TarvikMacSource&, const TarvikMacSource&) = default;
};

// The one client of the backend's web function. Calls block on the network: run them on a worker
// thread with its stop token.
class TarvikWebClient {
public:
    using AccessToken = tarvik::backendFunction::AccessToken;

    struct Result {
        std::string title;
        std::string url;
        std::optional<std::string> age;
        friend bool operator==(const Result&, const Result&) = default;
    };

    struct Found {
        std::vector<Result> results;
        std::string summary;
    };

    struct Page {
        std::string url;
        std::string text;
        bool truncated = false;
    };

    // A failed call; its description is exactly the message.
    class Failure : public std::exception {
    public:
        explicit Failure(std::string message) : message(std::move(message)) {}
        const char* what() const noexcept override { return message.c_str(); }
        std::string message;
    };

    // Both throw Failure, or the platform's http::Error for a failed transfer.
    static Found search(const std::string& query, const AccessToken& token, std::stop_token stop = {});
    static Page read(const std::string& address, const AccessToken& token, std::stop_token stop = {});

private:
    static tarvik::json::Value call(const tarvik::json::Value& body, const AccessToken& token, std::stop_token stop);
};
