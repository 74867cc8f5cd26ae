/*
 * Cuts a text at its spaces into prose and token runs, then draws the runs as words and chips.
 * split hands each piece between spaces to the local token function, which either finds a sign
 * with a name or answers nothing, and gathers whatever is not a token into the next prose run.
 * body turns the runs into views in the same order, so a chip's tap carries the target that split
 * found.
 */
#include "TarvikUI/Tools/TokenText.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/Wrap.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

namespace text = tarvik::text;

// token and rest put together are the piece again, which is what lets split keep the text exact.
struct Found {
    std::string token;
    TarvikTokenTarget target;
    std::string rest;
};

// A token at the start of one space-free piece: its sign, then a name of letters, numbers, "-"
// and "_"; what follows the name (punctuation, a second sign) is the rest.
std::optional<Found> token(std::string_view piece)
{
    if (piece.empty() || (piece.front() != '/' && piece.front() != '@'))
        return std::nullopt;
    const std::string_view after = piece.substr(1);
    // nameEnd counts bytes, for cutting the piece, while characters counts graphemes, for the
    // length rule below.
    std::size_t nameEnd = 0;
    std::size_t characters = 0;
    for (const std::string_view character : text::graphemes(after)) {
        if (character != "-" && character != "_" && !text::isLetter(character) && !text::isNumber(character))
            break;
        nameEnd += character.size();
        ++characters;
    }
    // A lone sign or a one-letter name stays prose, as in "/" or "@a".
    if (characters < 2)
        return std::nullopt;
    std::string name(after.substr(0, nameEnd));
    // The extra 1 is the sign's byte: "/plan," has nameEnd 4, giving token "/plan", name "plan"
    // and rest ",".
    return Found{std::string(piece.substr(0, nameEnd + 1)),
                 piece.front() == '/' ? TarvikTokenTarget::skill(name) : TarvikTokenTarget::mention(name),
                 std::string(after.substr(nameEnd))};
}

} // namespace

std::vector<TarvikTokenText::Run> TarvikTokenText::split(std::string_view source)
{
    std::vector<Run> runs;
    if (source.empty())
        return runs;
    std::string prose;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = source.find(' ', start);
        const std::string_view piece = source.substr(start, space == std::string_view::npos ? std::string_view::npos
                                                                                            : space - start);
        if (auto found = token(piece)) {
            if (!prose.empty())
                runs.push_back(Run::prose(std::exchange(prose, {})));
            runs.push_back(Run::token(std::move(found->token), std::move(found->target)));
            // The rest opens the next prose run, with the space that the search cut off. For "see
            // /plan, ok" the runs are "see ", "/plan" and ", ok".
            prose = std::move(found->rest) + " ";
        } else {
            prose += piece;
            prose += ' ';
        }
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    // Both branches leave a space at the end of prose, so it is not empty here; a text that ends
    // in a bare token leaves just that space and adds no run.
    prose.pop_back(); // the space after the last piece, which the text does not have
    if (!prose.empty())
        runs.push_back(Run::prose(std::move(prose)));
    return runs;
}

View TarvikTokenText::body(ViewContext& context) const
{
    const Color primary = tarvik::themed(context, TarvikTokens::Colors::textPrimary());
    std::vector<View> items;
    const auto runs = split(text);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Run& run = runs[index];
        if (run.kind == Run::Kind::prose) {
            items.push_back(Text(run.text)
                                .font(TarvikTokens::Typography::body())
                                .foregroundColor(primary)
                                .id(static_cast<long long>(index)));
            continue;
        }
        // The tap comes after body has returned, so the button holds copies of the callback and
        // the target, not references into this view or runs.
        const auto open = onOpen;
        items.push_back(Button([open, target = *run.target] { open(target); },
                               Text(run.text)
                                   .font(TarvikTokens::Typography::body())
                                   .fontWeight(Font::Weight::semibold)
                                   .foregroundColor(primary)
                                   .padding(EdgeInsets{.top = 1, .leading = 6, .bottom = 1, .trailing = 6})
                                   .background(RoundedRectangle(6).fill(
                                       tarvik::themed(context, TarvikTokens::Colors::fillOnSheet()))))
                            .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                            .accessibilityLabel(run.text)
                            .id(static_cast<long long>(index)));
    }
    return TarvikWrap(0, 4)(std::move(items));
}
