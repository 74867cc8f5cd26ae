#pragma once

#include "TarvikViews/Environment.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

// A picture the person picked for an icon or a profile: a file of at most 8 MiB that decodes as an
// image. Anything else is refused, and the owner keeps what it had.
struct TarvikPickedImage {
    static constexpr std::size_t largestBytes = std::size_t(8) << 20;
    enum class Problem { tooLarge, notImage };

    struct Picked {
        std::filesystem::path file;
        std::vector<std::uint8_t> bytes;
    };

    // The file's bytes, or why they were not taken.
    static std::variant<std::vector<std::uint8_t>, Problem> read(const std::filesystem::path& file);
    // Lets the person choose a picture with the desktop's chooser (`openPanel`, else the shared
    // one): the picture, or why it was not taken; nothing when the person cancelled.
    static std::optional<std::variant<Picked, Problem>> choose(const tarvik::views::OpenPanelKey::Value& openPanel);
};
