/*
 * Reads an artifact by whichever payload it holds, judges links, and writes shared content to
 * disk. The write depends on its order: the name is reduced to one component, the folder is
 * created and opened, the open descriptor is checked, and the file is then written relative to
 * that descriptor. A FileError from the write is returned as text, not thrown on.
 */
#include "TarvikServices/Toolbox/ToolArtifact.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Beneath.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/SafeName.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

std::optional<std::string> TarvikToolArtifact::previewText() const
{
    if (const auto* markdown = std::get_if<Markdown>(&payload))
        return markdown->text;
    if (const auto* plain = std::get_if<PlainText>(&payload))
        return plain->text;
    return std::nullopt;
}

std::optional<std::string> TarvikToolArtifact::fileBytes() const
{
    // The test is on the optional, not on the length, so an empty text still gives an empty file.
    if (const auto text = previewText())
        return tarvik::text::isValidUtf8(*text) ? text : std::nullopt;
    if (const auto* image = std::get_if<ImageData>(&payload))
        return image->bytes;
    return std::nullopt;
}

std::optional<std::string> TarvikToolArtifact::remoteURL() const
{
    if (const auto* remote = std::get_if<RemoteFile>(&payload))
        return remote->url;
    return std::nullopt;
}

namespace tarvik {

bool isWebAddress(std::string_view url)
{
    const auto parsed = Url::parse(url);
    if (!parsed || parsed->host().empty())
        return false;
    // Compared in lower case, so "HTTPS" is accepted like "https".
    const std::string scheme = text::lowercased(parsed->scheme());
    return scheme == "http" || scheme == "https";
}

std::filesystem::path artifactShareFolder()
{
    // The user id keeps people on one computer apart: id 1000 gives "tarvik-shared-1000".
    return folders::temporary() / ("tarvik-shared-" + std::to_string(::getuid()));
}

ArtifactWrite writeArtifactFile(std::string_view bytes, std::string_view name)
{
    std::string component = safeNameComponent(name);
    // "." passes as a name but is the folder itself.
    if (!isSafeNameComponent(component) || component == ".")
        component = "artifact";
    const std::filesystem::path folder = artifactShareFolder();
    const std::filesystem::path target = folder / component;
    std::error_code failure;
    folders::createPrivately(folder, failure);
    if (failure)
        return {std::nullopt, FileError("write", target, failure).what()};
    // The temporary folder is shared: the folder is used only when it is the person's own and
    // closed to everyone else, whoever made it first.
    const UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // O_NOFOLLOW makes the open fail when the folder's own name is a symbolic link.
    if (!folderFd)
        return {std::nullopt, FileError("write", target, std::error_code(errno, std::generic_category())).what()};
    // Checked on the descriptor, so the folder examined is the one written into. Mode 0700 leaves
    // 0 under the mask; 0750 leaves 050 and is refused.
    if (::fstat(folderFd.get(), &status) != 0 || status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        return {std::nullopt, FileError("write", target, std::string("the share folder is not private")).what()};
    try {
        writeAtomicallyAt(folderFd.get(), component, bytes, {}, target);
    } catch (const FileError& error) {
        return {std::nullopt, error.what()};
    }
    return {target, {}};
}

} // namespace tarvik
