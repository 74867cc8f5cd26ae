/*
 * Builds commands as an executable plus a separate argument list, and maps script interpreters to
 * and from the names used to launch them.
 */
#include "TarvikEngine/Command.hpp"

std::string_view TarvikScriptInterpreters::rawValue(TarvikScriptInterpreter interpreter)
{
    switch (interpreter) {
    case TarvikScriptInterpreter::python3: return "python3";
    case TarvikScriptInterpreter::node: return "node";
    case TarvikScriptInterpreter::swift: return "swift";
    }
    return {};
}

// Compares through `rawValue`, so both directions share one spelling; the match is exact, and
// "Python3" gives nothing.
std::optional<TarvikScriptInterpreter> TarvikScriptInterpreters::fromRawValue(std::string_view text)
{
    for (auto interpreter : all) {
        if (rawValue(interpreter) == text)
            return interpreter;
    }
    return std::nullopt;
}

// The approval is neither read nor stored: having to pass one is the whole check.
TarvikCommand TarvikCommand::raw(std::string executable, std::vector<std::string> arguments, std::string label,
                                 const TarvikCommandApproval&)
{
    return TarvikCommand(std::move(executable), std::move(arguments), std::move(label));
}

TarvikCommand TarvikCommand::script(TarvikScriptInterpreter interpreter, const std::filesystem::path& file)
{
    // Always the full path, so the interpreter never reads a file name as an option.
    std::error_code error;
    std::filesystem::path full = file.is_absolute() ? file : std::filesystem::absolute(file, error);
    std::string name(TarvikScriptInterpreters::rawValue(interpreter));
    // `env` finds the interpreter through PATH. With python3 and `/w/a/b.py`, the arguments are
    // `python3` and `/w/a/b.py`, the label `python3 b.py`.
    return TarvikCommand("/usr/bin/env", {name, full.string()}, name + " " + full.filename().string());
}

std::string TarvikCommand::display() const
{
    // Not reversible: an argument containing a space looks like two.
    std::string text = m_executable;
    for (const auto& argument : m_arguments) {
        text += ' ';
        text += argument;
    }
    return text;
}
