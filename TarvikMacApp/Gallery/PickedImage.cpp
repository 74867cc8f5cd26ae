#include "TarvikMacApp/Gallery/PickedImage.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikViews/FilePanels.hpp"

#include <system_error>

std::variant<TarvikPickedImage::Picked, TarvikPickedImage::Problem> TarvikPickedImage::read(
    const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > largestBytes)
        return Problem::tooLarge;
    std::optional<std::string> bytes;
    try {
        bytes = tarvik::readFileIfPresent(file, largestBytes);
    } catch (const tarvik::FileError&) {
        // Grown past the limit while read, or not a readable file at all.
        return std::filesystem::file_size(file, error) > largestBytes && !error ? Problem::tooLarge : Problem::notImage;
    }
    if (!bytes)
        return Problem::notImage;
    auto image = tarvik::views::LoadedImage::fromData(*bytes);
    if (!image)
        return Problem::notImage;
    return Picked{file, std::vector<std::uint8_t>(bytes->begin(), bytes->end()), std::move(*image)};
}

std::optional<std::filesystem::path> TarvikPickedImage::choose(const tarvik::views::OpenPanelKey::Value& openPanel)
{
    const tarvik::views::OpenPanelOptions options{.canChooseFiles = true,
                                                  .canChooseDirectories = false,
                                                  .allowsMultipleSelection = false,
                                                  .prompt = "Choose",
                                                  .allowedContentTypes = {"image/*"}};
    const auto chosen = openPanel ? openPanel(options) : tarvik::views::FilePanels::shared().runOpenPanel(options);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return std::filesystem::path(chosen->front());
}
