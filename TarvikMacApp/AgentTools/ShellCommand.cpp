#include "TarvikMacApp/AgentTools/ShellCommand.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace tarvik::shellCommand {
namespace {

// A shell started with a command string can start another; past this depth the reading gives up.
constexpr int deepestShell = 8;

struct Token {
    enum class Kind { word, separator, redirection, hereDocument };
    Kind kind;
    Word word;
    bool quoted = false;
};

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

bool endsWord(char c)
{
    return isBlank(c) || std::string_view(";&|()<>\n").find(c) != std::string_view::npos;
}

bool isName(std::string_view text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// NAME=value, NAME+=value or NAME[index]=value: sets a variable instead of naming a program.
bool isAssignment(std::string_view text)
{
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string_view name = text.substr(0, equals);
    if (name.ends_with('+'))
        name.remove_suffix(1);
    if (name.ends_with(']') && name.find('[') != std::string_view::npos)
        name = name.substr(0, name.find('['));
    return isName(name);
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
                m_at += 2;
            } else if (c == '#') {
                m_at = std::min(m_text.find('\n', m_at), m_text.size());
            } else if ((c == '<' || c == '>') && next() == '(') {
                // A process substitution runs a command of its own; it is read as one all the same.
                m_decided = true;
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
                if (c == '*' || c == '?' || (c == '[' && closesInWord(']')))
                    word.widens = true;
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
        for (const auto& document : std::exchange(m_hereDocuments, {})) {
            while (m_at < m_text.size()) {
                const auto end = std::min(m_text.find('\n', m_at), m_text.size());
                std::string_view line = m_text.substr(m_at, end - m_at);
                m_at = std::min(end + 1, m_text.size());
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

// Words that start, continue or end a compound command rather than name a program.
constexpr std::array<std::string_view, 15> shellKeywords{"!",  "{",    "}",     "if",    "then", "else", "elif",  "fi",
                                                         "do", "done", "while", "until", "in",   "esac", "coproc"};
// Keywords after which the rest of the simple command is a name, words or a test, never a program.
constexpr std::array<std::string_view, 4> shellListKeywords{"for", "select", "case", "[["};

// Programs that run the program named after their own options.
struct Wrapper {
    std::string_view name;
    std::string_view valued;                  // short options that take a value
    std::vector<std::string_view> valuedLong; // long options that take the next word when written without "="
    std::size_t operands = 0;                 // words between the options and the program
};

const Wrapper* wrapperNamed(std::string_view name)
{
    static const Wrapper wrappers[] = {
        {"command", "", {}},
        {"builtin", "", {}},
        {"env", "uCS", {"--unset", "--chdir", "--split-string"}},
        {"exec", "a", {}},
        {"nice", "n", {"--adjustment"}},
        {"nohup", "", {}},
        {"time", "fo", {"--format", "--output"}},
        {"xargs",
         "adEILnPs",
         {"--arg-file", "--delimiter", "--max-args", "--max-procs", "--max-chars", "--process-slot-var"}},
        {"sudo",
         "CDghpRrTtUu",
         {"--close-from", "--chdir", "--group", "--host", "--prompt", "--chroot", "--role", "--command-timeout",
          "--type", "--other-user", "--user"}},
        {"doas", "Cu", {}},
        {"timeout", "ks", {"--kill-after", "--signal"}, 1},
        {"busybox", "", {}},
        {"noglob", "", {}},
        {"nocorrect", "", {}},
        {"-", "", {}},
    };
    const auto found = std::find_if(std::begin(wrappers), std::end(wrappers),
                                    [&](const Wrapper& wrapper) { return wrapper.name == name; });
    return found == std::end(wrappers) ? nullptr : found;
}

constexpr std::array<std::string_view, 8> shellPrograms{"sh", "bash", "zsh", "dash", "ksh", "mksh", "ash", "fish"};

Reading readAtDepth(std::string_view command, int depth);

void merge(Reading& into, Reading&& from)
{
    into.invocations.insert(into.invocations.end(), std::make_move_iterator(from.invocations.begin()),
                            std::make_move_iterator(from.invocations.end()));
    into.words.insert(into.words.end(), std::make_move_iterator(from.words.begin()),
                      std::make_move_iterator(from.words.end()));
    into.decidedWhileRunning = into.decidedWhileRunning || from.decidedWhileRunning;
}

// A shell runs its command string, a script file, or whatever comes in on its input.
void followShell(const std::vector<Word>& words, Reading& reading, int depth)
{
    bool commandString = false;
    bool fromInput = false;
    std::size_t at = 1;
    while (at < words.size() && words[at].literal()) {
        const std::string& option = words[at].text;
        if (option == "--" || option == "-") {
            ++at;
            break;
        }
        if (option == "--version" || option == "--help")
            return;
        if (option.starts_with("--")) {
            at += option == "--rcfile" || option == "--init-file" ? 2 : 1;
            continue;
        }
        if (option.size() < 2 || (option[0] != '-' && option[0] != '+'))
            break;
        if (option[0] == '-') {
            commandString = commandString || option.find('c') != std::string::npos;
            fromInput = fromInput || option.find('s') != std::string::npos;
        }
        // -o and -O name a shell option in the next word.
        at += option.find_first_of("oO") == option.size() - 1 ? 2 : 1;
    }
    if (commandString) {
        if (at >= words.size())
            return;
        if (depth >= deepestShell) {
            reading.decidedWhileRunning = true;
            return;
        }
        merge(reading, readAtDepth(words[at].text, depth + 1));
        return;
    }
    if (fromInput || at >= words.size())
        reading.decidedWhileRunning = true;
}

void follow(std::vector<Word> words, Reading& reading, int depth);

// find runs the command after each -exec (and its kin) up to the ";" or "+" that ends it.
void followFindActions(const std::vector<Word>& words, Reading& reading, int depth)
{
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string& action = words[at].text;
        if (action != "-exec" && action != "-execdir" && action != "-ok" && action != "-okdir")
            continue;
        std::vector<Word> command;
        for (++at; at < words.size() && words[at].text != ";" && words[at].text != "+"; ++at)
            command.push_back(words[at]);
        follow(std::move(command), reading, depth);
    }
}

// Records the program of `words` and, through wrappers, each program it runs in turn.
void follow(std::vector<Word> words, Reading& reading, int depth)
{
    while (!words.empty()) {
        reading.invocations.push_back({words});
        const std::string program = reading.invocations.back().program();
        if (!words.front().literal() || program == "eval") {
            reading.decidedWhileRunning = true;
            return;
        }
        if (std::find(shellPrograms.begin(), shellPrograms.end(), program) != shellPrograms.end()) {
            followShell(words, reading, depth);
            return;
        }
        if (program == "find") {
            followFindActions(words, reading, depth);
            return;
        }
        const Wrapper* wrapper = wrapperNamed(program);
        if (!wrapper)
            return;
        std::size_t at = 1;
        while (at < words.size()) {
            if (!words[at].literal()) {
                reading.decidedWhileRunning = true;
                return;
            }
            const std::string& option = words[at].text;
            if (option == "--") {
                ++at;
                break;
            }
            if (program == "env" && (option == "-" || isAssignment(option))) {
                ++at;
                continue;
            }
            if (option.starts_with("--")) {
                const std::string_view name = std::string_view(option).substr(0, option.find('='));
                if (program == "env" && name == "--split-string") {
                    reading.decidedWhileRunning = true;
                    return;
                }
                const bool valued = option.find('=') == std::string::npos &&
                                    std::find(wrapper->valuedLong.begin(), wrapper->valuedLong.end(), name) !=
                                        wrapper->valuedLong.end();
                at += valued ? 2 : 1;
                continue;
            }
            if (option.size() < 2 || option[0] != '-')
                break;
            // "command -v rm" only says where rm is.
            if (program == "command" && option.find_first_of("vV") != std::string::npos)
                return;
            if (program == "env" && option.find('S') != std::string::npos) {
                reading.decidedWhileRunning = true;
                return;
            }
            // In a cluster of letters the first that takes a value takes the rest, or the next word.
            at += !wrapper->valued.empty() && option.find_first_of(wrapper->valued, 1) == option.size() - 1 ? 2 : 1;
        }
        at = std::min(at + wrapper->operands, words.size());
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

Reading readAtDepth(std::string_view command, int depth)
{
    Reading reading;
    const auto tokens = Lexer(command, reading.decidedWhileRunning).tokens();

    std::vector<Word> simple;
    bool atStart = true;
    bool listWords = false;
    bool targetNext = false;
    bool functionNameNext = false;
    const auto finish = [&] {
        if (!simple.empty())
            follow(std::exchange(simple, {}), reading, depth);
        atStart = true;
        listWords = false;
        targetNext = false;
        functionNameNext = false;
    };
    for (const auto& token : tokens) {
        if (token.kind == Token::Kind::separator) {
            finish();
            continue;
        }
        if (token.kind != Token::Kind::word) {
            targetNext = true;
            continue;
        }
        reading.words.push_back(token.word);
        if (std::exchange(targetNext, false) || listWords || std::exchange(functionNameNext, false))
            continue;
        if (atStart) {
            if (isAssignment(token.word.text))
                continue;
            if (!token.quoted) {
                const std::string& text = token.word.text;
                if (std::find(shellKeywords.begin(), shellKeywords.end(), text) != shellKeywords.end())
                    continue;
                if (std::find(shellListKeywords.begin(), shellListKeywords.end(), text) != shellListKeywords.end()) {
                    listWords = true;
                    continue;
                }
                if (text == "function") {
                    functionNameNext = true;
                    continue;
                }
            }
            atStart = false;
        }
        simple.push_back(token.word);
    }
    finish();
    return reading;
}

} // namespace

std::string Invocation::program() const
{
    std::string_view written = words.front().text;
    // zsh reads =name as the path of the program name.
    if (written.starts_with('='))
        written.remove_prefix(1);
    const auto slash = written.rfind('/');
    return std::string(slash == std::string_view::npos ? written : written.substr(slash + 1));
}

Reading read(std::string_view command)
{
    return readAtDepth(command, 0);
}

} // namespace tarvik::shellCommand
