#pragma once

#include "TarvikMacApp/Model/MacModel.hpp"

#include <memory>
#include <string>
#include <vector>

// The fixed sample data the screen pictures are drawn over; built fresh for every picture and
// kept in scratch models, never in the person's library.
namespace TarvikMacSelfTest::Samples {

// A rich reply: headings, a list, a table, a quote and code.
std::string markdownReply();
// Formulas, a live chart and a table.
std::string mathsReply();
// The chart whose sliders the moving-chart screen starts at different values.
std::string chartJSON();
inline const std::vector<double> chartStartingValues{-1.0, 0.6, 2.5};

// Tokens spent on each of the last fourteen days, oldest first; 0 is a day without spending.
inline const std::vector<std::int64_t> fortnightTokens{0,    4200, 11800, 900,   0,    26400, 15200,
                                                       3100, 0,    8700,  19300, 5400, 12100, 2300};
// A ledger with one spend for every day of the table that has tokens.
TarvikUsageLedger fortnightLedger(tarvik::Date now);

// The waiting state, a written reply, and a reply that failed.
std::vector<TarvikMacModel::Live> liveReplies();

inline constexpr const char* sampleEmail = "sample@example.com";

// A scratch model whose library holds exactly `folders`, written in one go.
std::unique_ptr<TarvikMacModel> modelWith(std::vector<TarvikMacFolder> folders);
// The same, signed in with the sample address.
std::unique_ptr<TarvikMacModel> signedInModelWith(std::vector<TarvikMacFolder> folders);

TarvikMacFolder folder(std::string name, std::vector<TarvikMacChat> chats = {});
TarvikMacChat chat(std::string title, std::optional<std::string> agent = std::nullopt);

} // namespace TarvikMacSelfTest::Samples
