/*
 * Turns an app document into a package file in the temporary folder and back. Writing encodes the
 * document and derives a file name from its name. Reading unwraps the package if it is wrapped,
 * passes the text through TarvikDocumentRepair, and lets a document out only once
 * TarvikDocumentBudget has accepted it.
 */
#include "TarvikServices/AppDocument/AppPackage.hpp"

#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/AppDocument/DocumentBudget.hpp"
#include "TarvikServices/AppDocument/DocumentRepair.hpp"

#include <algorithm>

namespace {

// A name that names exactly one file in the folder: the system cuts a name at NUL, and a name
// longer than the file system allows fails to write.
constexpr std::size_t maximumNameBytes = 200;

// Control characters become "-" too: NUL would cut the name short, and the others make names
// that cannot be told apart when shown.
std::string withoutControls(std::string_view name)
{
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // In UTF-8 the controls U+0080 to U+009F are 0xC2 and a second byte below 0xA0. Both bytes
        // become one "-", so U+0085 (C2 85) does not leave a stray 0x85 behind.
        const bool c1Control = byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (byte < 0x20 || byte == 0x7f || c1Control) {
            safe += '-';
            i += c1Control ? 1 : 0;
        } else {
            safe += name[i];
        }
    }
    return safe;
}

// Adds whole graphemes while they fit: with 198 bytes kept, a 4-byte emoji would make 202, so the
// name ends at 198. A first grapheme longer than the limit leaves an empty name.
std::string cutOnWholeCharacter(const std::string& name)
{
    if (name.size() <= maximumNameBytes)
        return name;
    std::string cut;
    for (const std::string_view character : tarvik::text::graphemes(name)) {
        if (cut.size() + character.size() > maximumNameBytes)
            break;
        cut += character;
    }
    return cut;
}

} // namespace

std::string TarvikAppPackage::fileName(const TarvikAppDocument& document)
{
    // Invalid UTF-8 is replaced first, as the later steps rely on well-formed sequences. Trimming
    // precedes withoutControls, so a trailing newline vanishes instead of becoming "-": "
    // Salon/Spa\n" gives "Salon-Spa.tarvikapp".
    std::string name = tarvik::text::replacingInvalidUtf8(document.name);
    std::replace(name.begin(), name.end(), '/', '-');
    name = cutOnWholeCharacter(withoutControls(tarvik::text::trimmingWhitespaceAndNewlines(name)));
    if (name.empty())
        name = "App";
    return name + "." + std::string(ext);
}

std::string TarvikAppPackage::encode(const TarvikAppDocument& document)
{
    return document.encoded();
}

std::filesystem::path TarvikAppPackage::write(const TarvikAppDocument& document)
{
    // Encoding comes first, so a document that cannot be encoded throws before the disk is
    // touched.
    const std::string bytes = encode(document);
    const std::filesystem::path folder = tarvik::folders::temporary();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / fileName(document);
    tarvik::writeAtomically(file, bytes);
    return file;
}

namespace {

TarvikAppDocument decode(std::string_view bytes)
{
    // Both members must be present to count as a wrapper; other text, including text that does not
    // parse here, goes to the repairing reader whole.
    if (const auto parsed = tarvik::json::parseOrNothing(bytes);
        parsed && parsed->is_object() && parsed->contains("schema") && parsed->contains("document")) {
        const auto& inner = (*parsed)["document"];
        if (!inner.is_object())
            throw TarvikAppPackage::ReadError("The package's \"document\" is not a JSON object.");
        // The repairing reader takes text, so the inner object is written out again.
        return TarvikDocumentRepair::decode(tarvik::json::dump(inner));
    }
    return TarvikDocumentRepair::decode(bytes);
}

} // namespace

TarvikAppDocument TarvikAppPackage::read(std::string_view bytes)
{
    TarvikAppDocument document = decode(bytes);
    // Counted after repair, on the document the caller will get.
    TarvikDocumentBudget::check(document);
    return document;
}

TarvikAppDocument TarvikAppPackage::readFrom(const std::filesystem::path& file)
{
    const auto bytes = tarvik::readFileIfPresent(file, maximumFileSize);
    // An absent file arrives as an empty optional and becomes an error here.
    if (!bytes)
        throw tarvik::FileError("read", file, std::make_error_code(std::errc::no_such_file_or_directory));
    return read(*bytes);
}
