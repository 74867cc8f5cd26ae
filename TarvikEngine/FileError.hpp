#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <cstdint>
#include <exception>
#include <string>

#define TARVIK_ENUMERATE_FILE_ERROR_KINDS(X)                                                                           \
    X(outsideProject) X(notFound) X(notAFile) X(tooLarge) X(notText) X(exists) X(noMatch) X(ambiguous)
// The sandbox's and the file operations' error. It carries the offending path or text and no
// sentence of its own: the layer that shows it words it.
class TarvikFileError : public std::exception {
public:
    enum class Kind { TARVIK_ENUMERATE_FILE_ERROR_KINDS(TARVIK_ENUM_CASE) };

    static TarvikFileError outsideProject(std::string path) { return {Kind::outsideProject, std::move(path)}; }
    static TarvikFileError notFound(std::string path) { return {Kind::notFound, std::move(path)}; }
    static TarvikFileError notAFile(std::string path) { return {Kind::notAFile, std::move(path)}; }
    static TarvikFileError tooLarge(std::string path, std::int64_t bytes)
    {
        return {Kind::tooLarge, std::move(path), bytes};
    }
    static TarvikFileError notText(std::string path) { return {Kind::notText, std::move(path)}; }
    static TarvikFileError exists(std::string path) { return {Kind::exists, std::move(path)}; }
    static TarvikFileError noMatch(std::string text) { return {Kind::noMatch, std::move(text)}; }
    static TarvikFileError ambiguous(std::string path, std::int64_t occurrences)
    {
        return {Kind::ambiguous, std::move(path), occurrences};
    }

    Kind kind;
    // The path as the caller passed it; for `noMatch`, the text that matched nothing.
    std::string text;
    // `bytes` for `tooLarge`, `occurrences` for `ambiguous`, 0 otherwise.
    std::int64_t count = 0;

    const char* what() const noexcept override;

    friend bool operator==(const TarvikFileError& a, const TarvikFileError& b)
    {
        return a.kind == b.kind && a.text == b.text && a.count == b.count;
    }

private:
    TarvikFileError(Kind kind, std::string text, std::int64_t count = 0)
        : kind(kind), text(std::move(text)), count(count)
    {}
};

TARVIK_ENUM_NAMES(TarvikFileError::Kind, TARVIK_ENUMERATE_FILE_ERROR_KINDS)
