#pragma once

#include "TarvikUI/Composer/AttachSource.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/LoadedImage.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A picture the person picked for an icon or a profile: a file of at most 8 MiB that decodes as an
// image. Anything else is refused, and the owner keeps what it had. Choosing happens on the main
// thread (the chooser is the person's); reading and decoding, which can take long, on a worker.
struct TarvikPickedImage {
    static constexpr std::size_t largestBytes = std::size_t(8) << 20;
    enum class Problem { tooLarge, notImage };

    struct Picked {
        std::filesystem::path file;
        std::vector<std::uint8_t> bytes;
        // The bytes decoded, so that what shows the picture need not read the file again.
        tarvik::views::LoadedImage image;
    };

    // Lets the person choose a picture file with the desktop's chooser (`openPanel`, else the
    // shared one); nothing when the person cancelled.
    static std::optional<std::filesystem::path> choose(const tarvik::views::OpenPanelKey::Value& openPanel);
    // The picture in `file`, or why it was not taken. Blocks: on a worker.
    static std::variant<Picked, Problem> read(const std::filesystem::path& file);
};

// A file the person attached to a message: a picture that decodes carries its bytes, any other
// file its text (up to what a brief takes of a file), else why it was refused, as a sentence to
// show. Blocks: on a worker.
struct TarvikPickedAttachment {
    std::optional<std::string> pictureBytes;
    std::optional<std::string> text;
    std::optional<std::string> refusal;

    // `picture`: the person asked for a picture, so another file is refused rather than read.
    static TarvikPickedAttachment read(const std::filesystem::path& file, bool picture);

    // Lets the person choose what to attach from `source` with the desktop's chooser (`openPanel`,
    // else the shared one): any file for files, else a picture, screenshots offered from their own
    // folder. Nothing when the person cancelled. The camera is not asked here.
    struct Chosen {
        std::filesystem::path file;
        bool picture = false;
    };
    static std::optional<Chosen> choose(TarvikAttachSource source, const tarvik::views::OpenPanelKey::Value& openPanel);
};
