"""What the desktop test scripts share: finding an application's window on the accessibility bus and
reporting to the test that started them, one JSON object per line."""

import json

import pyatspi

# Applications join the accessibility bus shortly after they start, and a window changes shortly
# after a press; this only bounds the waits.
PATIENCE_SECONDS = 30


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
