/*
 * Provides the tools shown with a block of a reply: copying it, saving it as a file and opening it
 * large, along with the text forms a table is exported in. The table forms share one line builder
 * and differ in how a row is written. The tools keep their passing state in the view context under
 * string keys, and their closures carry copies of the data and bindings they need, since they run
 * long after the body has returned. Saving reports failure as text, which the body stores and
 * shows as an alert.
 */
#include "TarvikMacApp/OrbMarkdown/OrbBlockTools.hpp"

#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Pasteboard.hpp"
#include "TarvikViews/Views.hpp"

#include <exception>

using namespace tarvik::views;

// Case does not matter, so "Python" gives "py". A missing or unlisted language falls back to
// "txt".
std::string TarvikOrbMarkdown::fileExtension(const std::optional<std::string>& language)
{
    static const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> extensions{
        {{"swift"}, "swift"},
        {{"python", "py"}, "py"},
        {{"javascript", "js"}, "js"},
        {{"typescript", "ts"}, "ts"},
        {{"json"}, "json"},
        {{"bash", "sh", "shell", "zsh"}, "sh"},
        {{"sql"}, "sql"},
        {{"html"}, "html"},
        {{"css"}, "css"},
        {{"yaml", "yml"}, "yml"},
    };
    if (language) {
        const std::string lowered = tarvik::text::lowercased(*language);
        for (const auto& [names, extension] : extensions) {
            for (const std::string_view name : names)
                if (lowered == name)
                    return std::string(extension);
        }
    }
    return "txt";
}

namespace {

// Newlines go between lines only, so the text does not end in one, and a table without rows is
// just its header line.
std::string tableLines(const TarvikOrbMarkdown::Cells& header, const std::vector<TarvikOrbMarkdown::Cells>& rows,
                       const std::function<std::string(const TarvikOrbMarkdown::Cells&)>& line)
{
    std::string text = line(header);
    for (const auto& row : rows)
        text.append("\n").append(line(row));
    return text;
}

std::string joinedCells(const TarvikOrbMarkdown::Cells& cells, std::string_view separator,
                        const std::function<std::string(const std::string&)>& written)
{
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += separator;
        line += written(cells[i]);
    }
    return line;
}

std::string asIs(const std::string& cell)
{
    return cell;
}

// Quotes a cell only if a comma, quote or newline would otherwise break the row. Quotes inside are
// doubled: say "hi" becomes "say ""hi""".
std::string csvCell(const std::string& cell)
{
    if (cell.find_first_of(",\"\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (const char character : cell) {
        quoted += character;
        if (character == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string markdownLine(const TarvikOrbMarkdown::Cells& cells)
{
    return "| " + joinedCells(cells, " | ", asIs) + " |";
}

} // namespace

std::string TarvikOrbMarkdown::tabular(const Cells& header, const std::vector<Cells>& rows, std::string_view separator)
{
    // The lambda holds `separator` as a view, which is enough because tableLines has finished with
    // it before returning.
    return tableLines(header, rows, [separator](const Cells& cells) { return joinedCells(cells, separator, asIs); });
}

std::string TarvikOrbMarkdown::csv(const Cells& header, const std::vector<Cells>& rows)
{
    return tableLines(header, rows, [](const Cells& cells) { return joinedCells(cells, ",", csvCell); });
}

std::string TarvikOrbMarkdown::markdownTable(const Cells& header, const std::vector<Cells>& rows)
{
    // The dashes go in as the first row, which places them right under the header, with one cell
    // for each header cell: two columns give "| --- | --- |".
    std::vector<Cells> lines{Cells(header.size(), "---")};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return tableLines(header, lines, markdownLine);
}

// Makes a menu label from the last part of a file name: "table.csv" gives "CSV" and "a.tar.gz"
// gives "GZ". A name without a dot is used whole, in capitals.
std::string OrbBlockTools::exportLabel(const std::string& name)
{
    // Dots at the end are passed over, so "data.csv." still gives "CSV". A name that is empty or
    // all dots has no last part and is returned unchanged.
    const std::size_t end = name.find_last_not_of('.');
    if (end == std::string::npos)
        return name;
    const std::size_t dot = name.find_last_of('.', end);
    const std::size_t start = dot == std::string::npos ? 0 : dot + 1;
    return tarvik::text::uppercased(name.substr(start, end - start + 1));
}

// The button shows only a symbol, so the help text also serves as its accessibility label.
View OrbBlockTools::button(const std::string& symbol, const std::string& help, std::function<void()> action)
{
    return Button(std::move(action), SystemImage(symbol)
                                         .font(Font::system(11))
                                         .foregroundColor(Dad::inkTertiary)
                                         .frame({.width = 24, .height = 22})
                                         .contentShape(Rectangle()))
        .buttonStyle(PlainButtonStyle{})
        .help(help)
        .accessibilityLabel(help);
}

// Returns a message only when writing failed. A cancelled panel and a successful save both give
// nothing, so a caller cannot tell them apart.
std::optional<std::string> OrbBlockTools::save(const SavePanelKey::Value& savePanel, const Export& file)
{
    const SavePanelOptions options{.nameFieldStringValue = file.name, .canCreateDirectories = true};
    // A panel from the environment takes precedence over the shared one.
    const auto destination = savePanel ? savePanel(options) : FilePanels::shared().runSavePanel(options);
    if (!destination)
        return std::nullopt;
    try {
        // An export is the person's to share: the umask decides, as for any file they save.
        tarvik::writeAtomically(*destination, file.text, {.permissions = std::filesystem::perms(0666)});
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

View OrbBlockTools::body(ViewContext& context) const
{
    const Binding<bool> hovering = context.state<bool>("hovering", false);
    const Binding<bool> copied = context.state<bool>("copied", false);
    const Binding<bool> showsExport = context.state<bool>("showsExport", false);
    const Binding<bool> showsBig = context.state<bool>("showsBig", false);
    const Binding<std::string> saveFailure = context.state<std::string>("saveFailure", {});
    // The alert has no flag of its own: it is shown while there is a failure message, and
    // dismissing it clears the message. Setting it to true does nothing, as there would be no text
    // to show.
    const Binding<bool> showsSaveFailure([saveFailure] { return !saveFailure.get().empty(); },
                                         [saveFailure](bool shown) {
                                             if (!shown)
                                                 saveFailure.set({});
                                         });
    const auto savePanel = context.env<SavePanelKey>();
    const auto saveReporting = [savePanel, saveFailure](const Export& file) {
        // The file's name is part of the message, so it is never empty and the alert appears even
        // if the error has no description.
        if (auto failure = save(savePanel, file))
            saveFailure.set("“" + file.name + "” could not be saved: " + *failure);
    };
    const auto schedule = context.scheduler();

    std::vector<View> tools;
    // For 1.4 after a click the symbol is a checkmark, then the scheduled call turns it back. The
    // text is captured by value, apart from this view.
    View copyTool = button(copied.get() ? "checkmark" : "square.on.square", "Copy", [text = copy, copied, schedule] {
        Pasteboard::setString(text);
        copied.set(true);
        schedule(1.4, [copied] { copied.set(false); });
    });
    tools.push_back(copied.get() ? copyTool.accessibilityValue("Copied") : copyTool);
    // Without files there is no download button, so its action can rely on a first file.
    if (!files.empty()) {
        std::vector<View> rows;
        for (const Export& file : files) {
            rows.push_back(Button(
                               [file, showsExport, saveReporting] {
                                   // The menu is told to close before saving starts, because save
                                   // returns only once the panel has been answered.
                                   showsExport.set(false);
                                   saveReporting(file);
                               },
                               Text(exportLabel(file.name))
                                   .font(Dad::Font::row)
                                   .foregroundColor(Dad::ink)
                                   .padding(EdgeInsets{0, 10, 0, 10})
                                   .frame({.width = 96, .height = 30, .alignment = Alignment::leading})
                                   .contentShape(Rectangle()))
                               .buttonStyle(PlainButtonStyle{}));
        }
        const View menu = VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows))
                              .padding(EdgeInsets{6, 0, 6, 0});
        tools.push_back(button("arrow.down.to.line", "Download", [files = files, showsExport, saveReporting] {
                            // A single file goes straight to the save panel; a menu is worth
                            // opening only when there is a choice.
                            if (files.size() == 1)
                                saveReporting(files.front());
                            else
                                showsExport.set(true);
                        }).popover(showsExport, [menu] { return menu; }));
    }
    tools.push_back(button("arrow.up.left.and.arrow.down.right", "Expand", [showsBig] { showsBig.set(true); }));

    // Away from the pointer the tools are merely transparent. They keep their place in the layout,
    // so nothing shifts when they appear.
    return HStack({.alignment = VerticalAlignment::center, .spacing = 2}, std::move(tools))
        .opacity(hovering.get() ? 1 : 0)
        .animation(Animation::easeOut(0.12), hovering.get())
        .onHover([hovering](bool inside) { hovering.set(inside); })
        .sheet(showsBig,
               [title = title, expanded = expanded, showsBig] {
                   // The sheet gets its way to close as a callback, so the big block needs to know
                   // nothing of this state.
                   return View(TarvikOrbBigBlock{title, expanded, [showsBig] { showsBig.set(false); }});
               })
        .alert("The file could not be saved.", showsSaveFailure, {AlertButton{.label = "OK"}}, saveFailure.get());
}

// The title bar lies outside the scroll views and stays in place while the content moves.
// Scrolling is split into a vertical view around a horizontal one, and the cancel shortcut closes
// the sheet as the button does.
View TarvikOrbBigBlock::body() const
{
    const View closeButton = Button(onClose, SystemImage("xmark")
                                                 .font(Font::system(11, Font::Weight::semibold))
                                                 .foregroundColor(Dad::inkSecondary)
                                                 .frame({.width = 26, .height = 26})
                                                 .background(Circle().fill(Dad::fill)))
                                 .buttonStyle(PlainButtonStyle{})
                                 .keyboardShortcut(KeyboardShortcut::cancelAction());
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 0},
               {
                   HStack({
                              Text(title).font(Font::system(15, Font::Weight::semibold)).foregroundColor(Dad::ink),
                              Spacer(),
                              closeButton,
                          })
                       .padding(EdgeInsets{14, 20, 14, 20}),
                   Divider(),
                   ScrollView({.axis = Axis::vertical, .showsIndicators = true},
                              ScrollView({.axis = Axis::horizontal, .showsIndicators = true}, content().padding(20))),
               })
        .frame({.width = 900, .height = 620})
        .background(View(Dad::canvas));
}

// The content keeps its own width instead of being fitted to the space given, and scrolling
// sideways reaches the part that sticks out.
View OrbSideScroll::body() const
{
    // Measured at its content's height from the first layout on, so a lazy list that measures it
    // once keeps the right height for it.
    return ScrollView({.axis = Axis::horizontal, .showsIndicators = false}, content.fixedSize()).fixedSize(false, true);
}
