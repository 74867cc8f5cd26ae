#pragma once

#include <string>

// A tool offered to a model: its name, what it does, and its argument schema as JSON text.
struct TarvikToolSchema {
    std::string name;
    std::string summary;
    std::string parametersJSON;
    friend bool operator==(const TarvikToolSchema&, const TarvikToolSchema&) = default;
};
