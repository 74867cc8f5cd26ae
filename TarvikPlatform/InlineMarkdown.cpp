#include "TarvikPlatform/InlineMarkdown.hpp"

#include <cstring>

namespace tarvik {

namespace {

enum Style : unsigned { italicStyle = 1, boldStyle = 2, strikeStyle = 4 };

struct Element {
    enum class Kind { text, delimiter, code, link };

    explicit Element(Kind k, std::string t = {}) : kind(k), text(std::move(t)) {}

    Kind kind;
    std::string text;   // text, code content, or the delimiter characters left over
    char delimiter = 0; // '*', '_' or '~'
    std::size_t originalLength = 0;
    bool canOpen = false;
    bool canClose = false;
    std::vector<InlineMarkdown::Run> linkRuns; // a link's label, already parsed
    unsigned style = 0;
};

InlineMarkdown::Run styled(std::string text, unsigned style, bool code)
{
    InlineMarkdown::Run run;
    run.text = std::move(text);
    run.bold = style & boldStyle;
    run.italic = style & italicStyle;
    run.strikethrough = style & strikeStyle;
    run.code = code;
    return run;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isPunctuation(char c)
{
    return c > 0 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr;
}

// Finds the end of an inline code span that starts with `ticks` backticks at `start`.
std::size_t codeSpanEnd(std::string_view text, std::size_t start, std::size_t ticks)
{
    std::size_t i = start + ticks;
    while (i < text.size()) {
        if (text[i] != '`') {
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < text.size() && text[i + run] == '`')
            ++run;
        if (run == ticks)
            return i;
        i += run;
    }
    return std::string_view::npos;
}

// The index of the "]" closing the "[" at `open`, skipping escapes, code spans and nested pairs.
std::size_t closingBracket(std::string_view text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '`') {
            std::size_t ticks = 0;
            while (i + ticks < text.size() && text[i + ticks] == '`')
                ++ticks;
            const std::size_t end = codeSpanEnd(text, i, ticks);
            i = end == std::string_view::npos ? i + ticks - 1 : end + ticks - 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::vector<Element> tokenize(std::string_view text)
{
    std::vector<Element> elements;
    auto appendText = [&](std::string_view piece) {
        if (elements.empty() || elements.back().kind != Element::Kind::text)
            elements.emplace_back(Element::Kind::text);
        elements.back().text.append(piece);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && isPunctuation(text[i + 1])) {
            appendText(text.substr(i + 1, 1));
            i += 2;
        } else if (c == '`') {
            std::size_t ticks = 0;
            while (i + ticks < text.size() && text[i + ticks] == '`')
                ++ticks;
            const std::size_t end = codeSpanEnd(text, i, ticks);
            if (end == std::string_view::npos) {
                appendText(text.substr(i, ticks));
                i += ticks;
                continue;
            }
            std::string content(text.substr(i + ticks, end - i - ticks));
            if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
                content.find_first_not_of(' ') != std::string::npos)
                content = content.substr(1, content.size() - 2);
            elements.emplace_back(Element::Kind::code, std::move(content));
            i = end + ticks;
        } else if (c == '[') {
            const std::size_t close = closingBracket(text, i);
            if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
                const std::size_t destEnd = text.find(')', close + 2);
                std::string_view destination = destEnd == std::string_view::npos
                                                   ? std::string_view()
                                                   : text.substr(close + 2, destEnd - close - 2);
                while (!destination.empty() && destination.front() == ' ')
                    destination.remove_prefix(1);
                while (!destination.empty() && destination.back() == ' ')
                    destination.remove_suffix(1);
                if (destEnd != std::string_view::npos && destination.find_first_of(" \t\n") == std::string_view::npos) {
                    if (destination.size() >= 2 && destination.front() == '<' && destination.back() == '>')
                        destination = destination.substr(1, destination.size() - 2);
                    Element link(Element::Kind::link);
                    link.text = std::string(destination);
                    link.linkRuns = InlineMarkdown::parse(text.substr(i + 1, close - i - 1));
                    elements.push_back(std::move(link));
                    i = destEnd + 1;
                    continue;
                }
            }
            appendText("[");
            ++i;
        } else if (c == '<') {
            const std::size_t close = text.find('>', i + 1);
            const std::string_view inside = close == std::string_view::npos ? std::string_view()
                                                                            : text.substr(i + 1, close - i - 1);
            const std::size_t colon = inside.find(':');
            if (colon != std::string_view::npos && colon >= 2 &&
                inside.find_first_of(" \t\n<") == std::string_view::npos) {
                Element link(Element::Kind::link);
                link.text = std::string(inside);
                link.linkRuns = {styled(std::string(inside), 0, false)};
                elements.push_back(std::move(link));
                i = close + 1;
            } else {
                appendText("<");
                ++i;
            }
        } else if (c == '*' || c == '_' || c == '~') {
            std::size_t run = 0;
            while (i + run < text.size() && text[i + run] == c)
                ++run;
            const char before = i == 0 ? ' ' : text[i - 1];
            const char after = i + run >= text.size() ? ' ' : text[i + run];
            const bool leftFlanking = !isSpace(after) &&
                                      (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
            const bool rightFlanking = !isSpace(before) &&
                                       (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
            Element delimiter(Element::Kind::delimiter, std::string(text.substr(i, run)));
            delimiter.delimiter = c;
            delimiter.originalLength = run;
            if (c == '_') {
                delimiter.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                delimiter.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
            } else {
                delimiter.canOpen = leftFlanking;
                delimiter.canClose = rightFlanking;
            }
            if (c == '~' && run > 2)
                delimiter.canOpen = delimiter.canClose = false;
            elements.push_back(std::move(delimiter));
            i += run;
        } else {
            const std::size_t next = text.find_first_of("\\`[<*_~", i + 1);
            const std::size_t end = next == std::string_view::npos ? text.size() : next;
            appendText(text.substr(i, end - i));
            i = end;
        }
    }
    return elements;
}

void matchDelimiters(std::vector<Element>& elements)
{
    for (std::size_t closer = 0; closer < elements.size(); ++closer) {
        Element& close = elements[closer];
        if (close.kind != Element::Kind::delimiter || !close.canClose)
            continue;
        while (!close.text.empty()) {
            std::size_t opener = closer;
            bool found = false;
            while (opener-- > 0) {
                const Element& open = elements[opener];
                if (open.kind != Element::Kind::delimiter || open.delimiter != close.delimiter || !open.canOpen ||
                    open.text.empty())
                    continue;
                if (close.delimiter == '~') {
                    if (open.text.size() != close.text.size())
                        continue;
                } else if ((open.canClose || close.canOpen) && (open.originalLength + close.originalLength) % 3 == 0 &&
                           !(open.originalLength % 3 == 0 && close.originalLength % 3 == 0)) {
                    continue;
                }
                found = true;
                break;
            }
            if (!found)
                break;
            Element& open = elements[opener];
            std::size_t used;
            unsigned style;
            if (close.delimiter == '~') {
                used = close.text.size();
                style = strikeStyle;
            } else {
                used = open.text.size() >= 2 && close.text.size() >= 2 ? 2 : 1;
                style = used == 2 ? boldStyle : italicStyle;
            }
            for (std::size_t k = opener + 1; k < closer; ++k) {
                elements[k].style |= style;
                // Delimiters left between a matched pair can no longer match: they stay literal.
                if (elements[k].kind == Element::Kind::delimiter)
                    elements[k].canOpen = elements[k].canClose = false;
            }
            open.text.resize(open.text.size() - used);
            close.text.resize(close.text.size() - used);
        }
    }
}

} // namespace

std::vector<InlineMarkdown::Run> InlineMarkdown::parse(std::string_view text)
{
    std::vector<Element> elements = tokenize(text);
    matchDelimiters(elements);
    std::vector<Run> runs;
    auto append = [&](Run run) {
        if (run.text.empty())
            return;
        if (!runs.empty()) {
            Run& last = runs.back();
            if (last.bold == run.bold && last.italic == run.italic && last.code == run.code &&
                last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(std::move(run));
    };
    for (const Element& e : elements) {
        const bool bold = e.style & boldStyle, italic = e.style & italicStyle, strike = e.style & strikeStyle;
        switch (e.kind) {
        case Element::Kind::text:
        case Element::Kind::delimiter: append(styled(e.text, e.style, false)); break;
        case Element::Kind::code: append(styled(e.text, e.style, true)); break;
        case Element::Kind::link:
            for (Run run : e.linkRuns) {
                run.bold |= bold;
                run.italic |= italic;
                run.strikethrough |= strike;
                run.link = e.text;
                append(std::move(run));
            }
            break;
        }
    }
    return runs;
}

std::string InlineMarkdown::plainText(const std::vector<Run>& runs)
{
    std::string text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

} // namespace tarvik
