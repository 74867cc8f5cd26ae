#pragma once

#include "TarvikMacApp/AgentTools/ShellCommand.hpp"

#include <string_view>
#include <vector>

// The words and operators of a command line, the first step of reading it.
namespace tarvik::shellCommand {

// A word, or an operator that separates commands or redirects one.
struct Token {
    enum class Kind { word, separator, redirection, hereDocument };
    Kind kind;
    Word word;
    bool quoted = false;
};

// Quoting and escapes removed, comments and the text of here-documents left out. Sets
// `decidedWhileRunning` on anything that only running the command would settle: a substitution,
// or quoting the shell would read otherwise.
std::vector<Token> tokens(std::string_view command, bool& decidedWhileRunning);

// A shell variable's name: letters, digits and underscores, not starting with a digit.
bool isName(std::string_view text);

} // namespace tarvik::shellCommand
