#include "TarvikKit/Brain/Provenance.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

TarvikProvenance TarvikProvenance::stated(tarvik::Date at, std::optional<std::string> sourceRef)
{
    return {TarvikProvenanceKind::stated, at, std::move(sourceRef), std::nullopt, {}};
}

TarvikBrainState TarvikProvenance::state(const TarvikFileView& view) const
{
    if (kind != TarvikProvenanceKind::derived || !fingerprint || inputs.empty() || !view.hashes)
        return TarvikBrainState::verified;
    const auto& hashes = *view.hashes;
    if (std::none_of(inputs.begin(), inputs.end(), [&](const std::string& path) { return hashes.contains(path); }))
        return TarvikBrainState::orphaned;
    return TarvikFingerprint::of(inputs, hashes) == *fingerprint ? TarvikBrainState::verified
                                                                 : TarvikBrainState::unverified;
}

namespace TarvikFingerprint {

namespace {

// A path and its file's hash as the digest takes them, each ended by a zero byte.
void addPair(tarvik::Sha256& digest, std::string_view path, std::string_view hash)
{
    static constexpr char zero[1] = {'\0'};
    digest.update(path);
    digest.update({zero, 1});
    digest.update(hash);
    digest.update({zero, 1});
}

} // namespace

std::string of(std::vector<std::pair<std::string, std::string>> pairs)
{
    // Ordered by the normalised path, so that the same name typed composed or decomposed sorts alike;
    // UTF-8 byte order is the order of Unicode scalar values.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(pairs.size());
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        const std::string& path = pairs[index].first;
        // ASCII text is its own normal form; only other paths need the normaliser.
        const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return (c & 0x80) == 0; });
        keys.emplace_back(ascii ? path : tarvik::text::nfc(path), index);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    tarvik::Sha256 digest;
    for (const auto& [key, index] : keys)
        addPair(digest, pairs[index].first, pairs[index].second);
    return "sha256:" + digest.finishHex();
}

std::string of(const std::vector<std::string>& inputs, const std::map<std::string, std::string>& hashes)
{
    // Most facts come from one file, and a folder's thousands of them are each fingerprinted when
    // built and again when checked: one pair needs no order and no copies.
    if (inputs.size() == 1) {
        const auto found = hashes.find(inputs.front());
        tarvik::Sha256 digest;
        addPair(digest, inputs.front(), found == hashes.end() ? std::string_view() : found->second);
        return "sha256:" + digest.finishHex();
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(inputs.size());
    for (const std::string& path : inputs) {
        const auto found = hashes.find(path);
        pairs.emplace_back(path, found == hashes.end() ? std::string() : found->second);
    }
    return of(std::move(pairs));
}

std::string ofContents(std::string_view text)
{
    return tarvik::sha256Hex(text);
}

} // namespace TarvikFingerprint

namespace tarvik::json {

Value Coding<TarvikProvenance>::encode(const TarvikProvenance& provenance)
{
    return ObjectWriter()
        .set("kind", provenance.kind)
        .set("at", provenance.at)
        .set("sourceRef", provenance.sourceRef)
        .set("fingerprint", provenance.fingerprint)
        .set("inputs", provenance.inputs)
        .take();
}

TarvikProvenance Coding<TarvikProvenance>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<TarvikProvenanceKind>("kind"), object.required<Date>("at"),
            object.optional<std::string>("sourceRef"), object.optional<std::string>("fingerprint"),
            object.required<std::vector<std::string>>("inputs")};
}

} // namespace tarvik::json
