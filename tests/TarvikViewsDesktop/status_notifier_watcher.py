"""A minimal StatusNotifierWatcher for tests, in place of a desktop panel.

It owns the watcher's name on the session bus and says so ("ready"), then waits for one item to
register, reports the item's tooltip and the entries of its exported menu (com.canonical.dbusmenu),
clicks the entry whose label is the first argument, and exits once the item leaves the bus
("vanished"), as panels drop an item whose name has gone. Every report is one JSON line.
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

# Clients read the watcher's properties through an introspected proxy, so they must be declared.
INTROSPECTION = """<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
 <interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
   <arg type="v" direction="out"/></method>
  <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
 </interface>
</node>"""


def report(**fields):
    print(json.dumps(fields), flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus, label_to_click, loop):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.label_to_click = label_to_click
        self.loop = loop
        self.items = []

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names either its own bus name or, on the sender's connection, its object path.
        if service.startswith("/"):
            name, path = sender, service
        else:
            name, path = service, "/StatusNotifierItem"
        self.items.append(name + path)
        self.StatusNotifierItemRegistered(name + path)
        GLib.idle_add(self.inspect, name, path)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    def inspect(self, name, path):
        try:
            item = self.bus.get_object(name, path)
            properties = item.GetAll(ITEM, dbus_interface=PROPERTIES)
            tool_tip = properties.get("ToolTip")
            report(registered=name, toolTip=str(tool_tip[2]) if tool_tip else "",
                   hasIcon=len(properties.get("IconPixmap", [])) > 0 or bool(properties.get("IconName", "")))
            menu = self.bus.get_object(name, properties["Menu"])
            _, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU)
            entries = []
            for child in children:
                identifier, child_properties, _ = child
                if child_properties.get("type") == "separator":
                    entries.append({"separator": True})
                    continue
                entry = {"id": int(identifier), "label": str(child_properties.get("label", ""))}
                shortcut = child_properties.get("shortcut")
                if shortcut:
                    entry["shortcut"] = [[str(key) for key in keys] for keys in shortcut]
                entries.append(entry)
            report(menu=entries)
            chosen = [entry for entry in entries if entry.get("label") == self.label_to_click]
            if chosen:
                menu.Event(chosen[0]["id"], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU)
                report(clicked=self.label_to_click)
        except dbus.DBusException as error:
            report(error=str(error))
            self.loop.quit()
            return False
        self.bus.watch_name_owner(name, self.owner_changed)
        return False

    def owner_changed(self, owner):
        if not owner:
            report(vanished=True)
            self.loop.quit()


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    watcher = Watcher(bus, sys.argv[1] if len(sys.argv) > 1 else "", loop)
    if bus.request_name(WATCHER) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        report(error="the watcher's name is taken")
        return 1
    report(ready=True)
    loop.run()
    del watcher
    return 0


if __name__ == "__main__":
    sys.exit(main())
