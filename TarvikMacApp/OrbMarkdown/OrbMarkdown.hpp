#pragma once

#include "TarvikViews/Color.hpp"
#include "TarvikViews/Text.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An agent's reply shown as formatted markdown. It keeps nothing between drawings: the text is read
// into blocks, and every inline text, formula and chart read again, each time the body is built.
struct TarvikOrbMarkdown {
    // One block of a reply. Blocks never nest.
    class Block {
    public:
        enum class Kind { paragraph, heading, bullet, numbered, code, math, chart, quote, table, rule };
        struct Item {
            std::int64_t number = 0;
            std::string text;
            friend bool operator==(const Item&, const Item&) = default;
        };

        static Block paragraph(std::string text) { return withText(Kind::paragraph, std::move(text)); }
        static Block heading(int level, std::string text);
        static Block bullet(std::vector<std::string> items);
        static Block numbered(std::vector<Item> items);
        static Block code(std::optional<std::string> language, std::string body);
        static Block math(std::string source) { return withText(Kind::math, std::move(source)); }
        static Block chart(std::string source) { return withText(Kind::chart, std::move(source)); }
        static Block quote(std::string text) { return withText(Kind::quote, std::move(text)); }
        static Block table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows);
        static Block rule() { return withText(Kind::rule, {}); }

        Kind kind() const { return m_kind; }
        // The paragraph's, heading's or quote's text, the code's body, the formula's or chart's source.
        const std::string& text() const { return m_text; }
        int level() const { return m_level; }
        const std::vector<std::string>& items() const { return m_cells; } // bullet
        const std::vector<Item>& numberedItems() const { return m_numbered; }
        const std::optional<std::string>& language() const { return m_language; }
        const std::vector<std::string>& header() const { return m_cells; } // table
        const std::vector<std::vector<std::string>>& rows() const { return m_rows; }

        friend bool operator==(const Block&, const Block&) = default;

    private:
        static Block withText(Kind kind, std::string text);

        Kind m_kind = Kind::paragraph;
        std::string m_text;
        int m_level = 0;
        std::vector<std::string> m_cells;
        std::vector<Item> m_numbered;
        std::optional<std::string> m_language;
        std::vector<std::vector<std::string>> m_rows;
    };

    // A reply that grows at its end, as it streams. The blocks before the last blank line that
    // stands between blocks are final, since no block reads back past one: each piece reads again
    // only from there.
    class Reader {
    public:
        void append(std::string_view piece);
        const std::string& text() const { return m_text; }
        // The final blocks (which only grow) and those after them, which later text may change.
        const std::shared_ptr<std::vector<Block>>& settled() const { return m_settled; }
        const std::vector<Block>& open() const { return m_open; }
        // How many bytes the block reading has been given in all.
        std::size_t bytesRead() const { return m_bytesRead; }

    private:
        std::string m_text;
        std::shared_ptr<std::vector<Block>> m_settled = std::make_shared<std::vector<Block>>();
        std::size_t m_settledEnd = 0;
        std::vector<Block> m_open;
        std::size_t m_bytesRead = 0;
    };

    std::string text;
    tarvik::views::Color tint;
    // When set, the blocks come from this reader, whose text is `text`.
    std::shared_ptr<const Reader> reader = nullptr;

    // The reply's blocks, in order. Never fails: what is not understood is paragraph text.
    static std::vector<Block> blocks(std::string_view text);
    // The text of a block with its inline formulas set in their one-line form and its inline
    // markdown read into styled runs ("inline" is a C++ keyword). Links open only for http,
    // https and mailto addresses; any other is shown as plain text.
    static tarvik::views::Text inlineText(std::string_view text);

    // The proposed file extension of code in a language ("txt" when there is none or it is unknown).
    static std::string fileExtension(const std::optional<std::string>& language);
    using Cells = std::vector<std::string>;
    static std::string tabular(const Cells& header, const std::vector<Cells>& rows, std::string_view separator);
    static std::string csv(const Cells& header, const std::vector<Cells>& rows);
    static std::string markdownTable(const Cells& header, const std::vector<Cells>& rows);

    tarvik::views::View body() const;

    friend bool operator==(const TarvikOrbMarkdown&, const TarvikOrbMarkdown&) = default;

private:
    // Where reading may start again: after a blank line between blocks, with the blocks before it.
    struct Restart {
        std::size_t offset = 0;
        std::size_t blocks = 0;
    };
    static std::vector<Block> blocks(std::string_view text, std::optional<Restart>* restart);
    // Reads one block of each kind from the lines of a reply.
    struct BlockReaders;

    static bool isSeparatorRow(std::string_view line);
    static Cells cells(std::string_view line);
    static std::optional<std::string_view> bulletBody(std::string_view trimmed);
    static std::optional<Block::Item> numberedBody(std::string_view trimmed);

    // The text with its formulas between the marks set in their one-line form; nothing when it
    // holds none.
    static std::optional<std::string> replace(std::string_view text, std::string_view open, std::string_view close);
    static std::optional<std::string> replaceDollars(std::string_view text);

    tarvik::views::View view(const Block& block) const;
    tarvik::views::View marker(const std::string& mark, tarvik::views::Text text) const;
    std::vector<tarvik::views::View> tableRow(const Cells& cells, bool isHeader, std::size_t columns) const;
};
