/*
 * Draws a one-time code as a row of boxes over a tiny, almost transparent text field that receives
 * the typing. Each change of the bound code is filtered down to numeric characters, written back
 * if that altered it, and reported through onComplete once it has the full length. The boxes are
 * drawn from the bound text itself, so they hold no input of their own.
 */
#include "TarvikMacApp/Account/CodeField.hpp"

#include "TarvikMacApp/AgentArt/AgentArt.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

// The screen's parts; the view names are used unqualified only in here.
namespace codeFieldViews {
using namespace tarvik::views;

View codeFieldBox(const std::vector<std::string_view>& characters, int index, int length, bool focused)
{
    const int count = static_cast<int>(characters.size());
    // The highlighted box is the next one to fill, held at the last box when the code is full.
    // With length 6, two characters highlight index 2, and six characters highlight index 5 rather
    // than a missing index 6.
    const bool active = focused && index == std::min(length - 1, count);
    const bool filled = index < count;
    const Shape outline = RoundedRectangle(11);
    return Text(filled ? std::string(characters[static_cast<std::size_t>(index)]) : std::string(" "))
        .font(Font::system(22, Font::Weight::medium, Font::Design::monospaced))
        .foregroundColor(Dad::ink)
        .frame({.width = 46, .height = 56})
        .background(outline.fill(filled ? Dad::canvas : Dad::panelWarm))
        .overlay(active ? outline.stroke(Dad::ink, 1.6) : outline.stroke(Dad::hairline, 1));
}

} // namespace codeFieldViews

// Walks whole graphemes, skips what is not a number and stops at the limit, so "a1 2b34" with
// length 3 gives "123". Skipped characters do not use up the limit, which lets a pasted code
// contain spaces or dashes.
std::string TarvikCodeField::filtered(std::string_view text, int length)
{
    std::string kept;
    int count = 0;
    for (const auto character : tarvik::text::graphemes(text)) {
        if (count == length)
            break;
        if (!tarvik::text::isNumber(character))
            continue;
        kept += character;
        ++count;
    }
    return kept;
}

tarvik::views::View TarvikCodeField::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    using namespace codeFieldViews;
    Binding<bool> focused = context.state<bool>("focused", false);
    // The graphemes are views into the text, so the text must outlive them.
    const std::string text = code.get();
    const auto characters = tarvik::text::graphemes(text);

    std::vector<View> boxes;
    // The index serves as the id, so each box keeps its identity while its character changes.
    for (int index = 0; index < length; ++index)
        boxes.push_back(codeFieldBox(characters, index, length, focused.get()).id(index));

    // The field stays in the view tree so it can hold the focus, but takes almost no room and is
    // barely visible.
    View hiddenField = TextField("", code).focused(focused).opacity(0.01).frame({.width = 1, .height = 1});
    // Shared by tap and appearance: the field is too small to hit, so a tap anywhere on the row
    // has to focus it.
    const auto focus = [focused] { focused.set(true); };
    return ZStack({hiddenField, HStack({.alignment = VerticalAlignment::center, .spacing = 8}, std::move(boxes))})
        .contentShape(Rectangle())
        .onTapGesture(focus)
        .onAppear(focus)
        .onChange(code.get(), [code = code, onComplete = onComplete, length = length](const std::string&,
                                                                                      const std::string& typed) {
            const std::string kept = filtered(typed, length);
            // Writing back only on a difference keeps an already filtered code from setting itself
            // again and again.
            if (kept != typed)
                code.set(kept);
            // An empty onComplete is allowed; the check keeps it from being called.
            if (tarvik::text::graphemeCount(kept) == static_cast<std::size_t>(length) && onComplete)
                onComplete();
        });
}

tarvik::views::View TarvikGoogleMark::body() const
{
    using namespace tarvik::views;
    using namespace codeFieldViews;
    // The frame is applied to the picture and to the clear colour alike, so the layout around the
    // mark does not shift when the picture is absent.
    const auto mark = TarvikAgentArt::image("google-g", "png");
    View picture = mark ? mark->view(true).scaledToFit() : View(Color::clear);
    return picture.frame({.width = size, .height = size});
}
