"""Drives a window through the accessibility bus, as a person with a screen reader does.

Arguments: the application's process id, the window's name, then steps, each one of
  "await=NAME"  wait until the window shows an element named NAME,
  "press=NAME"  wait for the element named NAME, then press it through its accessible action,
  "gone"        wait until the window has closed.
Reports the window's elements ("tree": role, name, description and states of each) once it shows,
one JSON line per step done ("done": the step), and the elements after the last step ("after"; null
when the window has gone), then exits. A step that cannot be done reports "error" and ends.
"""

import sys
import time

import pyatspi

from accessible_windows import PATIENCE_SECONDS, report, window_of


def elements_of(window):
    # A window that is drawn anew while it is read has fewer children by the time some are asked for.
    # A container holds its elements as its children; they are read after it, in its place.
    children = (window.getChildAtIndex(index) for index in range(window.childCount))
    elements = []
    for child in children:
        if child is not None:
            elements.append(child)
            elements.extend(elements_of(child))
    return elements


def describe(element):
    states = element.getState()
    return {
        "role": element.getRoleName(),
        "name": element.name,
        "description": element.description,
        "states": [name for name, state in (("enabled", pyatspi.STATE_ENABLED), ("selected", pyatspi.STATE_SELECTED))
                   if states.contains(state)],
    }


def wait_for(find):
    deadline = time.monotonic() + PATIENCE_SECONDS
    found = find()
    while found is None and time.monotonic() < deadline:
        time.sleep(0.1)
        found = find()
    return found


def main():
    process_id, window_name, steps = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    window = wait_for(lambda: window_of(process_id, window_name))
    if window is None:
        report(error="no window named %r of process %d on the accessibility bus" % (window_name, process_id))
        return 1
    report(tree=[describe(element) for element in elements_of(window)])
    for step in steps:
        verb, _, name = step.partition("=")
        if verb == "gone":
            if wait_for(lambda: True if window_of(process_id, window_name) is None else None) is None:
                report(error="the window %r stayed open" % window_name)
                return 1
            report(done=step)
            continue

        def named():
            shown = window_of(process_id, window_name)
            if shown is None:
                return None
            return next((element for element in elements_of(shown) if element.name == name), None)

        element = wait_for(named)
        if element is None:
            report(error="no element named %r in %r" % (name, window_name))
            return 1
        if verb == "press":
            action = element.queryAction()
            action.doAction([action.getName(index) for index in range(action.nActions)].index("Press"))
        report(done=step)
    window = window_of(process_id, window_name)
    report(after=None if window is None else [describe(element) for element in elements_of(window)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
