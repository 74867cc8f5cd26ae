#pragma once

// The brain of the sample tree a benchmark's argument names, built as opening it as a folder
// builds it, with the content hashes of the files it was built from.
#include "BrainTrees.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikServices/Brain/BrainBuilder.hpp"

#include <map>
#include <optional>
#include <string>

namespace tarvik::bench {

struct TreeBrain {
    TarvikBrain brain;
    std::map<std::string, std::string> hashes;
};

inline std::optional<TreeBrain> treeBrain(benchmark::State& state)
{
    const auto root = treeFor(state);
    if (!root)
        return std::nullopt;
    const TarvikAppDocument document = TarvikMacModel::sourceDocument(*root);
    auto hashes = TarvikBrainBuilder::fileHashes(*document.sources);
    TarvikBrain brain = TarvikBrainBuilder::brain(document, hashes, tarvik::Uuid::random(), "", "working copy");
    return TreeBrain{std::move(brain), std::move(hashes)};
}

} // namespace tarvik::bench
