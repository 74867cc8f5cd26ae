#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a shell command line runs, read the way the shell reads it: quoting and escapes removed,
// blanks, tabs and line breaks as separators, assignments and redirections set aside, and the
// programs run by wrappers (env, xargs, sh -c, …) counted as programs of their own.
//
// The reading is for judging a command before it runs, so where the shell would only know at run
// time what a word becomes, it says so instead of guessing.
namespace tarvik::shellCommand {

struct Word {
    std::string text;     // after quote removal
    bool expands = false; // holds a parameter expansion, whose value only exists when it runs
    bool widens = false;  // holds an unquoted pattern or brace list that becomes other words

    bool literal() const { return !expands && !widens; }
};

// One program with its arguments.
struct Invocation {
    std::vector<Word> words; // the first is the program as written

    // The program's name: the last part of its path.
    std::string program() const;
};

struct Reading {
    // In the order they appear; a wrapper comes before the program it runs.
    std::vector<Invocation> invocations;
    // Every word, arguments and redirection targets included.
    std::vector<Word> words;
    // Part of what runs is only worked out while it runs: a command or process substitution,
    // eval, a program named by an expansion or a pattern, a shell that reads its commands from
    // its input, or quoting the shell would read otherwise than this reader.
    bool decidedWhileRunning = false;
    // A simple command that only empties the file it redirects to: "> file", ": > file".
    bool emptiesFiles = false;
};

Reading read(std::string_view command);

} // namespace tarvik::shellCommand
