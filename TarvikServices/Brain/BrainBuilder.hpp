#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <map>
#include <string>
#include <vector>

struct TarvikAppDocument;
struct TarvikSourceFile;

// Derives a project's brain from an app document: every code file a component, linked by the
// files it imports or names; or, without code, the document's collections and screens.
namespace TarvikBrainBuilder {

TarvikBrain brain(const TarvikAppDocument& from, const tarvik::Uuid& projectID, const std::string& brief,
                  const std::string& sourceRef, const tarvik::Clock& clock = tarvik::SystemClock::shared());
// The same from `fileHashes` of the document's sources made already, as by a caller that checks the
// brain's states against the same files: hashing every file is much of a build.
TarvikBrain brain(const TarvikAppDocument& from, const std::map<std::string, std::string>& hashes,
                  const tarvik::Uuid& projectID, const std::string& brief, const std::string& sourceRef,
                  const tarvik::Clock& clock = tarvik::SystemClock::shared());
// A brain with each of its components' states against the files it was built from.
struct TarvikBuiltBrain {
    TarvikBrain brain;
    std::map<std::string, TarvikBrainState> states;
};
// The same as `brain(from, hashes, …)` with `brain.states(TarvikFileView::known(hashes))`, as opening
// a folder shows them; what the build has just fingerprinted from `hashes` is not fingerprinted
// again to be checked against them.
TarvikBuiltBrain brainWithStates(const TarvikAppDocument& from, const std::map<std::string, std::string>& hashes,
                                 const tarvik::Uuid& projectID, const std::string& brief, const std::string& sourceRef,
                                 const tarvik::Clock& clock = tarvik::SystemClock::shared());
// The content hash of every file by path; the first of two files with one path stands.
std::map<std::string, std::string> fileHashes(const std::vector<TarvikSourceFile>& of);

} // namespace TarvikBrainBuilder
