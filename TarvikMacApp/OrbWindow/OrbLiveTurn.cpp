/*
 * Chooses one of three contents for the turn in progress, testing the failure first and the text
 * second, and sets it under the answering agent's header. Nothing is kept between drawings, so the
 * choice follows entirely from the fields the struct was built with.
 */
#include "TarvikMacApp/OrbWindow/OrbLiveTurn.hpp"

#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbThinking.hpp"
#include "TarvikMacApp/OrbWindow/OrbTurn.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikOrbLiveTurn::body() const
{
    View content;
    if (live.failure) {
        // The failure wins over any text: the model empties the text when a reply fails.
        content =
            HStack(
                {.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8},
                {Text(*live.failure).font(Dad::Font::rowSub).foregroundColor(Dad::inkSecondary).fixedSize(false, true),
                 Button(onDismiss, Text("Dismiss").font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary))
                     .buttonStyle(PlainButtonStyle{})})
                .padding(EdgeInsets{.top = 9, .leading = 12, .bottom = 9, .trailing = 12})
                .background(RoundedRectangle(12).fill(Dad::fill));
    } else if (!live.text.empty()) {
        content = View(TarvikOrbMarkdown{live.text, Dad::ink, live.reading})
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    } else {
        // Reached only with no failure and an empty text, so a drawing made with the first piece
        // of text shows markdown here instead.
        content = TarvikOrbThinking{"Thinking"};
    }
    // The header stands above whichever content was chosen; only the content is indented.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 6},
                  {TarvikOrbTurn::header(live.agent, teams), content.padding(Edge::leading, 29)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}
