#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The QR code of a text: a square of dark and light modules, row by row.
struct TarvikQRCode {
    int size = 0;
    std::vector<bool> dark;

    bool isDark(int row, int column) const { return dark[static_cast<std::size_t>(row * size + column)]; }

    // Medium error correction; none for a text too long for any QR code.
    static std::optional<TarvikQRCode> encode(std::string_view text);
};

// The code drawn as square black modules on white, each a whole number of points wide so that no
// module edge is smoothed, with a quiet zone of two modules, centred in the offered square.
struct TarvikQRCodeView {
    TarvikQRCode code;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
