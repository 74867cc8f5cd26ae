#pragma once

#include <string>

// One source file of a project, by its path in the project and its text.
struct TarvikSourceFile {
    std::string path;
    std::string contents;

    friend bool operator==(const TarvikSourceFile&, const TarvikSourceFile&) = default;
};
