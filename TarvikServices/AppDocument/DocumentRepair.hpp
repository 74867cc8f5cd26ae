#pragma once

#include <string_view>

struct TarvikAppDocument;

// Reads an app document that a model, a file or a shared app wrote almost right: on each failed
// read it patches the parsed JSON at the failing place (recasting the value, moving a positional
// payload under its name, removing the member, or removing the array element around it) and
// reads again, at most 200 times, each kind of patch at most once per place.
namespace TarvikDocumentRepair {

inline constexpr int maximumRepairs = 200;

// Throws the DecodeError of the first reading when the text cannot be read or mended.
TarvikAppDocument decode(std::string_view json);

} // namespace TarvikDocumentRepair
