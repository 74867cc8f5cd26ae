#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The sandbox's and the file operations' error. It carries the offending path or text and no
// sentence of its own: the layer that shows it words it.
class TarvikFileError : public std::exception {
public:
    enum class Case { outsideProject, notFound, notAFile, tooLarge, notText, exists, noMatch, ambiguous };

    static TarvikFileError outsideProject(std::string path) { return {Case::outsideProject, std::move(path)}; }
    static TarvikFileError notFound(std::string path) { return {Case::notFound, std::move(path)}; }
    static TarvikFileError notAFile(std::string path) { return {Case::notAFile, std::move(path)}; }
    static TarvikFileError tooLarge(std::string path, std::int64_t bytes)
    {
        return {Case::tooLarge, std::move(path), bytes};
    }
    static TarvikFileError notText(std::string path) { return {Case::notText, std::move(path)}; }
    static TarvikFileError exists(std::string path) { return {Case::exists, std::move(path)}; }
    static TarvikFileError noMatch(std::string text) { return {Case::noMatch, std::move(text)}; }
    static TarvikFileError ambiguous(std::string path, std::int64_t occurrences)
    {
        return {Case::ambiguous, std::move(path), occurrences};
    }

    Case kind;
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
    TarvikFileError(Case kind, std::string text, std::int64_t count = 0)
        : kind(kind), text(std::move(text)), count(count)
    {}
};
