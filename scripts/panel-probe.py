#!/usr/bin/python3
"""Reads the running tool's panel through the accessibility bus (AT-SPI).

The headless demo clicks and types with real X input (xdotool); this helper
only tells it where a control is on the screen and what the panel shows, so
that the demo needs no pixel offsets and survives a change of the layout.
Controls are addressed by their accessible names from the .uir files.

  panel-probe.py panel        prints "X Y W H TITLE" of the main panel
  panel-probe.py find NAME    prints "X Y W H SENSITIVE" (screen pixels, 1/0)
  panel-probe.py text NAME    prints the control's text
  panel-probe.py popups       prints the texts of every other window of the tool
  panel-probe.py dump         prints the whole tree
  panel-probe.py json         prints every shown window's tree as JSON: for each
                              node its role, name, description, text (null
                              without a text interface), states and extents

Exit status 0 on success, 1 when the tool or the control is not there (yet),
2 on a usage error.
"""
import json
import sys

import dbus

APP_NAME = "QuillmereGen2"
ACCESSIBLE = "org.a11y.atspi.Accessible"
COMPONENT = "org.a11y.atspi.Component"
TEXT = "org.a11y.atspi.Text"
PROPERTIES = "org.freedesktop.DBus.Properties"
STATE_NAMES = {8: "enabled", 11: "focusable", 12: "focused", 16: "modal", 24: "sensitive", 25: "showing", 30: "visible"}
STATE_SENSITIVE = 24
STATE_SHOWING = 25
COORDS_SCREEN = dbus.UInt32(0)
# Every top-level child of the application is a window of the tool (main
# panel "frame", message popups "alert message", a form panel "window"),
# whatever role the toolkit gives it; only tooltips are not.
NOT_WINDOW_ROLES = ("tool tip",)


class Node:
    def __init__(self, bus, ref):
        self.obj = bus.get_object(str(ref[0]), str(ref[1]), introspect=False)
        self.bus = bus

    def name(self):
        return str(self.obj.Get(ACCESSIBLE, "Name", dbus_interface=PROPERTIES))

    def role(self):
        return str(self.obj.GetRoleName(dbus_interface=ACCESSIBLE))

    def children(self):
        return [Node(self.bus, ref) for ref in self.obj.GetChildren(dbus_interface=ACCESSIBLE)]

    def extents(self):
        return tuple(int(v) for v in self.obj.GetExtents(COORDS_SCREEN, dbus_interface=COMPONENT))

    def state(self, bit):
        states = self.obj.GetState(dbus_interface=ACCESSIBLE)
        return (int(states[bit // 32]) >> (bit % 32)) & 1

    def sensitive(self):
        return self.state(STATE_SENSITIVE)

    def description(self):
        return str(self.obj.Get(ACCESSIBLE, "Description", dbus_interface=PROPERTIES))

    def states(self):
        states = self.obj.GetState(dbus_interface=ACCESSIBLE)
        return sorted(name for bit, name in STATE_NAMES.items() if (int(states[bit // 32]) >> (bit % 32)) & 1)

    def own_text(self):
        """The text interface's content; None when the node has none."""
        if TEXT not in self.interfaces():
            return None
        return str(self.obj.GetText(0, -1, dbus_interface=TEXT))

    def interfaces(self):
        return [str(i) for i in self.obj.GetInterfaces(dbus_interface=ACCESSIBLE)]

    def text(self):
        try:
            own = self.own_text()
        except dbus.DBusException:
            own = None
        return self.name() if own is None else own


def application():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))
    desktop = Node(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
    for app in desktop.children():
        if app.name() == APP_NAME:
            return app
    return None


def walk(node, depth=0):
    yield node, depth
    for child in node.children():
        yield from walk(child, depth + 1)


def windows(app):
    return [w for w in app.children() if w.role() not in NOT_WINDOW_ROLES and w.state(STATE_SHOWING)]


def find(app, name):
    for node, _ in walk(app):
        if node.name() == name:
            return node
    return None


def cmd_panel(app, _args):
    panels = windows(app)
    if not panels:
        return 1
    x, y, w, h = panels[0].extents()
    print(x, y, w, h, panels[0].name())
    return 0


def cmd_find(app, args):
    node = find(app, args[0])
    if node is None:
        return 1
    x, y, w, h = node.extents()
    print(x, y, w, h, node.sensitive())
    return 0


def cmd_text(app, args):
    node = find(app, args[0])
    if node is None:
        return 1
    print(node.text())
    return 0


def cmd_popups(app, _args):
    # The first window is the main panel; any other is a popup or the About panel.
    for window in windows(app)[1:]:
        texts = [n.text() for n, _ in walk(window) if n.role() == "label" and n.text()]
        print("%s (%s): %s" % (window.name(), window.role(), " / ".join(texts)))
    return 0


def node_json(node):
    try:
        where = list(node.extents())
    except dbus.DBusException:
        where = []
    return {"role": node.role(), "name": node.name(), "description": node.description(), "text": node.own_text(),
            "states": node.states(), "extents": where, "children": [node_json(c) for c in node.children()]}


def cmd_json(app, _args):
    json.dump([node_json(w) for w in windows(app)], sys.stdout)
    print()
    return 0


def cmd_dump(app, _args):
    for node, depth in walk(app):
        try:
            where = node.extents()
        except dbus.DBusException:
            where = ()
        print("  " * depth + "%s %r %s" % (node.role(), node.name(), where))
    return 0


COMMANDS = {
    "panel": (cmd_panel, 0),
    "find": (cmd_find, 1),
    "text": (cmd_text, 1),
    "popups": (cmd_popups, 0),
    "dump": (cmd_dump, 0),
    "json": (cmd_json, 0),
}


def main(argv):
    if len(argv) < 2 or argv[1] not in COMMANDS or len(argv) - 2 != COMMANDS[argv[1]][1]:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command, _ = COMMANDS[argv[1]]
    try:
        app = application()
        if app is None:
            return 1
        return command(app, argv[2:])
    except dbus.DBusException as error:
        # The tool may be starting or ending; the caller polls again.
        print("panel-probe: " + error.get_dbus_message(), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
