#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

// Inline markdown read into styled runs: emphasis and strong emphasis ("*", "_"), strikethrough
// ("~", "~~"), code spans, inline links and autolinks, backslash escapes. Block syntax is not
// interpreted and white space, line breaks included, is kept as written.
struct InlineMarkdown {
    // One run, as a look into the `Runs` it was read from: valid while they live.
    struct Run {
        std::string_view text;
        bool bold = false;
        bool italic = false;
        bool code = false;
        bool strikethrough = false;
        std::string_view link; // empty: not a link

        friend bool operator==(const Run&, const Run&) = default;
    };

    // The runs of one text, held in little more than the text itself: the characters shown, all
    // runs joined, then a byte of look and the length of each run, and each link's destination
    // once for the runs it spans. Ordinary prose changes style every few words, so runs held one
    // object each would weigh many times the text.
    class Runs {
    public:
        class Iterator {
        public:
            using iterator_category = std::input_iterator_tag;
            using value_type = Run;
            using difference_type = std::ptrdiff_t;
            using pointer = const Run*;
            using reference = const Run&;

            Iterator() = default;
            const Run& operator*() const { return m_run; }
            const Run* operator->() const { return &m_run; }
            Iterator& operator++();
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++*this;
                return before;
            }
            friend bool operator==(const Iterator& left, const Iterator& right) { return left.m_at == right.m_at; }

        private:
            friend class Runs;
            Iterator(const Runs& runs, std::size_t at);
            void read();

            const Runs* m_runs = nullptr;
            std::size_t m_at = 0;   // where the current run's look lies in the shape
            std::size_t m_next = 0; // where the next one's does
            std::size_t m_textAt = 0;
            std::size_t m_destinationAt = 0;
            Run m_run;
        };

        Runs() = default;
        Iterator begin() const { return Iterator(*this, 0); }
        Iterator end() const { return Iterator(*this, m_shape.size()); }
        std::size_t size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        // The characters a reader sees: every run's text joined.
        std::string_view plainText() const { return m_text; }
        // The runs one by one; they look into these runs, so a list of temporary ones is refused.
        std::vector<Run> list() const& { return {begin(), end()}; }
        std::vector<Run> list() && = delete;

    private:
        friend struct InlineMarkdown;
        Runs(std::string text, std::string shape, std::string destinations, std::size_t count)
            : m_text(std::move(text)),
              m_shape(std::move(shape)),
              m_destinations(std::move(destinations)),
              m_count(count)
        {}

        std::string m_text;
        std::string m_shape;
        std::string m_destinations;
        std::size_t m_count = 0;
    };

    static Runs parse(std::string_view text);
    // Where the code spans of a text lie, backticks included, as byte ranges [begin, end) in
    // order: what a reader of the text must leave as written.
    static std::vector<std::pair<std::size_t, std::size_t>> codeSpans(std::string_view text);
};

} // namespace tarvik
