#pragma once

#include "TarvikKit/Brain/Brain.hpp"

#include <optional>
#include <string>
#include <string_view>

// The brain document as text, without building a JSON value first: a large brain has tens of
// thousands of records, and going through the shared document model costs several times reading
// the files it came from.
namespace TarvikBrainText {

// Compact JSON, byte for byte what the shared coding writes for the same brain, but that a text
// which is not UTF-8 (a file's name may not be) is written so that it reads back as it was: each
// byte that does not decode as a NUL and its two hexadecimal digits, which no name can hold.
std::string write(const TarvikBrain& brain);

// Reads a brain document exactly as the shared coding does, with its errors (DecodeError with the
// key path), and every text that `write` escaped as it was.
TarvikBrain read(std::string_view text);

// The fast reading of a document as `write` makes it; nothing whenever the shared coding could
// answer otherwise (a key missing, mistyped or repeated, a number it would convert), and then
// `read` takes the document again the slow way.
std::optional<TarvikBrain> readWritten(std::string_view text);

} // namespace TarvikBrainText
