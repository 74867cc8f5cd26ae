"""Reads a window's accessible tree from the accessibility bus, as a screen reader does.

Arguments: the application's process id, the window's name and the name of a button to press.
Reports the window's elements ("tree": role, name, description, value, states and actions of each)
as one JSON line, presses the button through its accessible action ("pressed"), and exits.
"""

import json
import sys
import time

import pyatspi

# Applications join the accessibility bus shortly after they start; this only bounds the wait.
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


def value_of(element):
    try:
        value = element.queryValue()
    except NotImplementedError:
        return None
    return {"current": value.currentValue, "minimum": value.minimumValue, "maximum": value.maximumValue}


def actions_of(element):
    try:
        action = element.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def describe(element):
    states = element.getState()
    return {
        "role": element.getRoleName(),
        "name": element.name,
        "description": element.description,
        "value": value_of(element),
        "states": [name for name, state in (("checked", pyatspi.STATE_CHECKED), ("enabled", pyatspi.STATE_ENABLED),
                                            ("checkable", pyatspi.STATE_CHECKABLE)) if states.contains(state)],
        "actions": actions_of(element),
    }


def main():
    process_id, window_name, button_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    deadline = time.monotonic() + PATIENCE_SECONDS
    window = window_of(process_id, window_name)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.1)
        window = window_of(process_id, window_name)
    if window is None:
        report(error="no window named %r of process %d on the accessibility bus" % (window_name, process_id))
        return 1
    elements = [window.getChildAtIndex(index) for index in range(window.childCount)]
    report(tree={"role": window.getRoleName(), "name": window.name, "children": [describe(e) for e in elements]})
    for element in elements:
        if element.name == button_name:
            action = element.queryAction()
            names = [action.getName(index) for index in range(action.nActions)]
            action.doAction(names.index("Press"))
            report(pressed=button_name)
            return 0
    report(error="no element named %r" % button_name)
    return 1


if __name__ == "__main__":
    sys.exit(main())
