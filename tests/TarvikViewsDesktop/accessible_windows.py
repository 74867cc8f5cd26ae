"""What the desktop test scripts share: finding an application's window on the accessibility bus,
waiting for what it shows, and reporting to the test that started them, one JSON object per line."""

import json

import pyatspi
from gi.repository import GLib

# Applications join the accessibility bus shortly after they start, and a window changes shortly
# after a press; this only bounds the waits.
PATIENCE_SECONDS = 30

# What the bus says when what an application shows changes: an application or a window comes or
# goes, an element's name, description or state changes, or the set of elements does.
CHANGES = ("window", "object:children-changed", "object:property-change", "object:state-changed")

# How often a wait looks again without being told of a change: an application hears of a new
# listener a moment after it registers, and the bridge announces neither an element's busy state
# nor the actions it comes to offer.
UNTOLD_CHANGES_MS = 250

# The wait in progress, told of each change; the listener stays registered for the whole script, so
# that the application knows of it before the waits that depend on it.
_told = []


def _on_change(_event):
    for tell in _told:
        tell()


pyatspi.Registry.registerEventListener(_on_change, *CHANGES)


def report(**fields):
    print(json.dumps(fields), flush=True)


def window_of(process_id, window_name):
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.get_process_id() != process_id:
            continue
        for window in application:
            if window is not None and window.name == window_name and window.childCount > 0:
                return window
    return None


def wait_for(find):
    """What `find` gives once it gives something other than None, looked for again after each change
    the bus carries; None when nothing came within the patience."""
    found = find()
    if found is not None:
        return found
    loop = GLib.MainLoop()
    pending = []

    def look():
        nonlocal found
        pending.clear()
        found = find()
        if found is not None:
            loop.quit()
        return GLib.SOURCE_REMOVE

    def look_soon():
        # A burst of changes (a window drawn anew) is looked at once, after it.
        if not pending:
            pending.append(GLib.idle_add(look))
        return GLib.SOURCE_CONTINUE

    def give_up():
        loop.quit()
        return GLib.SOURCE_CONTINUE

    _told.append(look_soon)
    timers = [GLib.timeout_add_seconds(PATIENCE_SECONDS, give_up), GLib.timeout_add(UNTOLD_CHANGES_MS, look_soon)]
    look()
    if found is None:
        loop.run()
    _told.remove(look_soon)
    for source in timers + pending:
        GLib.source_remove(source)
    return found
