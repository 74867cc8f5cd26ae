#pragma once

#include <string>

// What a message typed while agents work means for the work in progress.
class TarvikLiveIntent {
public:
    enum class Kind { newWork, extend, modify, override, question, interrupt, cancel, resume };

    static TarvikLiveIntent newWork(std::string text) { return {Kind::newWork, std::move(text)}; }
    // More work added to what is running; planned like new work.
    static TarvikLiveIntent extend(std::string text) { return {Kind::extend, std::move(text)}; }
    static TarvikLiveIntent modify(std::string text) { return {Kind::modify, std::move(text)}; }
    static TarvikLiveIntent override(std::string text) { return {Kind::override, std::move(text)}; }
    static TarvikLiveIntent question(std::string text) { return {Kind::question, std::move(text)}; }
    static TarvikLiveIntent interrupt() { return {Kind::interrupt, "stop"}; }
    static TarvikLiveIntent cancel() { return {Kind::cancel, "cancel"}; }
    static TarvikLiveIntent resume() { return {Kind::resume, "continue"}; }

    Kind kind() const { return m_kind; }
    // The message for the cases that carry one; "stop", "cancel" and "continue" for the others.
    const std::string& text() const { return m_text; }
    // Stop and cancel jump the queue.
    bool isUrgent() const { return m_kind == Kind::interrupt || m_kind == Kind::cancel; }

    friend bool operator==(const TarvikLiveIntent&, const TarvikLiveIntent&) = default;

private:
    TarvikLiveIntent(Kind c, std::string text) : m_kind(c), m_text(std::move(text)) {}

    Kind m_kind;
    std::string m_text;
};
