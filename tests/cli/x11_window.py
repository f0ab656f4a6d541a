#!/usr/bin/env python3
"""Small X11 helpers for the window checks, through libX11 and ctypes only.

  x11_window.py close WINDOW_ID        ask the window to close, as a window manager does
  x11_window.py shot WINDOW_ID OUT.png  save the window's pixels as a PNG
  x11_window.py pixel WINDOW_ID X Y     print the red, green and blue of one pixel
"""
import ctypes
import ctypes.util
import struct
import sys
import zlib

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("pad", ctypes.c_long * 32)]


xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(XWindowAttributes)]

CLIENT_MESSAGE = 33
Z_PIXMAP = 2


def close(dpy, window):
    ev = XEvent()
    ev.xclient.type = CLIENT_MESSAGE
    ev.xclient.window = window
    ev.xclient.message_type = xlib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = xlib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    xlib.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
    xlib.XFlush(dpy)


def grab(dpy, window, x, y, w, h):
    img = xlib.XGetImage(dpy, window, x, y, w, h, 0xFFFFFFFF, Z_PIXMAP).contents
    if img.bits_per_pixel != 32:
        sys.exit("unsupported pixel size %d" % img.bits_per_pixel)
    return img, ctypes.string_at(img.data, img.bytes_per_line * h)


def pixel(dpy, window, x, y):
    _, raw = grab(dpy, window, x, y, 1, 1)
    print("%d %d %d" % (raw[2], raw[1], raw[0]))


def shot(dpy, window, out):
    attrs = XWindowAttributes()
    xlib.XGetWindowAttributes(dpy, window, ctypes.byref(attrs))
    w, h = attrs.width, attrs.height
    img, raw = grab(dpy, window, 0, 0, w, h)
    rows = []
    for y in range(h):
        line = raw[y * img.bytes_per_line:y * img.bytes_per_line + w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(b"\0" + bytes(rgb))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)
    print("%dx%d" % (w, h))


def main():
    dpy = xlib.XOpenDisplay(None)
    if not dpy:
        sys.exit("cannot open the display")
    window = int(sys.argv[2], 0)
    if sys.argv[1] == "close":
        close(dpy, window)
    elif sys.argv[1] == "shot":
        shot(dpy, window, sys.argv[3])
    elif sys.argv[1] == "pixel":
        pixel(dpy, window, int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
    xlib.XCloseDisplay(dpy)


if __name__ == "__main__":
    main()
