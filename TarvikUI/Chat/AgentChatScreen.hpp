#pragma once

#include "TarvikUI/Chat/AgentChatModel.hpp"
#include "TarvikViews/View.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The phone-style screen of one conversation with an agent or a team: a back bar, the peer's header
// with its presence, the thread with attachments, live previews of the built app and the waiting
// file requests, and the composer. Everything that lasts lives in the model; the screen keeps only
// whether the photo chooser, the profile or the team panel is showing, and the photo just chosen.
struct TarvikAgentChatScreen {
    std::shared_ptr<TarvikAgentChatModel> model;
    std::function<void()> onBack;

    // The largest picture the photo import takes; a bigger one counts as a failed load.
    static constexpr std::size_t largestPhotoBytes = std::size_t(8) << 20;
    // The picture in `file` as an attachment for the next message, or nothing when the file is too
    // large, unreadable or does not decode as an image. Blocks: on a worker.
    static std::optional<TarvikChatAttachment> importPhoto(const std::filesystem::path& file);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
