#pragma once

#include <cstdio>
#include <string>

namespace tarvik::testing {

// Everything written to `file` (a temporary file a launch printed to), read from its start; the
// file is closed.
inline std::string writtenTextClosing(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

} // namespace tarvik::testing
