#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// An app document as a file of its own: plain JSON, written bare, read bare or wrapped as
// {"schema": 1, "document": {…}}.
namespace TarvikAppPackage {

inline constexpr std::string_view uti = "app.tarvik.viruviredaro.tarvikapp";
inline constexpr std::string_view ext = "tarvikapp";
inline constexpr int schemaVersion = 1;
// The shared-mime-info type registered for package files, a sub-class of JSON.
inline constexpr std::string_view contentType = "application/x-tarvikapp";
// A package is outside input; a larger file is refused unread.
inline constexpr std::size_t maximumFileSize = 16 * 1024 * 1024;

// A package that cannot be read for a reason of its own, not of its JSON: too large, or a
// wrapped document that is no object.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's name with "/" and control characters as "-", trimmed, cut to 200 bytes on a
// whole character, "App" when nothing is left, then ".tarvikapp".
std::string fileName(const TarvikAppDocument& document);
// The document writer's output; throws its TarvikAppDocumentEncodingError.
std::string encode(const TarvikAppDocument& document);
// Writes the package atomically into the temporary folder and returns its address.
std::filesystem::path write(const TarvikAppDocument& document);
// Reads with repair; throws the first DecodeError, or ReadError, or TarvikDocumentBudget::Refusal
// for a document that makes more than a window may build.
TarvikAppDocument read(std::string_view bytes);
// Throws FileError when the file cannot be loaded, ReadError when it is too large, and what `read`
// throws.
TarvikAppDocument readFrom(const std::filesystem::path& file);

} // namespace TarvikAppPackage
