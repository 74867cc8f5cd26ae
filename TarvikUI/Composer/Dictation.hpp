#pragma once

#include "TarvikViews/Observation.hpp"

#include <memory>
#include <string>
#include <vector>

// The composer's speech-to-text controller as the composer reads it: its phase, its running
// transcript and the waveform's bars.
class TarvikDictation : public std::enable_shared_from_this<TarvikDictation> {
public:
    struct Phase {
        enum class Kind { unavailable, idle, requesting, listening };
        Kind kind = Kind::idle;
        std::string message;

        static Phase unavailable(std::string message) { return {Kind::unavailable, std::move(message)}; }
        static Phase idle() { return {Kind::idle, {}}; }
        static Phase requesting() { return {Kind::requesting, {}}; }
        static Phase listening() { return {Kind::listening, {}}; }
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    static constexpr std::size_t barCount = 28;
    static constexpr double restingLevel = 0.15;

    static std::shared_ptr<TarvikDictation> make();

    const Phase& phase() const { return m_phase.get(); }
    const std::string& transcript() const { return m_transcript.get(); }
    const std::vector<double>& levels() const { return m_levels.get(); }
    bool isArmed() const;
    bool isListening() const;

    void start();
    void stop();
    void cancel();
    void disarm() { cancel(); }

private:
    tarvik::views::Tracked<Phase> m_phase{Phase::idle()};
    tarvik::views::Tracked<std::string> m_transcript;
    tarvik::views::Tracked<std::vector<double>> m_levels{std::vector<double>(barCount, restingLevel)};
};
