/*
 * Splits a command line into words and operators in one pass from left to right. One cursor moves
 * through the text: tokens() looks at the character under it and either skips it, matches an
 * operator from the table or hands over to readWord(), which calls further readers for double
 * quotes, $'…' and dollar signs. Here-documents take two steps: their delimiters are queued while
 * the line is read, and their text is skipped once its line break arrives. Doubts about the
 * reading go into the caller's flag and do not stop the pass.
 */
#include "TarvikMacApp/AgentTools/ShellTokens.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>

namespace tarvik::shellCommand {
namespace {

struct Operator {
    std::string_view text;
    Token::Kind kind;
};

// Longest first, so that "&&" is never read as two "&".
constexpr std::array<Operator, 24> shellOperators{{
    {";;&", Token::Kind::separator},    {"&>>", Token::Kind::redirection}, {"<<<", Token::Kind::redirection},
    {"<<-", Token::Kind::hereDocument}, {"&&", Token::Kind::separator},    {"||", Token::Kind::separator},
    {";;", Token::Kind::separator},     {";&", Token::Kind::separator},    {"|&", Token::Kind::separator},
    {"&>", Token::Kind::redirection},   {">>", Token::Kind::redirection},  {">|", Token::Kind::redirection},
    {">&", Token::Kind::redirection},   {"<&", Token::Kind::redirection},  {"<>", Token::Kind::redirection},
    {"<<", Token::Kind::hereDocument},  {";", Token::Kind::separator},     {"&", Token::Kind::separator},
    {"|", Token::Kind::separator},      {"(", Token::Kind::separator},     {")", Token::Kind::separator},
    {"<", Token::Kind::redirection},    {">", Token::Kind::redirection},   {"\n", Token::Kind::separator},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Each character named here must be a blank or start an entry in shellOperators. readWord() stops
// at such a character without moving, so one that nothing else consumed would keep the loop in
// tokens() on the same spot for good.
bool endsWord(char c)
{
    return isBlank(c) || std::string_view(";&|()<>\n").find(c) != std::string_view::npos;
}

class Lexer {
public:
    Lexer(std::string_view text, bool& decidedWhileRunning) : m_text(text), m_decided(decidedWhileRunning) {}

    std::vector<Token> tokens()
    {
        std::vector<Token> tokens;
        bool delimiterNext = false; // the next word ends a here-document
        bool delimiterTabs = false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (isBlank(c)) {
                ++m_at;
            } else if (c == '\\' && next() == '\n') {
                // A line continued between two words. Left to readWord(), the pair would come back
                // as an empty word when a blank follows it.
                m_at += 2;
            } else if (c == '#') {
                // Stops at the line break, not after it, so that the break still becomes a
                // separator and starts the skipping of here-documents, as in "cat <<EOF # note".
                m_at = std::min(m_text.find('\n', m_at), m_text.size());
            } else if ((c == '<' || c == '>') && next() == '(') {
                // A process substitution runs a command of its own; it is read as one all the same.
                m_decided = true;
                // The separator makes what follows the parenthesis a command: "diff <(ls a)" gives
                // diff, a separator, ls, a and the separator for ")". This case has to come before
                // operatorHere(), which would take the "<" as a redirection.
                tokens.push_back({Token::Kind::separator, {}});
                m_at += 2;
            } else if (const auto found = operatorHere()) {
                tokens.push_back({found->kind, {std::string(found->text)}});
                m_at += found->text.size();
                if (found->kind == Token::Kind::hereDocument) {
                    delimiterNext = true;
                    delimiterTabs = found->text == "<<-";
                }
                if (found->text == "\n")
                    skipHereDocuments();
            } else {
                bool quoted = false;
                Word word = readWord(quoted);
                if (std::exchange(delimiterNext, false))
                    m_hereDocuments.push_back({word.text, quoted, delimiterTabs});
                // A number or {name} glued to a redirection says which descriptor it redirects.
                const bool descriptor =
                    !quoted && !word.text.empty() && m_at < m_text.size() &&
                    (m_text[m_at] == '<' || m_text[m_at] == '>') &&
                    (std::all_of(word.text.begin(), word.text.end(),
                                 [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }) ||
                     (word.text.starts_with('{') && word.text.ends_with('}') &&
                      isName(std::string_view(word.text).substr(1, word.text.size() - 2))));
                // Drops the descriptor: "2>log" gives the redirection and log, while in "echo 2
                // >log" the blank ends the word and 2 stays an argument.
                if (descriptor)
                    continue;
                // An extended pattern such as @(m) or +(x) is glued to its parenthesis.
                if (!quoted && m_at < m_text.size() && m_text[m_at] == '(' && !word.text.empty() &&
                    std::string_view("@!+*?").find(word.text.back()) != std::string_view::npos)
                    word.widens = true;
                tokens.push_back({Token::Kind::word, std::move(word), quoted});
            }
        }
        return tokens;
    }

private:
    struct HereDocument {
        std::string delimiter;
        bool quoted;
        bool tabs;
    };

    char next() const { return m_at + 1 < m_text.size() ? m_text[m_at + 1] : '\0'; }

    std::optional<Operator> operatorHere() const
    {
        for (const auto& candidate : shellOperators) {
            if (m_text.substr(m_at).starts_with(candidate.text))
                return candidate;
        }
        return std::nullopt;
    }

    // Reads up to the next unquoted blank or operator character. `quoted` is set when any part was
    // quoted or escaped, so a"b" counts as quoted as a whole.
    Word readWord(bool& quoted)
    {
        Word word;
        bool inBraces = false;
        while (m_at < m_text.size() && !endsWord(m_text[m_at])) {
            const char c = m_text[m_at];
            if (c == '\\') {
                if (next() != '\n') {
                    quoted = true;
                    if (m_at + 1 < m_text.size())
                        word.text += m_text[m_at + 1];
                }
                m_at = std::min(m_at + 2, m_text.size());
            } else if (c == '\'') {
                quoted = true;
                const auto close = m_text.find('\'', m_at + 1);
                // Without a closing quote `close` is npos, so the length is huge and substr cuts
                // it to what is left: the rest of the text joins the word.
                word.text += m_text.substr(m_at + 1, close - m_at - 1);
                if (close == std::string_view::npos)
                    unreadable();
                m_at = close == std::string_view::npos ? m_text.size() : close + 1;
            } else if (c == '$' && next() == '\'') {
                quoted = true;
                readAnsiQuoted(word);
            } else if (c == '$' && next() == '"') {
                ++m_at; // a translated string reads as a double-quoted one
            } else if (c == '"') {
                quoted = true;
                readDoubleQuoted(word);
            } else if (c == '$') {
                readDollar(word);
            } else {
                if (c == '`')
                    m_decided = true;
                // A bracket counts only when its partner is in the same word, so the command in "[
                // -f x ]" stays literal while "file[12]" widens.
                if (c == '*' || c == '?' || (c == '[' && closesInWord(']')))
                    word.widens = true;
                // Stays set to the end of the word: {a,b} and {1..3} widen, {} and a plain a,b do
                // not.
                if (c == '{')
                    inBraces = true;
                if (inBraces && (c == ',' || (c == '.' && next() == '.')))
                    word.widens = true;
                word.text += c;
                ++m_at;
            }
        }
        return word;
    }

    bool closesInWord(char close) const
    {
        for (auto at = m_at + 1; at < m_text.size() && !endsWord(m_text[at]); ++at) {
            if (m_text[at] == close)
                return true;
        }
        return false;
    }

    void readDoubleQuoted(Word& word)
    {
        ++m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            const char c = m_text[m_at];
            if (c == '\\' && next() == '\n') {
                m_at += 2;
            } else if (c == '\\' && std::string_view("$`\"\\").find(next()) != std::string_view::npos && next()) {
                // Only these four characters lose their backslash inside double quotes. The dollar
                // of "\$HOME" is added as text and does not mark the word, while "\d" keeps both
                // characters.
                word.text += next();
                m_at += 2;
            } else if (c == '$') {
                readDollar(word);
            } else {
                if (c == '`')
                    m_decided = true;
                word.text += c;
                ++m_at;
            }
        }
        if (m_at >= m_text.size())
            unreadable();
        else
            ++m_at;
    }

    // $'…' turns escapes such as \x72 into other characters; only a plain one is read.
    void readAnsiQuoted(Word& word)
    {
        auto at = m_at + 2;
        while (at < m_text.size() && m_text[at] != '\'') {
            if (m_text[at] == '\\') {
                // The character after the backslash is added as it stands, which also keeps \'
                // from ending the string.
                unreadable();
                ++at;
            }
            if (at < m_text.size())
                word.text += m_text[at++];
        }
        if (at >= m_text.size())
            unreadable();
        m_at = std::min(at + 1, m_text.size());
    }

    // Adds only the dollar; what follows is read as ordinary text, so $HOME comes out as "$HOME"
    // with `expands` set. Outside quotes "$(" ends the word and the parenthesis becomes a
    // separator, so the inner command is split into tokens of its own.
    void readDollar(Word& word)
    {
        const char after = next();
        if (after == '(')
            m_decided = true;
        else if (after == '{' || after == '_' || std::isalnum(static_cast<unsigned char>(after)) ||
                 (after && std::string_view("@*#?$!-").find(after) != std::string_view::npos))
            word.expands = true;
        word.text += '$';
        ++m_at;
    }

    // The lines after a here-document's line are its text, not commands; unless its delimiter was
    // quoted, substitutions in them still run.
    void skipHereDocuments()
    {
        // The queue is emptied and served in the order of the operators: after "cat <<A <<B" the
        // lines up to A are skipped first, then those up to B. Without its delimiter a document
        // runs to the end of the text.
        for (const auto& document : std::exchange(m_hereDocuments, {})) {
            while (m_at < m_text.size()) {
                const auto end = std::min(m_text.find('\n', m_at), m_text.size());
                std::string_view line = m_text.substr(m_at, end - m_at);
                m_at = std::min(end + 1, m_text.size());
                // For a line of nothing but tabs the search returns npos, so the size is the limit
                // and the line becomes empty.
                if (document.tabs)
                    line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
                if (line == document.delimiter)
                    break;
                if (!document.quoted &&
                    (line.find("$(") != std::string_view::npos || line.find('`') != std::string_view::npos))
                    m_decided = true;
            }
        }
    }

    void unreadable() { m_decided = true; }

    std::string_view m_text;
    std::size_t m_at = 0;
    bool& m_decided;
    std::vector<HereDocument> m_hereDocuments;
};

} // namespace

// The flag is set but not cleared here, so the caller has to initialise it and may carry one flag
// through several calls.
std::vector<Token> tokens(std::string_view command, bool& decidedWhileRunning)
{
    return Lexer(command, decidedWhileRunning).tokens();
}

// The casts are needed because isdigit and isalnum are undefined for negative char values, which
// non-ASCII bytes can be.
bool isName(std::string_view text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

} // namespace tarvik::shellCommand
