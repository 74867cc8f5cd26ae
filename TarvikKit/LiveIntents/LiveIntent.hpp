#pragma once

#include <string>

// What a message typed while agents work means for the work in progress.
class TarvikLiveIntent {
public:
    enum class Case { newWork, extend, modify, override, question, interrupt, cancel, resume };

    static TarvikLiveIntent newWork(std::string text) { return {Case::newWork, std::move(text)}; }
    // More work added to what is running; planned like new work.
    static TarvikLiveIntent extend(std::string text) { return {Case::extend, std::move(text)}; }
    static TarvikLiveIntent modify(std::string text) { return {Case::modify, std::move(text)}; }
    static TarvikLiveIntent override(std::string text) { return {Case::override, std::move(text)}; }
    static TarvikLiveIntent question(std::string text) { return {Case::question, std::move(text)}; }
    static TarvikLiveIntent interrupt() { return {Case::interrupt, "stop"}; }
    static TarvikLiveIntent cancel() { return {Case::cancel, "cancel"}; }
    static TarvikLiveIntent resume() { return {Case::resume, "continue"}; }

    Case kind() const { return m_case; }
    // The message for the cases that carry one; "stop", "cancel" and "continue" for the others.
    const std::string& text() const { return m_text; }
    // Stop and cancel jump the queue.
    bool isUrgent() const { return m_case == Case::interrupt || m_case == Case::cancel; }

    friend bool operator==(const TarvikLiveIntent&, const TarvikLiveIntent&) = default;

private:
    TarvikLiveIntent(Case c, std::string text) : m_case(c), m_text(std::move(text)) {}

    Case m_case;
    std::string m_text;
};
