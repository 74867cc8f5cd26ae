/*
 * Draws a parsed formula by walking its tree: body starts at the root, and formulaNodeView calls
 * itself for the children and stacks the views it gets back. The font size travels down as an
 * argument, and fractions, scripts and root degrees pass on a scaled one, so shrinking multiplies
 * with depth: at 17, a numerator is drawn at 15.64, and the numerator of a fraction inside it at
 * about 14.39. No state is kept between calls.
 */
#include "TarvikMacApp/OrbMarkdown/OrbFormulaView.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Views.hpp"

using namespace tarvik::views;
using FormulaNode = TarvikOrbFormula::Node;

namespace {

View formulaNodeView(const FormulaNode& node, double size);

View formulaBar()
{
    return Rectangle().fill(Dad::ink).frame({.height = 1});
}

View formulaSymbolView(const std::string& text, double size)
{
    // A single letter such as x is set in italics like a variable; a longer name such as sin, or a
    // digit, stays upright. Counting graphemes instead of bytes lets a letter of several bytes,
    // such as α, pass as one.
    const bool oneLetter = tarvik::text::graphemeCount(text) == 1 && tarvik::text::isLetter(text);
    Text symbol = Text(text).font(Font::system(size, Font::Weight::regular, Font::Design::serif));
    if (oneLetter)
        symbol = symbol.italic();
    return symbol.foregroundColor(Dad::ink);
}

View formulaNodeView(const FormulaNode& node, double size)
{
    switch (node.kind()) {
    case FormulaNode::Kind::row: {
        if (node.children().empty())
            return EmptyView();
        std::vector<View> children;
        for (const FormulaNode& child : node.children())
            children.push_back(formulaNodeView(child, size));
        return HStack({.alignment = VerticalAlignment::center, .spacing = 1}, std::move(children));
    }
    case FormulaNode::Kind::symbol: return formulaSymbolView(node.text(), size);
    case FormulaNode::Kind::literal:
        return Text(node.text())
            .font(Font::system(size * 0.85, Font::Weight::regular, Font::Design::monospaced))
            .foregroundColor(Dad::inkTertiary);
    case FormulaNode::Kind::fraction:
        return VStack({.alignment = HorizontalAlignment::center, .spacing = 2},
                      {
                          formulaNodeView(node.numerator(), size * 0.92),
                          formulaBar(),
                          formulaNodeView(node.denominator(), size * 0.92),
                      })
            .fixedSize()
            .padding(EdgeInsets{0, 2, 0, 2});
    case FormulaNode::Kind::script: {
        std::vector<View> scripts;
        if (node.above())
            scripts.push_back(formulaNodeView(*node.above(), size * 0.68));
        if (node.below())
            scripts.push_back(formulaNodeView(*node.below(), size * 0.68));
        // Two scripts together need no shift, as the centred stack already puts one above and one
        // below the middle. A lone script has to be moved: at 17, one above goes up by 5.78 and
        // one below goes down by 4.76.
        const double shift = node.above() && node.below() ? 0 : node.above() ? -0.34 * size : 0.28 * size;
        return HStack({.alignment = VerticalAlignment::center, .spacing = 0},
                      {
                          formulaNodeView(node.base(), size),
                          VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(scripts))
                              .padding(EdgeInsets{0, 1, 0, 0})
                              .offset(0, shift),
                      });
    }
    case FormulaNode::Kind::root: {
        std::vector<View> parts;
        // The degree is pushed first so that it stands left of the sign, raised by 0.28 of the
        // size; a root without one starts with the sign.
        if (node.degree())
            parts.push_back(formulaNodeView(*node.degree(), size * 0.6).offset(0, -0.28 * size));
        parts.push_back(Text("√")
                            .font(Font::system(size * 1.15, Font::Weight::regular, Font::Design::serif))
                            .foregroundColor(Dad::ink));
        parts.push_back(VStack({.alignment = HorizontalAlignment::center, .spacing = 1},
                               {formulaBar(), formulaNodeView(node.radicand(), size)})
                            .fixedSize()
                            .padding(EdgeInsets{0, 1, 0, 0}));
        return HStack({.alignment = VerticalAlignment::center, .spacing = 0}, std::move(parts));
    }
    }
    return EmptyView();
}

} // namespace

View TarvikOrbFormulaView::body() const
{
    return formulaNodeView(node, size);
}
