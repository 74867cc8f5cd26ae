/*
 * Draws an artifact as a card and carries out its save and share buttons. preview tests the
 * payload's type, then the tool or the kind of linked file, and falls back to simpler views when a
 * parse finds nothing or an address is not a web one. body puts that preview between a title row
 * and the buttons, both of which run the same share closure. A failure in that closure goes to the
 * "status" state, which body reads to add a line at the foot.
 */
#include "TarvikUI/Tools/ToolArtifactCard.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/AudioPlayerView.hpp"
#include "TarvikUI/Tools/DiagramView.hpp"
#include "TarvikUI/Tools/MarkdownText.hpp"
#include "TarvikUI/Tools/MediaKind.hpp"
#include "TarvikUI/Tools/Mermaid.hpp"
#include "TarvikUI/Tools/SlidesView.hpp"
#include "TarvikUI/Tools/VideoPlayerView.hpp"
#include "TarvikViews/AsyncImage.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/FileManager.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Link.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The address in the code font: a link that opens it when it is a web address, else plain text.
View remoteLink(Color ink, const std::string& url)
{
    // The label is the same either way, so an address that is not linked can still be read.
    const View label = Text(url).font(Typography::code()).foregroundColor(ink).lineLimit(2);
    return tarvik::isWebAddress(url) ? Link(label, url) : label;
}

View excerptView(ViewContext& context, const std::string& text)
{
    // The inner fixedSize keeps lines at their full length, so long ones are reached by scrolling
    // sideways instead of wrapping.
    return ScrollView({.axis = Axis::horizontal, .showsIndicators = false},
                      Text(TarvikToolArtifactCard::excerpt(text))
                          .font(Typography::code())
                          .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                          .textSelection(TextSelectability::enabled)
                          .fixedSize())
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View remotePicture(ViewContext& context, const std::string& url)
{
    // One limit is in bytes and one in pixels, since a small file can hold a huge picture: 8,000
    // by 6,000 is 48 million pixels and fits, 10,000 by 6,000 is 60 million and does not.
    const AsyncImageLimits limits{TarvikToolArtifactCard::pictureBytes, TarvikToolArtifactCard::picturePixels};
    const Color ink = tarvik::themed(context, Colors::textPrimary());
    // The phases arrive after remotePicture has returned, so ink and url are captured by value.
    return AsyncImage(url, 1, limits, [ink, url](const AsyncImagePhase& phase) -> View {
        if (phase.kind == AsyncImagePhase::Kind::success && phase.image) {
            const Size size = phase.image->size();
            // A height of zero would mean dividing by zero, so such a picture counts as square;
            // 1,600 by 900 gives about 1.78.
            return phase.image->view(true)
                .aspectRatio(size.height > 0 ? size.width / size.height : 1, ContentMode::fit)
                .frame({.maxHeight = 280})
                .fixedSize(false, true)
                .clipShape(RoundedRectangle(18));
        }
        if (phase.kind == AsyncImagePhase::Kind::failure)
            return remoteLink(ink, url);
        // Reached while the picture loads, and also for a success phase that brings no image.
        return ProgressView().frame({.maxWidth = infinity, .minHeight = 120});
    });
}

View actionButton(ViewContext& context, const std::string& title, const std::string& symbol, std::function<void()> run)
{
    return Button(std::move(run),
                  HStack({.spacing = 6}, {SystemImage(symbol), Text(title).font(Typography::rowTitle())})
                      .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                      .frame({.height = 44, .maxWidth = infinity})
                      .background(Capsule().fill(tarvik::themed(context, Colors::fillOnCanvas()))))
        .buttonStyle(TarvikChipButtonStyle{TarvikFeedback::selection})
        .accessibilityLabel(title);
}

} // namespace

std::string TarvikToolArtifactCard::diagramSeed(std::string_view title)
{
    return title.empty() ? "diagram" : std::string(title);
}

std::string TarvikToolArtifactCard::excerpt(std::string_view text)
{
    // The prefix counts characters but the comparison below counts bytes; that works because a
    // prefix has fewer bytes only when something was cut. A text of exactly 4,000 characters stays
    // whole, one of 4,001 gains the mark.
    std::string shown = tarvik::text::prefix(text, static_cast<std::int64_t>(excerptLength));
    if (shown.size() < text.size())
        shown += "\xE2\x80\xA6";
    return shown;
}

View TarvikToolArtifactCard::preview(ViewContext& context) const
{
    if (const auto* markdown = std::get_if<TarvikToolArtifact::Markdown>(&artifact.payload)) {
        // A presentation whose Markdown yields no slides goes on to the Markdown view, so its text
        // is still shown.
        if (artifact.tool == TarvikTool::presentation) {
            auto slides = TarvikSlideParser::slides(markdown->text);
            if (!slides.empty())
                return TarvikSlidesView(std::move(slides), artifact.title);
        }
        return TarvikMarkdownText(markdown->text, markdownLimit);
    }
    if (const auto* plain = std::get_if<TarvikToolArtifact::PlainText>(&artifact.payload)) {
        // Text that does not parse as a flowchart is shown as an excerpt, as is the plain text of
        // the other tools.
        if (artifact.tool == TarvikTool::diagram)
            if (auto diagram = TarvikMermaid::parse(plain->text))
                return TarvikDiagramView(std::move(*diagram),
                                         TarvikResolvedTheme(TarvikDeckTheme::theme(diagramSeed(artifact.title))));
        return excerptView(context, plain->text);
    }
    if (const auto* remote = std::get_if<TarvikToolArtifact::RemoteFile>(&artifact.payload)) {
        // Only web addresses are loaded or played: a tool's output could name any scheme.
        if (!tarvik::isWebAddress(remote->url))
            return remoteLink(tarvik::themed(context, Colors::textPrimary()), remote->url);
        switch (tarvik::linkedFileKind(remote->url)) {
        case TarvikLinkedFileKind::audio: return TarvikAudioPlayerView(remote->url);
        case TarvikLinkedFileKind::video: return TarvikVideoPlayerView(remote->url);
        case TarvikLinkedFileKind::image: return remotePicture(context, remote->url);
        case TarvikLinkedFileKind::other:
            return remoteLink(tarvik::themed(context, Colors::textPrimary()), remote->url);
        }
    }
    // A payload of none of the three types above leaves the preview empty.
    return EmptyView();
}

View TarvikToolArtifactCard::body(ViewContext& context) const
{
    const auto shareItems = context.state<std::vector<std::string>>("shareItems");
    const auto showShare = context.state<bool>("showShare", false);
    // No value means no line at the foot of the card; a failed share and a finished save write
    // here.
    const auto status = context.state<std::optional<std::string>>("status");
    // The buttons run after body has returned, so their closures work on a copy and not on this
    // card.
    const TarvikToolArtifact shown = artifact;

    // Writes the file (or takes the link) and offers it: the file shown in the file manager and
    // its address on the clipboard. Answers the failure, if any.
    const auto share = [shown, shareItems, showShare, status]() -> std::optional<std::string> {
        // An artifact with a remote address needs no file: the link itself is copied, and no bytes
        // are asked for.
        if (const auto url = shown.remoteURL()) {
            shareItems.set({*url});
            showShare.set(true);
            Pasteboard::setString(*url);
            return std::nullopt;
        }
        // Without bytes there is nothing to write, so the clipboard and the file manager are left
        // alone.
        const auto bytes = shown.fileBytes();
        if (!bytes) {
            const std::string failure = TarvikL10n::s("tool.artifact.nobytes");
            status.set(failure);
            return failure;
        }
        const tarvik::ArtifactWrite written = tarvik::writeArtifactFile(*bytes, shown.suggestedFilename);
        // A missing file marks a failed write; the reason goes to the status line and also to the
        // caller, which needs it to tell failure from success.
        if (!written.file) {
            status.set(written.failure);
            return written.failure;
        }
        shareItems.set({written.file->string()});
        showShare.set(true);
        FileManager::shared().showItem(*written.file);
        Pasteboard::setString(written.file->string());
        return std::nullopt;
    };
    const auto onSaved = onSavedToLibrary;
    const auto save = [share, onSaved, status] {
        // The callback is empty by default, and calling an empty std::function would throw.
        if (onSaved)
            onSaved();
        // share answers no value on success, so the negation means that it worked; after a failure
        // the message that share has set must stay.
        if (!share())
            status.set(TarvikL10n::s("tool.artifact.saved"));
    };

    // The share button drops the closure's answer, because a failure is already in status by then.
    std::vector<View> rows{
        HStack({.spacing = 8},
               {SystemImage(std::string(tarvik::symbol(artifact.tool))).font(Font::system(18, Font::Weight::medium)),
                Text(artifact.title)
                    .font(Typography::rowTitle())
                    .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                    .lineLimit(2),
                Spacer(0),
                Text(tarvik::localizedName(artifact.tool))
                    .font(Typography::caption())
                    .foregroundColor(tarvik::themed(context, Colors::textSecondary()))}),
        preview(context),
        HStack({.spacing = 8},
               {actionButton(context, TarvikL10n::s("tool.artifact.save"), "square.and.arrow.down", save),
                actionButton(context, TarvikL10n::s("tool.artifact.share"), "square.and.arrow.up",
                             [share] { share(); })})};
    // With no status the card has three rows; a failure or a finished save adds the fourth.
    if (const auto line = status.get())
        rows.push_back(
            Text(*line).font(Typography::caption()).foregroundColor(tarvik::themed(context, Colors::textSecondary())));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(rows))
        .padding(12)
        .overlay(RoundedRectangle(14).stroke(tarvik::themed(context, Colors::border()), StrokeStyle{1}));
}
