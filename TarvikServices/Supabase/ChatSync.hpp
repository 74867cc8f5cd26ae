#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::http {
class Client;
struct Response;
} // namespace tarvik::http

// One chat as the backend's chat table holds it.
struct TarvikSyncedChat {
    tarvik::Uuid id;
    std::string title;
    std::string time;
    bool isPinned = false;
    std::string platform;
    std::optional<std::string> tool;
    std::optional<std::string> transcript;
    std::optional<std::vector<std::uint8_t>> document;
    tarvik::Date updatedAt;

    friend bool operator==(const TarvikSyncedChat&, const TarvikSyncedChat&) = default;
};

// The table's row format: every key written, absent values as null; reads are lenient per key.
tarvik::json::Value rowOf(const TarvikSyncedChat& chat);
std::optional<TarvikSyncedChat> chatOf(const tarvik::json::Value& row);

// Mirrors chats to the backend's "chats" table for the signed-in person. Holds no changing state,
// so calls may overlap. Blocking: call from a worker.
class TarvikChatSync {
public:
    static constexpr const char* table = "chats";

    explicit TarvikChatSync(std::shared_ptr<tarvik::http::Client> session);
    static TarvikChatSync& shared();

    // A publishable key and a stored access token; the backend is not asked.
    static bool isAvailable();

    bool push(const TarvikSyncedChat& chat, std::stop_token stop = {}) const;
    // `delete` of the table: the row with this id.
    bool deleteChat(const tarvik::Uuid& id, std::stop_token stop = {}) const;
    // Every row the person may see, newest change first, every page of them. Throws
    // TarvikChatSyncError or tarvik::http::Error.
    std::vector<TarvikSyncedChat> pull(std::stop_token stop = {}) const;

private:
    using QueryItems = std::vector<std::pair<std::string, std::string>>;
    tarvik::http::Response request(const std::string& method, const QueryItems& query,
                                   const std::optional<std::string>& body,
                                   const std::vector<std::pair<std::string, std::string>>& headers,
                                   std::stop_token stop) const;

    std::shared_ptr<tarvik::http::Client> m_session;
};
