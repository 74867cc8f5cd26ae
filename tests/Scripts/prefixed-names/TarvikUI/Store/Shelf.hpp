// A stand-in for the check of names: a plain folder, and a comment that mentions
// namespace TarvikKit without opening it; neither is an offence.
#pragma once

namespace tarvik {
struct Shelf {};
} // namespace tarvik
