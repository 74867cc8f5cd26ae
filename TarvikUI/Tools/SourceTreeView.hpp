#pragma once

#include "TarvikServices/AppDocument/SourceFile.hpp"
#include "TarvikServices/AppDocument/SourceTree.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

// A project's files as their folder tree. Folders open and close, all open at first; choosing a
// file hands it to the owner. It does not scroll by itself.
struct TarvikSourceTreeView {
    std::vector<TarvikSourceTreeNode> roots;
    std::function<void(const TarvikSourceFile&)> onSelect;

    TarvikSourceTreeView(const std::vector<TarvikSourceFile>& files,
                         std::function<void(const TarvikSourceFile&)> onSelect);

    // The ids of every folder of the tree, at every depth.
    static std::set<std::string> folderIDs(const std::vector<TarvikSourceTreeNode>& roots);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
