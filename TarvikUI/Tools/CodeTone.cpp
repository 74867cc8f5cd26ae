/*
 * Turns a piece of code text and its tone into a styled run, resolving the tone's named colour
 * against the context.
 */
#include "TarvikUI/Tools/CodeTone.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;

TextRun tarvikCodeRun(std::string text, TarvikCodeTone tone, const ViewContext& context)
{
    const tarvik::NamedColor& colour = tone == TarvikCodeTone::quiet   ? Colors::textSecondary()
                                       : tone == TarvikCodeTone::faint ? Colors::textTertiary()
                                                                       : Colors::textPrimary();
    TextRun run;
    run.text = std::move(text);
    // Strong and plain share the primary colour, so weight alone separates them; other tones keep
    // the run's default weight.
    if (tone == TarvikCodeTone::strong)
        run.weight = Font::Weight::semibold;
    run.color = tarvik::themed(context, colour);
    return run;
}
