"""Prints, as JSON, the accessibility tree of the application with the given process id: one
entry per object with its role, name, description, depth and whether it has the focus. An
empty list while the application is not (yet) known to the accessibility registry.

    atspi_tree.py <pid>
    atspi_tree.py --focus <pid> <seconds>

With --focus it listens instead, as a screen reader does, and prints the objects of that
application that gained the keyboard focus within the given time, in order (one JSON object a
line, "ready" first once it listens).

Run by the dialog's tests with an interpreter that has the GObject bindings (python3-gi,
gir1.2-atspi-2.0), on the session bus the application uses."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402,F401


def walk(node, depth, out):
    try:
        states = node.get_state_set()
        out.append({"role": node.get_role_name(), "name": node.get_name() or "",
                    "description": node.get_description() or "", "depth": depth,
                    "focused": states.contains(Atspi.StateType.FOCUSED)})
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                walk(child, depth + 1, out)
    except gi.repository.GLib.Error:
        pass  # an object that went away while it was read


def describe(node):
    return {"role": node.get_role_name(), "name": node.get_name() or "",
            "description": node.get_description() or ""}


def listen_for_focus(pid, seconds):
    def on_focus(event):
        try:
            if event.detail1 == 1 and event.source.get_process_id() == pid:
                print(json.dumps(describe(event.source)), flush=True)
        except gi.repository.GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    gi.repository.GLib.timeout_add(int(seconds * 1000), lambda: Atspi.event_quit() or False)
    print(json.dumps("ready"), flush=True)
    Atspi.event_main()
    listener.deregister("object:state-changed:focused")


def main():
    if sys.argv[1] == "--focus":
        listen_for_focus(int(sys.argv[2]), float(sys.argv[3]))
        return
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    out = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                walk(app, 0, out)
        except gi.repository.GLib.Error:
            continue
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
