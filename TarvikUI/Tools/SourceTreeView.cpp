#include "TarvikUI/Tools/SourceTreeView.hpp"

#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Sharing/SourceTree.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;

void addRows(ViewContext& context, const std::vector<TarvikSourceTreeNode>& nodes, int depth,
             const std::function<void(const TarvikSourceFile&)>& onOpen, std::vector<View>& rows)
{
    for (const TarvikSourceTreeNode& node : nodes) {
        const View label = HStack({.spacing = 8},
                                  {SystemImage(node.isFolder() ? "folder.fill" : "doc.text")
                                       .font(Font::system(13))
                                       .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                       .frame({.width = 16}),
                                   Text(node.name)
                                       .font(TarvikTokens::Typography::code())
                                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                       .lineLimit(1),
                                   Spacer(0)})
                               .padding(EdgeInsets{.top = 6, .leading = 8.0 + 16.0 * depth, .bottom = 6, .trailing = 8})
                               .contentShape(Rectangle());
        if (node.isFolder()) {
            rows.push_back(label.accessibilityLabel(node.name).id(node.id));
            addRows(context, node.children, depth + 1, onOpen, rows);
        } else {
            rows.push_back(Button([onOpen, file = *node.file] { onOpen(file); }, label)
                               .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                               .accessibilityLabel(node.name)
                               .id(node.id));
        }
    }
}

} // namespace

View TarvikSourceTreeView::body(ViewContext& context) const
{
    std::vector<View> rows;
    addRows(context, TarvikSourceTreeNode::build(files), 0, onOpen, rows);
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}
