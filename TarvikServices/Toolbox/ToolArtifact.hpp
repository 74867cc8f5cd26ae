#pragma once

#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Toolbox/Tool.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

// One finished output of a making tool as the interface holds it; never stored by itself.
struct TarvikToolArtifact {
    struct Markdown {
        std::string text;
        friend bool operator==(const Markdown&, const Markdown&) = default;
    };
    struct PlainText {
        std::string text;
        friend bool operator==(const PlainText&, const PlainText&) = default;
    };
    struct ImageData {
        std::string bytes;
        friend bool operator==(const ImageData&, const ImageData&) = default;
    };
    // A file that lives elsewhere, by its absolute address.
    struct RemoteFile {
        std::string url;
        friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
    };
    using Payload = std::variant<Markdown, PlainText, ImageData, RemoteFile>;

    tarvik::Uuid id;
    TarvikTool tool;
    std::string title;
    Payload payload;
    // The name the content is written under; it comes from a tool's output, so it is made safe
    // before it names a file.
    std::string suggestedFilename;

    // The text of a markdown or plain-text payload.
    std::optional<std::string> previewText() const;
    // The content as a file holds it: a text's bytes (none when they are not UTF-8), an image's
    // bytes unchanged, nothing for a remote file.
    std::optional<std::string> fileBytes() const;
    // The address of a remote file.
    std::optional<std::string> remoteURL() const;

    friend bool operator==(const TarvikToolArtifact&, const TarvikToolArtifact&) = default;
};

namespace tarvik {

// Whether a link from a tool's output may be opened, loaded or played: http and https only.
bool isWebAddress(std::string_view url);

// The folder, private to the person (0700), that shared artifacts are written into; beneath the
// temporary folder, never its root.
std::filesystem::path artifactShareFolder();

// What writing an artifact's file came to: the file, or the failure as a sentence.
struct ArtifactWrite {
    std::optional<std::filesystem::path> file;
    std::string failure;
};

// Writes `bytes` atomically into the share folder under `name` made one safe path component
// ("artifact" when nothing of it is left), replacing a file already there. A share folder that
// is not a folder of the person's alone is refused.
ArtifactWrite writeArtifactFile(std::string_view bytes, std::string_view name);

} // namespace tarvik
