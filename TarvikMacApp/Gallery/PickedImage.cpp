/*
 * Lets the person choose a file, then sorts its content into a picture, a text or a reason for
 * refusal. The two `choose` functions only run the chooser and return a path; the two `read`
 * functions do the blocking file work, and the attachment's `read` builds on the picture's. Both
 * keep to the same size limit, and neither changes any shared state.
 */
#include "TarvikMacApp/Gallery/PickedImage.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Composer/ComposerBrief.hpp"
#include "TarvikViews/FilePanels.hpp"

#include <QStandardPaths>

#include <algorithm>
#include <system_error>

std::variant<TarvikPickedImage::Picked, TarvikPickedImage::Problem> TarvikPickedImage::read(
    const std::filesystem::path& file)
{
    std::error_code error;
    // A cheap look at the size saves reading a huge file. A file of exactly 8388608 bytes passes
    // and one byte more is refused; if the size can't be had, the read below decides.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > largestBytes)
        return Problem::tooLarge;
    std::optional<std::string> bytes;
    // `file_size` returns the largest possible number when it fails, which would pass as too
    // large, so the handler also checks `error` after the call has set it.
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

TarvikPickedAttachment TarvikPickedAttachment::read(const std::filesystem::path& file, bool picture)
{
    TarvikPickedAttachment attached;
    // Decoding is tried first whatever was asked for, so a picture chosen as a plain file is still
    // attached as a picture.
    const auto read = TarvikPickedImage::read(file);
    if (const auto* image = std::get_if<TarvikPickedImage::Picked>(&read)) {
        attached.pictureBytes = std::string(image->bytes.begin(), image->bytes.end());
    } else if (std::get<TarvikPickedImage::Problem>(read) == TarvikPickedImage::Problem::tooLarge) {
        attached.refusal = TarvikL10n::s("composer.demo.tooLarge");
    } else if (picture) {
        attached.refusal = TarvikL10n::s("composer.demo.notPicture");
    } else {
        // A `Problem` carries no bytes, so the file is read again, now as text. The whole content
        // has to be valid UTF-8, and at most `fileTextLimit` bytes of it are kept.
        try {
            const auto whole = tarvik::readFileIfPresent(file, TarvikPickedImage::largestBytes);
            if (whole && tarvik::text::isValidUtf8(*whole))
                attached.text = whole->substr(0, std::min(whole->size(), TarvikComposerBrief::fileTextLimit));
        } catch (const tarvik::FileError&) {
            attached.refusal = TarvikL10n::s("composer.demo.tooLarge");
        }
    }
    return attached;
}

std::optional<TarvikPickedAttachment::Chosen> TarvikPickedAttachment::choose(
    TarvikAttachSource source, const tarvik::views::OpenPanelKey::Value& openPanel)
{
    tarvik::views::OpenPanelOptions options{.prompt = TarvikL10n::s("composer.demo.choose")};
    // The flag also travels in the result, where `read` needs it to tell a refused picture from a
    // file to be read as text.
    const bool picture = source != TarvikAttachSource::files;
    if (picture)
        options.allowedContentTypes = {"image/*"};
    if (source == TarvikAttachSource::screens)
        options.directory = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString() +
                            "/Screenshots";
    const auto chosen = openPanel ? openPanel(options) : tarvik::views::FilePanels::shared().runOpenPanel(options);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return Chosen{chosen->front(), picture};
}
