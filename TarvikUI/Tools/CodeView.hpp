#pragma once

#include "TarvikUI/AppDocument/SourceFile.hpp"
#include "TarvikViews/View.hpp"

// One source file's text as code, in the code font, unwrapped and scrolling both ways.
struct TarvikCodeView {
    TarvikSourceFile file;

    explicit TarvikCodeView(TarvikSourceFile file) : file(std::move(file)) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
