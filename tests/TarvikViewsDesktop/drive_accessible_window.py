"""Drives a window through the accessibility bus, as a person with a screen reader does.

Arguments: the application's process id, the window's name, then steps, each one of
  "await=NAME"  wait until the window shows an element named NAME,
  "press=NAME"  wait for an element named NAME that can be pressed, then press it through its
                accessible action,
  "presslast=NAME" the same with the last element of that name (a control named as a tab before it),
  "await^=TEXT" wait until the window shows an element whose name begins with TEXT,
  "absent=NAME" wait until the window shows no element named NAME,
  "count=N|NAME" wait until the window shows at least N elements named NAME,
  "busy=NAME"   wait until the element named NAME is busy (content that keeps changing, such as the
                item an agent is making now),
  "act=NAME|ACTION" wait for an element named NAME that offers the accessible action ACTION, then
                perform it,
  "menu=NAME"   wait for the element named NAME, then click it with the secondary button (xdotool),
  "click=NAME"  wait for the element named NAME, then click it with the primary button (xdotool), as
                a person does to put the text cursor in a field,
  "keys=KEYS"   press keys as xdotool names them (such as "ctrl+a" or "Return"),
  "type=TEXT"   type TEXT (xdotool),
  "gone"        wait until the window has closed.
Reports the window's elements ("tree": role, name, description and states of each) once it shows,
one JSON line per step done ("done": the step), and the elements after the last step ("after"; null
when the window has gone), then exits. A step that cannot be done reports "error" and ends.
"""

import re
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from accessible_windows import report, wait_for, window_of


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
        "states": [name for name, state in (("enabled", pyatspi.STATE_ENABLED), ("selected", pyatspi.STATE_SELECTED),
                                            ("busy", pyatspi.STATE_BUSY))
                   if states.contains(state)],
    }


def described_elements(window):
    # An element can go between being listed and being described when the window is drawn anew
    # meanwhile (a button's label that changes once pressed): the window is read again, after its
    # next change, until one reading holds.
    def reading():
        try:
            return [describe(element) for element in elements_of(window)]
        except GLib.GError:
            return None

    elements = wait_for(reading)
    if elements is None:
        raise RuntimeError("the window %r never held still to be read" % window.name)
    return elements


def action_names(element):
    try:
        action = element.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def performing(find, action_name):
    """A look for `find`'s element that also performs its action `action_name`. The window can be
    drawn anew between finding the element and acting on it, and the element found then offers the
    action no more (or is gone): that look finds nothing, and the next one, after the change, acts
    on the element as it is now."""

    def look():
        element = find()
        if element is None:
            return None
        try:
            offered = action_names(element)
            if action_name not in offered:
                return None
            element.queryAction().doAction(offered.index(action_name))
        except GLib.GError:
            return None
        return element

    return look


def on_window(window_name, command):
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(window_name), command],
                   check=True)


def main():
    process_id, window_name, steps = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    window = wait_for(lambda: window_of(process_id, window_name))
    if window is None:
        report(error="no window named %r of process %d on the accessibility bus" % (window_name, process_id))
        return 1
    report(tree=described_elements(window))
    for step in steps:
        verb, _, name = step.partition("=")
        if verb == "gone":
            if wait_for(lambda: True if window_of(process_id, window_name) is None else None) is None:
                report(error="the window %r stayed open" % window_name)
                return 1
            report(done=step)
            continue

        if verb in ("keys", "type"):
            # Keys go to the window that has the keyboard, which is this one only once it is given it.
            on_window(window_name, "windowfocus")
            subprocess.run(["xdotool", "key" if verb == "keys" else "type", "--delay", "40", name], check=True)
            report(done=step)
            continue

        action_name = None
        if verb == "act":
            name, _, action_name = name.partition("|")
        if verb == "count":
            wanted, _, name = name.partition("|")

            def counted():
                shown = window_of(process_id, window_name)
                if shown is None:
                    return None
                return True if sum(element.name == name for element in elements_of(shown)) >= int(wanted) else None

            if wait_for(counted) is None:
                report(error="fewer than %s elements named %r in %r" % (wanted, name, window_name))
                return 1
            report(done=step)
            continue

        def matching(element):
            if verb == "await^":
                return element.name.startswith(name)
            if verb == "busy":
                return element.name == name and element.getState().contains(pyatspi.STATE_BUSY)
            if verb == "act":
                return element.name == name and action_name in action_names(element)
            if verb == "press":
                # A control drawn anew can show its name a moment before it offers its action.
                return element.name == name and "Press" in action_names(element)
            return element.name == name

        def named():
            shown = window_of(process_id, window_name)
            if shown is None:
                return None
            try:
                found = [element for element in elements_of(shown) if matching(element)]
                if not found:
                    return None
                if verb == "presslast":
                    # The last one is awaited until it offers its action: passing over it to an
                    # earlier control that already does would press the wrong one. A reading taken
                    # while the window is drawn anew can miss its last elements, so the last one
                    # counts only when a second reading ends on the same elements.
                    if "Press" not in action_names(found[-1]):
                        return None
                    again = [element for element in elements_of(shown) if matching(element)]
                    return found[-1] if len(again) == len(found) and again[-1] == found[-1] else None
                return found[0]
            except GLib.GError:
                # An element went while the window was read: read it again.
                return None

        if verb == "absent":
            if wait_for(lambda: True if named() is None else None) is None:
                report(error="the element %r stayed in %r" % (name, window_name))
                return 1
            report(done=step)
            continue
        if verb in ("press", "presslast"):
            action_name = "Press"
        element = wait_for(performing(named, action_name) if action_name else named)
        if element is None:
            report(error="no %selement named %r in %r" % ({"busy": "busy ", "act": "%r-able " % action_name}.get(verb, ""),
                                                          name, window_name))
            return 1
        if verb in ("menu", "click"):
            # Windows of one application may lie over each other: a click lands on the top one.
            on_window(window_name, "windowraise")
            extents = element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width // 2),
                            str(extents.y + extents.height // 2), "click", "3" if verb == "menu" else "1"],
                           check=True)
        report(done=step)
    window = window_of(process_id, window_name)
    report(after=None if window is None else described_elements(window))
    return 0


if __name__ == "__main__":
    sys.exit(main())
