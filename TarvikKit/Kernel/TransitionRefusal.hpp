#pragma once

#include <exception>
#include <string>

class TarvikAgentState;

// The answer to a lifecycle move the transition table forbids. Returned as a value; it derives from
// std::exception only so that a caller that wants to can throw it.
class TarvikTransitionRefusal : public std::exception {
public:
    TarvikTransitionRefusal(std::string from, std::string to, std::string because);
    // Stores the two states by their names.
    TarvikTransitionRefusal(const TarvikAgentState& from, const TarvikAgentState& to, std::string because);

    std::string from;
    std::string to;
    std::string because;

    // "running → completed refused: that is not a step this state can take"
    std::string description() const;
    const char* what() const noexcept override;

    friend bool operator==(const TarvikTransitionRefusal& a, const TarvikTransitionRefusal& b)
    {
        return a.from == b.from && a.to == b.to && a.because == b.because;
    }

private:
    std::string m_what; // the description as built, for what()
};
