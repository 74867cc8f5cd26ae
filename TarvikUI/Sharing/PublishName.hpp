#pragma once

#include "TarvikKit/Sharing/ShareCodes.hpp"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

// The rules of a name under which an app is published on the web: how typed text becomes a
// candidate, what makes a candidate unusable, the name proposed for a document, and the host name
// it is served under. Counts and cuts are in user-perceived characters.
struct TarvikPublishName {
    TarvikPublishName() = delete;

    // The rule itself is the backend's too (ShareCodes.hpp), so the two always agree.
    static constexpr std::size_t minLength = tarvik::shareCodes::minNameLength;
    static constexpr std::size_t maxLength = tarvik::shareCodes::maxNameLength;
    static constexpr std::size_t maxHostLabelBytes = tarvik::shareCodes::maxHostLabelBytes;

    using Problem = tarvik::shareCodes::NameProblem;

    // The maker's web domain.
    static std::string suffix();
    // Shown right after the name field: ".", the domain, a space and "→".
    static std::string servedSuffix();

    static std::string normalise(std::string_view text);
    static std::optional<Problem> problem(std::string_view name);
    static std::string suggestion(std::string_view documentName);
    // The host name the name is served under: its UTS #46 ASCII form ("café" gives "xn--caf-dma"),
    // ".", and the domain. A name without such a form (which `problem` reports) is used as given.
    static std::string host(std::string_view name);
    // The UTS #46 ASCII form of a name as one host label; none when it has no valid one.
    static std::optional<std::string> asciiLabel(std::string_view name);

    static std::string message(Problem problem);
};

// The publishing owner's failure: a finished sentence, shown as it is.
struct TarvikPublishFailure : std::exception {
    explicit TarvikPublishFailure(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
    friend bool operator==(const TarvikPublishFailure& a, const TarvikPublishFailure& b)
    {
        return a.message == b.message;
    }
};
