#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Formulas in the small subset of LaTeX that agents write: read into a tree, and given a one-line
// Unicode form (inline text, chart titles) and a plain form with "^", "_" and "/" (copying).
// Reading never fails: every text has a reading.
struct TarvikOrbFormula {
    class Node {
    public:
        enum class Kind { row, symbol, fraction, script, root, literal };

        static Node row(std::vector<Node> children);
        static Node symbol(std::string text);
        static Node literal(std::string text);
        static Node fraction(Node numerator, Node denominator);
        static Node script(Node base, std::shared_ptr<const Node> above, std::shared_ptr<const Node> below);
        static Node root(Node radicand, std::shared_ptr<const Node> degree);

        Kind kind() const { return m_kind; }
        const std::vector<Node>& children() const { return m_children; } // row
        const std::string& text() const { return m_text; }               // symbol, literal
        const Node& numerator() const { return *m_first; }
        const Node& denominator() const { return *m_second; }
        const Node& base() const { return *m_first; }
        const Node* above() const { return m_second.get(); }
        const Node* below() const { return m_third.get(); }
        const Node& radicand() const { return *m_first; }
        const Node* degree() const { return m_second.get(); }

        friend bool operator==(const Node& left, const Node& right);

    private:
        Kind m_kind = Kind::row;
        std::string m_text;
        std::vector<Node> m_children;
        std::shared_ptr<const Node> m_first;  // numerator, base or radicand
        std::shared_ptr<const Node> m_second; // denominator, above or degree
        std::shared_ptr<const Node> m_third;  // below
    };

    // Groups and arguments nested deeper than this are not read: the whole text then reads as
    // one symbol of itself, so no formula can exhaust the stack of the reader or of its drawing.
    static constexpr int maximumNesting = 64;
    // Longer texts are not read as formulas either: they too read as one symbol of themselves.
    static constexpr std::size_t maximumLength = 4096;

    static Node parse(std::string_view text);
    // The spaced one-line form of the text's formula ("inline" is a C++ keyword); a text nested too
    // deep or too long is given back as is.
    static std::string inlineText(std::string_view text);
    static std::string spaced(std::string_view text);
    static std::string plain(const Node& node);
};
