#pragma once

#include "TarvikViews/View.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::views {

// A run of text with its own attributes; unset attributes come from the environment.
struct TextRun {
    std::string text = {};
    std::optional<Font> font = std::nullopt;
    std::optional<Font::Weight> weight = std::nullopt;
    std::optional<Color> color = std::nullopt;
    bool italic = false;
    bool code = false;
    bool strikethrough = false;
    bool underline = false;
    std::optional<std::string> link = std::nullopt;
    std::optional<double> tracking = std::nullopt;
    bool monospacedDigit = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Text shown verbatim, or made of attributed runs (concatenate with +).
class Text : public View {
public:
    explicit Text(std::string text);
    explicit Text(const char* text) : Text(std::string(text)) {}
    explicit Text(std::vector<TextRun> runs);

    // Inline markdown: emphasis, strong emphasis, strikethrough, code spans, links and escapes.
    // Delimiters that find no partner show as written; white space and line breaks are kept.
    static Text markdown(std::string_view source);

    Text font(Font font) const;
    Text fontWeight(Font::Weight weight) const;
    Text bold() const { return fontWeight(Font::Weight::bold); }
    Text italic() const;
    Text strikethrough() const;
    Text underline() const;
    Text foregroundColor(Color color) const;
    Text foregroundStyle(Color color) const { return foregroundColor(color); }
    Text tracking(double tracking) const;
    Text monospacedDigit() const;

    // This text shown as the start of `whole`, as a text being revealed is: the whole is laid out
    // once for a width and its lines reused as far as the two read alike, so that each step of the
    // reveal shapes a line or two rather than all it shows. It looks exactly as this text alone
    // does. Modifiers apply to both; a sum is no longer the start of anything.
    Text startOf(const Text& whole) const;

    Text operator+(const Text& other) const;

    const std::vector<TextRun>& runs() const;
    std::string plainText() const;

private:
    Text(std::vector<TextRun> runs, std::vector<TextRun> whole);
    template <class Change>
    Text changed(const Change& change) const;
    // The text this one is the start of; empty unless it is.
    const std::vector<TextRun>& whole() const;
};

// A title beside a symbol image.
View Label(std::string title, std::string systemImage);

} // namespace tarvik::views
