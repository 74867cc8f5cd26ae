"""Reads a window's accessible tree from the accessibility bus, as a screen reader does.

Arguments: the application's process id, the window's name and the name of a button to press.
Reports the window's elements ("tree": role, name, description, value, states and actions of each)
as one JSON line, presses the button through its accessible action ("pressed"), reports the
button's description as the application announces its change ("changed"), and exits.
"""

import sys

import pyatspi

from gi.repository import GLib

from accessible_windows import PATIENCE_SECONDS, report, wait_for, window_of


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
    window = wait_for(lambda: window_of(process_id, window_name))
    if window is None:
        report(error="no window named %r of process %d on the accessibility bus" % (window_name, process_id))
        return 1
    elements = [window.getChildAtIndex(index) for index in range(window.childCount)]
    report(tree={"role": window.getRoleName(), "name": window.name, "children": [describe(e) for e in elements]})
    buttons = [element for element in elements if element.name == button_name]
    if not buttons:
        report(error="no element named %r" % button_name)
        return 1
    button = buttons[0]

    def on_description_change(event):
        if event.source == button:
            report(changed=event.source.description)
            pyatspi.Registry.stop()

    def give_up():
        report(error="no change of %r was announced" % button_name)
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_description_change, "object:property-change:accessible-description")
    GLib.timeout_add_seconds(PATIENCE_SECONDS, give_up)
    action = button.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    action.doAction(names.index("Press"))
    report(pressed=button_name)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
