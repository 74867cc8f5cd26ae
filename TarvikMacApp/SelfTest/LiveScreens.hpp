#pragma once

#include "TarvikViews/View.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TarvikMacModel;

namespace TarvikMacSelfTest {

// The largest reply file the reply screen reads; a larger one is shown as missing.
inline constexpr std::size_t replyFileLimit = 4 * 1024 * 1024;

// The text of the reply file: none when it is missing, unreadable, past the limit or not UTF-8.
std::optional<std::string> readReplyFile(const std::optional<std::string>& path);

// A screen of the working states, over fixed sample data, with the models it draws from; the
// models must outlive the screen.
struct LiveScreen {
    tarvik::views::View content;
    std::vector<std::unique_ptr<TarvikMacModel>> models;
};
LiveScreen liveScreen(const std::string& name, const std::optional<std::string>& replyFile);

} // namespace TarvikMacSelfTest
