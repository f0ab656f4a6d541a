#!/usr/bin/env python3
"""A stand-in for the parts of xclip the clipboard check uses, through GTK, for machines without
xclip. Works on the CLIPBOARD selection of $DISPLAY.

  clipboard_tool.py targets          prints the offered targets, one a line
  clipboard_tool.py get MIME         writes the bytes offered as MIME to standard output
  clipboard_tool.py put FILE         offers the picture in FILE (as image/png, among others) and
                                     keeps serving it until killed
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk, GdkPixbuf, Gtk  # noqa: E402


def main(args):
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    if args[:1] == ["targets"]:
        ok, atoms = clipboard.wait_for_targets()
        if not ok:
            return 1
        for atom in atoms:
            print(atom.name())
        return 0
    if len(args) == 2 and args[0] == "get":
        data = clipboard.wait_for_contents(Gdk.Atom.intern(args[1], False))
        if data is None or data.get_length() <= 0:
            return 1
        sys.stdout.buffer.write(data.get_data())
        return 0
    if len(args) == 2 and args[0] == "put":
        clipboard.set_image(GdkPixbuf.Pixbuf.new_from_file(args[1]))
        Gtk.main()
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
