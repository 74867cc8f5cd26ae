/*
 * Turns an app document into a tree of folders and parts, draws that tree with folders that open
 * and close, and sets it in a sheet together with the app's source files. tree() makes the nodes,
 * the view's constructor settles which part is highlighted and which selected, and TreeRows draws
 * the nodes by recursion. Which folders are open is a set of node ids in the view's state, so the
 * ids made in tree() and those seeded in body() must agree. The sheet keeps the chosen part and
 * the open source file in its own state, and passes each choice on to its caller.
 */
#include "TarvikUI/Sharing/DocumentFileTree.hpp"

#include "TarvikServices/AppDocument/Stack.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/PlatformGlyph.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/CodeView.hpp"
#include "TarvikUI/Tools/SourceTreeView.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <set>

using namespace tarvik::views;

namespace {

using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// A leaf carries its reference as its kind and has no children. The comparison with an empty focus
// is false, so without a focus no part is highlighted.
TarvikFileTreeNode partNode(const TarvikDocumentRef& part, std::string name, std::string image,
                            const std::optional<TarvikDocumentRef>& focus)
{
    return {part.id(), std::move(name), TarvikFileTreeNode::Kind::file(part), {}, std::move(image), focus == part};
}

// Folders have no reference, which is how rows() tells them from parts, and they are never
// highlighted.
TarvikFileTreeNode folderNode(std::string id, std::string name, std::vector<TarvikFileTreeNode> children,
                              std::string image = "folder")
{
    return {std::move(id),       std::move(name),  TarvikFileTreeNode::Kind::folder(),
            std::move(children), std::move(image), false};
}

} // namespace

std::vector<TarvikFileTreeNode> TarvikFileTreeNode::tree(const TarvikAppDocument& document,
                                                         const std::optional<TarvikDocumentRef>& focus)
{
    std::vector<TarvikFileTreeNode> screens;
    // The reference comes from the id and the label from the title, so two screens with the same
    // title remain separate parts.
    for (const auto& screen : document.screens)
        screens.push_back(partNode(TarvikDocumentRef::screen(screen.id), screen.title, "doc.text", focus));
    std::vector<TarvikFileTreeNode> collections;
    for (const auto& collection : document.collections)
        collections.push_back(
            partNode(TarvikDocumentRef::collection(collection.name), collection.name, "cylinder", focus));
    // The state's keys come in byte order, which for UTF-8 is the order of their scalar values.
    std::vector<TarvikFileTreeNode> state;
    for (const auto& [key, value] : document.initialState)
        state.push_back(partNode(TarvikDocumentRef::state(key), key, "textformat", focus));

    // The folders for screens and collections appear even when empty. The state folder is added
    // only when there is an entry to show, and the checks follow as a part of their own outside
    // the folders.
    std::vector<TarvikFileTreeNode> children{
        folderNode("folder.screens", TarvikL10n::s("structure.folder.screens"), std::move(screens)),
        folderNode("folder.collections", TarvikL10n::s("structure.folder.collections"), std::move(collections)),
    };
    if (!state.empty())
        children.push_back(folderNode("folder.state", TarvikL10n::s("structure.folder.state"), std::move(state)));
    children.push_back(
        partNode(TarvikDocumentRef::check(), TarvikL10n::s("structure.node.checks"), "checkmark.seal", focus));
    // One root holds everything. The prefix keeps a document's name from clashing with a folder's
    // id: a document called "folder.screens" gets the id "root.folder.screens".
    return {folderNode("root." + document.name, document.name, std::move(children), "app")};
}

// Focus and selection stand in for each other when one is missing. The tree highlights the focus
// first and the selection second, while the selection prefers itself. With focus on A and
// selection on B, A is highlighted and B selected; with only A given, A is both. Inside the
// initializers, selected and onSelect mean the parameters, not the members of the same name.
TarvikDocumentFileTreeView::TarvikDocumentFileTreeView(const TarvikAppDocument& document,
                                                       const std::optional<TarvikDocumentRef>& focus,
                                                       const std::optional<TarvikDocumentRef>& selected,
                                                       std::function<void(const TarvikDocumentRef&)> onSelect)
    : roots(TarvikFileTreeNode::tree(document, focus ? focus : selected)),
      selected(selected ? selected : focus),
      onSelect(std::move(onSelect))
{}

namespace {

// Lives only while body() runs, since it holds references to the context and to the view's
// members. Anything a button needs later is therefore copied into its lambda.
struct TreeRows {
    ViewContext& context;
    Binding<std::set<std::string>> openIDs;
    const std::optional<TarvikDocumentRef>& selected;
    const std::function<void(const TarvikDocumentRef&)>& onSelect;
    bool reduceMotion;

    // The fixed width keeps the names in line, however wide the symbols are.
    View icon(const std::string& name) const
    {
        return SystemImage(name)
            .font(Font::system(15))
            .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
            .frame({.width = 18});
    }

    // Shared by folders and parts so that both have the same margins. The tappable shape is set
    // after the padding and the full width, so that it covers the whole row and not just the icon
    // and text.
    static View rowInsets(View row)
    {
        return row.padding(EdgeInsets{.top = 8, .leading = 10, .bottom = 8, .trailing = 10})
            .frame({.maxWidth = infinity, .alignment = Alignment::leading})
            .contentShape(Rectangle());
    }

    View folder(const TarvikFileTreeNode& node) const
    {
        const bool open = openIDs.get().contains(node.id);
        const auto ids = openIDs;
        const Animation animation = TarvikMotion::resolve(TarvikMotion::snap, reduceMotion);
        const View row =
            Button(
                [ids, id = node.id, animation] {
                    // Reads the set at the tap instead of relying on the value of open from when
                    // the row was drawn. erase() returns 0 if the id was absent, which means the
                    // folder was closed and must be added. The set is changed as a copy and then
                    // stored through the binding.
                    withAnimation(animation, [&] {
                        auto set = ids.get();
                        if (!set.erase(id))
                            set.insert(id);
                        ids.set(std::move(set));
                    });
                },
                rowInsets(HStack({.spacing = 8}, {icon(open ? "folder.fill" : "folder"),
                                                  Text(node.name)
                                                      .font(Typography::body())
                                                      .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                                  Spacer(0)})))
                .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                .accessibilityLabel(node.name)
                .accessibilityValue(TarvikL10n::s(open ? "structure.folder.open" : "structure.folder.closed"));
        // A closed folder does not build its children. Their ids stay in the set, so closing the
        // root and opening it again brings back the inner folders as they were.
        if (!open)
            return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {row}).id(node.id);
        // Each level indents by 22, and the indents add up: the checks under the root start at 22,
        // a screen inside its folder at 44. The vertical line sits 10 from the block's edge,
        // within that indent.
        const View block = rows(node.children)
                               .padding(Edge::leading, 22)
                               .background(Rectangle()
                                               .fill(tarvik::themed(context, Colors::border()))
                                               .frame({.width = 1, .maxHeight = infinity})
                                               .padding(Edge::leading, 10),
                                           Alignment::leading)
                               .transition(Transition::opacityTransition());
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {row, block}).id(node.id);
    }

    // Only for nodes that have a reference, because it is dereferenced without a test; rows() sees
    // to that.
    View part(const TarvikFileTreeNode& node) const
    {
        const TarvikDocumentRef& ref = *node.ref();
        // The highlighted part is drawn as selected even when the selection is another one, so two
        // rows can be filled at once.
        const bool isSelected = selected == ref || node.highlighted;
        const auto report = onSelect;
        View label = rowInsets(
            HStack({.spacing = 8}, {icon(node.systemImage),
                                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                                           {Text(node.name)
                                                .font(Typography::body())
                                                .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                            Text(ref.pathLabel())
                                                .font(Typography::caption())
                                                .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}),
                                    Spacer(0)}));
        if (isSelected)
            label = label.background(RoundedRectangle(14).fill(tarvik::themed(context, Colors::fillOnCanvas())));
        // Capturing ref by value copies the reference object itself, so the tap does not depend on
        // the node still existing.
        View row = Button([report, ref] { report(ref); }, label)
                       .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                       .accessibilityLabel(node.name)
                       .accessibilityValue(ref.pathLabel());
        // Tells assistive technology what the filled background shows to the eye.
        if (isSelected)
            row = row.accessibilityAddTraits(AccessibilityTrait::isSelected);
        return row.id(node.id);
    }

    // Calls folder(), which calls this again for an open folder's children. The recursion ends at
    // parts, closed folders and empty ones.
    View rows(const std::vector<TarvikFileTreeNode>& nodes) const
    {
        std::vector<View> views;
        for (const auto& node : nodes)
            views.push_back(node.ref() ? part(node) : folder(node));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(views));
    }
};

} // namespace

View TarvikDocumentFileTreeView::body(ViewContext& context) const
{
    // The tree starts fully open. These ids must be the ones given in tree(), or a folder would
    // start closed. The state folder is listed even when the document has no state, so that it is
    // open should it appear later.
    const auto openIDs = context.lazyState<std::set<std::string>>("openIDs", [this] {
        std::set<std::string> ids{"folder.screens", "folder.collections", "folder.state"};
        for (const auto& root : roots)
            ids.insert(root.id);
        return ids;
    });
    const TreeRows rows{context, openIDs, selected, onSelect, context.env<ReduceMotionKey>()};
    return rows.rows(roots).frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

namespace {

// The sheet's bar: the title centred, one button at the leading end; drawn by the sheet itself so
// that it follows the colour scheme like the rest of it.
View sheetBar(ViewContext& context, const std::string& title, View leading)
{
    // Stacking the title over the button's row centres it on the full width, not on the space
    // beside the button. The button reaches 8 + 44 = 52 from the leading edge, so the title's
    // padding of 56 leaves 4 between them, and the same padding on the other side keeps it
    // centred.
    return ZStack({Text(title)
                       .font(Typography::sheetTitle())
                       .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                       .lineLimit(1)
                       .padding(Edge::horizontal, 56),
                   HStack({std::move(leading), Spacer()})})
        .padding(EdgeInsets{.top = 6, .leading = 8, .bottom = 6, .trailing = 8})
        .frame({.maxWidth = infinity});
}

View barButton(ViewContext& context, const std::string& symbol, const std::string& label, std::function<void()> action)
{
    // The symbol is drawn at 14, but the frame and its shape make the area to tap 44 by 44.
    return Button(std::move(action), SystemImage(symbol)
                                         .font(Font::system(14, Font::Weight::semibold))
                                         .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                         .frame({.width = 44, .height = 44})
                                         .contentShape(Rectangle()))
        .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
        .accessibilityLabel(label);
}

} // namespace

View TarvikCodeSheet::body(ViewContext& context) const
{
    // Starts at the focus and then follows the taps, while focus itself stays as given.
    const auto selected = context.state<std::optional<TarvikDocumentRef>>("selected", focus);
    const auto openFile = context.state<std::optional<TarvikSourceFile>>("openFile", std::nullopt);
    const TarvikStack stack = TarvikStack::forPlatform(platform);
    // A document without sources is treated like one with an empty list: the summary counts 0 and
    // the column shows the notice instead of the source tree.
    const std::vector<TarvikSourceFile> sources = document.sources.value_or(std::vector<TarvikSourceFile>{});

    std::vector<View> column{
        HStack({.spacing = 8},
               {View(TarvikPlatformGlyph{platform, tarvik::themed(context, Colors::textPrimary()), 16}),
                Text(TarvikL10n::s("code.summary", {stack.displayName, static_cast<long long>(sources.size())}))
                    .font(Typography::caption())
                    .foregroundColor(tarvik::themed(context, Colors::textSecondary())),
                Spacer()}),
    };
    if (!sources.empty())
        column.push_back(
            View(TarvikSourceTreeView(sources, [openFile](const TarvikSourceFile& file) { openFile.set(file); })));
    else
        column.push_back(VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                                {SystemImage("curlybraces")
                                     .font(Font::system(22, Font::Weight::light))
                                     .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                                 Text(TarvikL10n::s("code.empty.title"))
                                     .font(Typography::rowTitle())
                                     .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                                 Text(TarvikL10n::s("code.empty.body", {stack.displayName}))
                                     .font(Typography::caption())
                                     .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                     .fixedSize(false, true)})
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .padding(16)
                             .background(RoundedRectangle(18).fill(tarvik::themed(context, Colors::fillOnCanvas())))
                             .id("code.empty"));
    column.push_back(Text(TarvikL10n::s("code.section.document"))
                         .font(Typography::sectionLabel())
                         .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                         .padding(Edge::top, 8));
    const auto report = onSelect;
    column.push_back(View(
        TarvikDocumentFileTreeView(document, focus, selected.get(), [selected, report](const TarvikDocumentRef& part) {
            // The sheet's own selection is updated before the caller hears of it, so that the new
            // state is in place whatever the caller does next.
            selected.set(part);
            report(part);
        })));

    std::vector<View> footer{
        Button(onDownload, Text(TarvikL10n::s("code.action.download"))
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                               .frame({.height = 44, .maxWidth = infinity})
                               .overlay(Capsule().stroke(tarvik::themed(context, Colors::border()), 1)))
            .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}),
    };
    // Download is offered for every stack, building only for those that can run on a device.
    if (stack.canRunOnDevice)
        footer.push_back(
            Button(onBuildOnDevice, Text(TarvikL10n::s("code.action.build"))
                                        .font(Typography::rowTitle())
                                        .foregroundColor(tarvik::themed(context, Colors::textInverse()))
                                        .frame({.height = 44, .maxWidth = infinity})
                                        .background(Capsule().fill(tarvik::themed(context, Colors::inverse()))))
                .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::press}));

    // An open file lies over the sheet's content until its back button clears it.
    if (const auto& file = openFile.get())
        return VStack({.spacing = 0}, {sheetBar(context, file->fileName(),
                                                barButton(context, "chevron.left", TarvikL10n::s("sheet.action.back"),
                                                          [openFile] { openFile.set(std::nullopt); })),
                                       View(TarvikCodeView(*file))})
            .background(View(tarvik::themed(context, Colors::canvas())));
    // Reached only when no source file is open. The bar and the footer stand outside the scroll
    // view, so they keep their place while the column scrolls between them.
    return VStack(
               {.spacing = 0},
               {sheetBar(context, TarvikL10n::s("code.title"),
                         barButton(context, "xmark", TarvikL10n::s("code.close"), onClose)),
                ScrollView(
                    {.axis = Axis::vertical, .showsIndicators = true},
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 16}, std::move(column)).padding(16)),
                VStack({.spacing = 8}, std::move(footer))
                    .padding(16)
                    .background(View(tarvik::themed(context, Colors::sheet())))})
        .background(View(tarvik::themed(context, Colors::canvas())));
}
