#pragma once

#include "TarvikKit/Media/MediaKind.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>

// One file the generation service made, as its link on the service.
struct TarvikMediaArtifact {
    tarvik::Uuid id;
    TarvikMediaKind kind = TarvikMediaKind::image;
    std::string url;
    // The description exactly as the client was given it.
    std::string prompt;
    std::string model;
    tarvik::Date created;

    friend bool operator==(const TarvikMediaArtifact&, const TarvikMediaArtifact&) = default;
};

// Every key is required; a kind other than the four raw names fails the read.
template <>
struct tarvik::json::Coding<TarvikMediaArtifact> {
    static Value encode(const TarvikMediaArtifact& value);
    static TarvikMediaArtifact decode(const Value& value, const Path& path);
};
