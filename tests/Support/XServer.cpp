/*
 * Wraps the caller's commands in one shell script and runs it as a single process. The server
 * writes its display number into a fifo, and the script's read blocks until the number is there.
 * The commands' status is kept across the clean-up and becomes the script's own.
 */
#include "XServer.hpp"

namespace tarvik::testing {

Process::Result onXServerOfItsOwn(Process::Options run, const std::string& commands,
                                  const std::vector<std::string>& arguments, const std::string& screen)
{
    const std::string desktop = R"(dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 )" + screen +
                                R"( -nolisten tcp 3>"$dir/display" 2>/dev/null &
server=$!
read number <"$dir/display"
export DISPLAY=":$number"
)" + R"sh(waitUntil() {
  deadline=$(($(date +%s) + 180))
  until eval "$1"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then echo "gave up waiting: $1" >&2; kill "$server"; rm -r "$dir"; exit 1; fi
    sleep 0.1
  done
}
)sh" + commands + R"(
status=$?
kill "$server"
wait "$server"
rm -r "$dir"
exit "$status")";
    // After -c and the script, sh takes the next word as $0, so the caller's arguments start at
    // "$1".
    run.arguments = {"/bin/sh", "-c", desktop, "sh"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.environment["QT_QPA_PLATFORM"] = "xcb";
    return Process::run(run);
}

} // namespace tarvik::testing
