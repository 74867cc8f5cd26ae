#include "TarvikMacApp/Gallery/PickedImage.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikViews/FilePanels.hpp"
#include "TarvikViews/LoadedImage.hpp"

#include <system_error>

std::variant<std::vector<std::uint8_t>, TarvikPickedImage::Problem> TarvikPickedImage::read(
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
    if (!bytes || !tarvik::views::LoadedImage::fromData(*bytes))
        return Problem::notImage;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::optional<std::variant<TarvikPickedImage::Picked, TarvikPickedImage::Problem>> TarvikPickedImage::choose(
    const tarvik::views::OpenPanelKey::Value& openPanel)
{
    const tarvik::views::OpenPanelOptions options{.canChooseFiles = true,
                                                  .canChooseDirectories = false,
                                                  .allowsMultipleSelection = false,
                                                  .prompt = "Choose",
                                                  .allowedContentTypes = {"image/*"}};
    const auto chosen = openPanel ? openPanel(options) : tarvik::views::FilePanels::shared().runOpenPanel(options);
    if (!chosen || chosen->empty())
        return std::nullopt;
    auto read = TarvikPickedImage::read(chosen->front());
    if (auto* problem = std::get_if<Problem>(&read))
        return *problem;
    return Picked{chosen->front(), std::move(std::get<std::vector<std::uint8_t>>(read))};
}
