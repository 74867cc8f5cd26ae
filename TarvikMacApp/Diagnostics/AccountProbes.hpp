#pragma once

#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/WorkHandoff.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {
class Client;
}

// The probes of the person's account: "-authprobe", "-whoami" and "-credits". Each runs on the main
// thread, does its waiting on workers, prints its report on standard output and ends the process
// through `end`.
namespace TarvikMacAccountProbes {

// What the account probes work with, kept by their owner for as long as they may run.
struct Context {
    TarvikOrbAuth& auth;
    // Where the waiting happens; its owner ends before the sign-in object.
    tarvik::WorkHandoff& work;
    std::shared_ptr<tarvik::http::Client> client;
    // Re-armed while the probe waits for the sign-in's stage to settle.
    tarvik::MainQueue::Timer& wait;
    std::function<void(int status)> end;
};

// Sends a sign-in code to `email` and prints where the sign-in stands once it is sent or refused;
// always status 0. The stored sign-in is not taken up first.
void authProbe(const Context& context, const std::string& email);
// Prints the subject and address inside the stored sign-in's access token.
void whoami(const Context& context);
// Prints the account, its balance and its latest credit entries grouped.
void credits(const Context& context);

// "stage: " and the stage as it is written in the report.
std::string stageLine(const TarvikOrbAuth::Stage& stage);
// The "sub: " and "email: " lines of an access token's claims; none when the claims cannot be read.
std::vector<std::string> claimLines(std::string_view token);
// One "balance: " line per wallet row.
std::vector<std::string> balanceLines(const std::vector<tarvik::json::Value>& wallets);
// "entries: " and the count, then one line per reason and model, the largest spending first.
std::vector<std::string> entryLines(const std::vector<tarvik::json::Value>& entries);

// What one read of the backend's tables brought: its rows, and the line that says why there are
// none when the answer was not a list of rows.
struct TableRead {
    std::vector<tarvik::json::Value> rows;
    std::optional<std::string> refusal;
};
// Reads `pathAndQuery` of the backend's database interface with the publishable key and the
// access token. A transport failure reads as no rows and no line. Blocks: call it on a worker.
TableRead readTable(tarvik::http::Client& client, const std::string& pathAndQuery, const std::string& key,
                    const std::string& token);

} // namespace TarvikMacAccountProbes
