#pragma once

#include "TarvikServices/AppDocument/AppDocument.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

// The apps the builder makes are the person's own and are kept with the rest of their things: each
// in a package folder of its own in the application's data folder, "Apps/<name>/" ("<name> 2/" and
// on when that name is taken), which no other app, example or build writes into. A revision
// replaces the package's document and keeps the one it replaced in the folder's "Versions/".
namespace TarvikMadeApps {

// Where the package folders are: "Apps" in the application's data folder.
std::filesystem::path folder();

// Makes a new package folder named after the document, writes `bytes` (the document's package) into
// it under the package's file name and answers the package file. Throws FileError, or
// std::filesystem::filesystem_error when no folder can be made.
std::filesystem::path keepNew(const TarvikAppDocument& document, std::string_view bytes);

// Whether `package` is the package file of one of the made apps' folders.
bool isKept(const std::filesystem::path& package);

// Writes `bytes` over the kept `package`, having kept what it held as the next version in its
// folder's "Versions/" ("1.tarvikapp", "2.tarvikapp", …); answers that version's file, none when
// the package held nothing yet. Throws FileError.
std::optional<std::filesystem::path> revise(const std::filesystem::path& package, std::string_view bytes);

} // namespace TarvikMadeApps
