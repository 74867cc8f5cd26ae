#pragma once

#include "TarvikUI/AppDocument/SourceFile.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// A project's files as their folder tree, every folder open; pressing a file reports it.
struct TarvikSourceTreeView {
    std::vector<TarvikSourceFile> files;
    std::function<void(const TarvikSourceFile&)> onOpen;

    TarvikSourceTreeView(std::vector<TarvikSourceFile> files, std::function<void(const TarvikSourceFile&)> onOpen)
        : files(std::move(files)), onOpen(std::move(onOpen))
    {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
