/*
 * Turns the raw bytes git prints into status and commit structs, and shortens long diffs. Both
 * readers cut the output into views with one shared splitter, then copy what they keep into owned
 * strings, so results outlive the input. Malformed records are skipped rather than reported.
 */
#include "TarvikEngine/GitOutput.hpp"

#include <algorithm>

namespace tarvik::git {
namespace {

// N separators give N + 1 fields, so empty text gives one empty field. The views point into
// `text`, whose bytes must outlive them.
std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        auto at = text.find(separator);
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        text.remove_prefix(at + 1);
    }
}

} // namespace

TarvikGitStatus readStatus(std::string_view output)
{
    // Records end in NUL, so a path may hold any byte but NUL; a rename's record is followed by
    // one holding the old name.
    const std::vector<std::string_view> records = splitAt(output, '\0');
    TarvikGitStatus status;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const std::string_view record = records[index];
        if (record.empty())
            continue;
        if (record.starts_with("## ")) {
            std::string_view header = record.substr(3);
            // "main...origin/main [ahead 1]" becomes "main".
            header = header.substr(0, header.find("..."));
            header = header.substr(0, header.find(' '));
            status.branch = header.empty() ? "(unknown)" : std::string(header);
            continue;
        }
        if (record.size() < 4)
            continue;
        const std::string_view code = record.substr(0, 2);
        std::string path(record.substr(3));
        // Advancing the index consumes the old name, which would otherwise be parsed as a record
        // of its own. "R  new" followed by "old" becomes "old -> new".
        if ((code[0] == 'R' || code[0] == 'C') && index + 1 < records.size())
            path = std::string(records[++index]) + " -> " + path;
        if (code == "??") {
            status.untracked.push_back(std::move(path));
            continue;
        }
        // The two columns are independent: "MM" puts the path in both lists.
        if (code[0] != ' ')
            status.staged.push_back(path);
        if (code[1] != ' ')
            status.modified.push_back(path);
    }
    return status;
}

std::vector<TarvikGitCommit> readLog(std::string_view output)
{
    std::vector<TarvikGitCommit> commits;
    for (std::string_view record : splitAt(output, logSeparator)) {
        auto fields = splitAt(record, '\x1f');
        // An empty subject still makes four fields; empty output makes one, hence no commits.
        if (fields.size() == 4)
            commits.push_back(
                {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
    }
    return commits;
}

std::string limitDiff(std::string output, std::int64_t limit)
{
    const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    const auto lineCount = static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) + 1;
    if (kept >= lineCount)
        return output;
    // Cut in place just before the line feed that ends the last kept line.
    std::size_t end = 0;
    // At least `kept` line feeds exist here, so the search cannot fail. For "a\nb\nc" and limit 2,
    // `end` becomes 2, then 4, leaving 3 bytes.
    for (std::size_t line = 0; line < kept; ++line)
        end = output.find('\n', end) + 1;
    output.resize(kept == 0 ? 0 : end - 1);
    output += "\n\u2026 " + std::to_string(lineCount - kept) + " more lines. Ask for a narrower path.";
    return output;
}

} // namespace tarvik::git
