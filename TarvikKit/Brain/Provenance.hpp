#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where a fact of the brain came from: told by a person, computed from source files, or guessed.
#define TARVIK_ENUMERATE_PROVENANCE_KIND(X) X(stated) X(derived) X(inferred)
enum class TarvikProvenanceKind { TARVIK_ENUMERATE_PROVENANCE_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikProvenanceKind, TARVIK_ENUMERATE_PROVENANCE_KIND)

// How a fact of the brain stands against the current files.
#define TARVIK_ENUMERATE_BRAIN_STATE(X) X(verified) X(unverified) X(orphaned)
enum class TarvikBrainState { TARVIK_ENUMERATE_BRAIN_STATE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikBrainState, TARVIK_ENUMERATE_BRAIN_STATE)

// The current files facts are tested against: content hash by path, or no view at all.
struct TarvikFileView {
    std::optional<std::map<std::string, std::string>> hashes{}; // none: unknown

    static TarvikFileView known(std::map<std::string, std::string> hashes) { return {std::move(hashes)}; }
    static TarvikFileView unknown() { return {}; }

    friend bool operator==(const TarvikFileView&, const TarvikFileView&) = default;
};

// The origin of one fact, with a fingerprint of the files a derived fact was computed from.
struct TarvikProvenance {
    TarvikProvenanceKind kind = TarvikProvenanceKind::stated;
    tarvik::Date at{};
    std::optional<std::string> sourceRef{};
    std::optional<std::string> fingerprint{};
    std::vector<std::string> inputs{};

    static TarvikProvenance stated(tarvik::Date at, std::optional<std::string> sourceRef);
    TarvikBrainState state(const TarvikFileView& view) const;

    friend bool operator==(const TarvikProvenance&, const TarvikProvenance&) = default;
};

template <>
struct tarvik::json::Coding<TarvikProvenance> {
    static Value encode(const TarvikProvenance& provenance);
    static TarvikProvenance decode(const Value& value, const Path& path);
};

// The SHA-256 fingerprints of files: "sha256:" and 64 digits for a set of files, the bare digits
// for one file's text.
namespace TarvikFingerprint {

std::string of(std::vector<std::pair<std::string, std::string>> pairs);
std::string of(const std::vector<std::string>& inputs, const std::map<std::string, std::string>& hashes);
std::string ofContents(std::string_view text);

} // namespace TarvikFingerprint
