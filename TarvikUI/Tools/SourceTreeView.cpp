/*
 * Shows source files as an indented tree whose folders open and close and whose files are reported
 * to a callback when pressed. The constructor builds the node tree; body walks it depth first and
 * appends the rows to one flat list, passing over what lies in closed folders. The ids of open
 * folders are view state under the key "openIDs", which starts with all folders. A folder's button
 * writes a changed set back, and the next body run reads it.
 */
#include "TarvikUI/Tools/SourceTreeView.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Animation.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// Adds to the caller's set and goes down through all levels, so nested folders are included; file
// ids are left out.
void collect(const std::vector<TarvikSourceTreeNode>& nodes, std::set<std::string>& ids)
{
    for (const TarvikSourceTreeNode& node : nodes) {
        if (node.isFolder()) {
            ids.insert(node.id);
            collect(node.children, ids);
        }
    }
}

// Gathers the rows of a single body run. It holds references to the context and the callback, so
// button actions, which run later, must capture copies and never this object.
struct TreeRows {
    ViewContext& context;
    Binding<std::set<std::string>> openIDs;
    const std::function<void(const TarvikSourceFile&)>& onSelect;
    bool reduceMotion;
    // The order of insertion is the order on screen, which is why a folder adds its own row before
    // those of its children.
    std::vector<View> rows;

    Color colour(const tarvik::NamedColor& named) const { return tarvik::themed(context, named); }

    // Depth adds 14 points each to a fixed 10, so a row at depth 2 starts 38 points in. The
    // content shape follows the full-width frame to make the empty part of the row respond to
    // presses too.
    static View label(std::vector<View> items, int depth)
    {
        return HStack({.spacing = 8}, std::move(items))
            .padding(EdgeInsets{.top = 8, .leading = 14.0 * depth, .bottom = 8})
            .padding(Edge::horizontal, 10)
            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
            .contentShape(Rectangle());
    }

    // Requires a node whose file is set, as it is dereferenced directly; row sends only nodes that
    // are not folders here.
    void file(const TarvikSourceTreeNode& node, int depth)
    {
        const TarvikSourceFile& chosen = *node.file;
        // A copy of the callback, because onSelect is a reference. The action below captures the
        // chosen file by value as well and can therefore outlive the node.
        const auto report = onSelect;
        rows.push_back(
            Button([report, chosen] { report(chosen); },
                   label({SystemImage(std::string(TarvikSourceLanguage(chosen.path).symbol()))
                              .font(Font::system(14))
                              .foregroundColor(colour(Colors::textSecondary()))
                              .frame({.width = 18}),
                          Text(node.name)
                              .font(Typography::body())
                              .foregroundColor(colour(Colors::textPrimary()))
                              .lineLimit(1),
                          Spacer(8),
                          Text(TarvikL10n::s("code.lines.short", {static_cast<long long>(chosen.lineCount())}))
                              .font(Typography::caption())
                              .foregroundColor(colour(Colors::textTertiary())),
                          SystemImage("chevron.right")
                              .font(Font::system(11, Font::Weight::semibold))
                              .foregroundColor(colour(Colors::textTertiary()))},
                         depth))
                .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                .accessibilityLabel(node.name)
                .accessibilityValue(node.path)
                .id(node.id));
    }

    void folder(const TarvikSourceTreeNode& node, int depth)
    {
        // Captured by the action too, so a press does the opposite of what the row showed when it
        // was drawn.
        const bool open = openIDs.get().contains(node.id);
        const auto ids = openIDs;
        const Animation animation = TarvikMotion::resolve(TarvikMotion::snap, reduceMotion);
        rows.push_back(Button(
                           [ids, id = node.id, open, animation] {
                               withAnimation(animation, [&] {
                                   // Edits a copy of the whole set and changes one id in it.
                                   // Folders inside a closed one keep their ids, so they come back
                                   // as they were when it is opened again.
                                   auto set = ids.get();
                                   if (open)
                                       set.erase(id);
                                   else
                                       set.insert(id);
                                   ids.set(std::move(set));
                               });
                           },
                           label({SystemImage(open ? "chevron.down" : "chevron.right")
                                      .font(Font::system(10, Font::Weight::bold))
                                      .foregroundColor(colour(Colors::textTertiary()))
                                      .frame({.width = 12}),
                                  SystemImage(open ? "folder.fill" : "folder")
                                      .font(Font::system(14))
                                      .foregroundColor(colour(Colors::textSecondary())),
                                  Text(node.name)
                                      .font(Typography::body())
                                      .fontWeight(Font::Weight::medium)
                                      .foregroundColor(colour(Colors::textPrimary())),
                                  Spacer(0)},
                                 depth))
                           .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                           .accessibilityLabel(node.name)
                           .id(node.id));
        // A closed folder ends the walk here, and its whole subtree adds no rows.
        if (open) {
            for (const TarvikSourceTreeNode& child : node.children)
                row(child, depth + 1);
        }
    }

    // Calls folder, which calls back here for each child; the recursion ends at files, closed
    // folders and folders without children.
    void row(const TarvikSourceTreeNode& node, int depth)
    {
        if (node.isFolder())
            folder(node, depth);
        else
            file(node, depth);
    }
};

} // namespace

// Building the tree here and not in body means that opening or closing a folder does not need to
// sort the files into folders again.
TarvikSourceTreeView::TarvikSourceTreeView(const std::vector<TarvikSourceFile>& files,
                                           std::function<void(const TarvikSourceFile&)> onSelect)
    : roots(TarvikSourceTreeNode::build(files)), onSelect(std::move(onSelect))
{}

std::set<std::string> TarvikSourceTreeView::folderIDs(const std::vector<TarvikSourceTreeNode>& roots)
{
    std::set<std::string> ids;
    collect(roots, ids);
    return ids;
}

View TarvikSourceTreeView::body(ViewContext& context) const
{
    // The initial value is every folder id in the tree, so a new view shows all of its files.
    const auto openIDs = context.lazyState<std::set<std::string>>("openIDs", [this] { return folderIDs(roots); });
    // The values fill the fields in declaration order, so reordering the fields of TreeRows means
    // changing this line as well.
    TreeRows rows{context, openIDs, onSelect, context.env<ReduceMotionKey>(), {}};
    for (const TarvikSourceTreeNode& root : roots)
        rows.row(root, 0);
    // One stack is enough, since the rows carry their own indentation. The list is moved out, so
    // the collector must not be used after this.
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows.rows))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}
