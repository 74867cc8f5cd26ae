#pragma once

#include "TarvikPlatform/Process.hpp"

#include <string>
#include <vector>

namespace tarvik::testing {

// Runs the shell `commands`, with `arguments` as "$1"…, on an X server of its own (a free display
// with one screen of `screen`, as Xvfb writes it: "1280x800x24"), which is stopped after them.
// `run` gives the environment (its TMPDIR holds the server's hand-over fifo), the time-out and the
// rest; its arguments are replaced. Ends with the commands' status. The commands wait with
// `waitUntil 'CONDITION'`, which looks again until the shell condition holds and ends the run with
// status 1 when it has not after three minutes, as a heavily loaded machine may need: what a
// script waits for is the event itself, never a fixed time. The condition is read inside the
// function, where "$1"… are its own: it names the script's arguments through variables.
Process::Result onXServerOfItsOwn(Process::Options run, const std::string& commands,
                                  const std::vector<std::string>& arguments, const std::string& screen = "1280x800x24");

} // namespace tarvik::testing
