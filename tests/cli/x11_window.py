#!/usr/bin/env python3
"""Small X11 helpers for the window checks, through libX11 and ctypes only.

  x11_window.py close WINDOW_ID        ask the window to close, as a window manager does
  x11_window.py shot WINDOW_ID OUT.png  save the window's pixels as a PNG
  x11_window.py shots WINDOW_ID         for each path read from standard input, grab the window
        at once, print "grabbed", then save the pixels there as a PNG
  x11_window.py pixel WINDOW_ID X Y     print the red, green and blue of one pixel
  x11_window.py icons WINDOW_ID DIR     save each picture of the window's icon (_NET_WM_ICON) as
        DIR/icon_SIZE.png and print their sizes, WIDTHxHEIGHT, in the property's order
  x11_window.py count WINDOW_ID X0 Y0 X1 Y1 COND
        print how many pixels of the rectangle (X1, Y1 exclusive) meet COND, a Python
        expression over r, g, b
  x11_window.py until WINDOW_ID X0 Y0 X1 Y1 COND MIN [SECONDS]
        wait (up to SECONDS, 300 by default) until at least MIN pixels of the rectangle meet
        COND; prints the count, exits 1 on time-out
  x11_window.py points WINDOW_ID COND X,Y ...
        prints how many of the points meet COND, then the points that do not
  x11_window.py tracks WINDOW_ID Y0 Y1
        the segmented controls, slider thumbs and switch knobs drawn between rows Y0 and Y1,
        left to right: "track X0 Y0 X1 Y1" (the control's rectangle) or "knob CX CY WIDTH"
"""
import ctypes
import ctypes.util
import os
import struct
import sys
import time
import zlib

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XFree.argtypes = [ctypes.c_void_p]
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
xlib.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong))]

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
    """The rectangle's pixels as BGRX bytes, and the bytes of one row."""
    ptr = xlib.XGetImage(dpy, window, x, y, w, h, 0xFFFFFFFF, Z_PIXMAP)
    if not ptr:
        sys.exit("cannot read the window at %d,%d %dx%d" % (x, y, w, h))
    img = ptr.contents
    if img.bits_per_pixel != 32:
        sys.exit("unsupported pixel size %d" % img.bits_per_pixel)
    raw, stride = ctypes.string_at(img.data, img.bytes_per_line * h), img.bytes_per_line
    xlib.XFree(img.data)
    xlib.XFree(ptr)
    return stride, raw


def window_size(dpy, window):
    attrs = XWindowAttributes()
    xlib.XGetWindowAttributes(dpy, window, ctypes.byref(attrs))
    return attrs.width, attrs.height


def condition(text):
    code = compile(text, "COND", "eval")
    return lambda r, g, b: eval(code, {}, {"r": r, "g": g, "b": b})


def count(dpy, window, x0, y0, x1, y1, cond):
    stride, raw = grab(dpy, window, x0, y0, x1 - x0, y1 - y0)
    n = 0
    for y in range(y1 - y0):
        for x in range(x1 - x0):
            i = y * stride + x * 4
            n += bool(cond(raw[i + 2], raw[i + 1], raw[i]))
    return n


def until(dpy, window, x0, y0, x1, y1, cond, least, seconds):
    end = time.monotonic() + seconds
    while True:
        n = count(dpy, window, x0, y0, x1, y1, cond)
        if n >= least:
            print(n)
            return
        if time.monotonic() > end:
            print(n)
            sys.exit(1)
        time.sleep(0.05)


def points(dpy, window, cond, spots):
    w, h = window_size(dpy, window)
    stride, raw = grab(dpy, window, 0, 0, w, h)
    missed = []
    for x, y in spots:
        i = y * stride + x * 4
        if not cond(raw[i + 2], raw[i + 1], raw[i]):
            missed.append("%d,%d" % (x, y))
    print(len(spots) - len(missed))
    for m in missed:
        print(m)


def components(stride, raw, w, h, test):
    """Bounding boxes (x0, y0, x1, y1) of the 4-connected areas of pixels meeting test."""
    mask = bytearray(w * h)
    for y in range(h):
        for x in range(w):
            i = y * stride + x * 4
            mask[y * w + x] = test(raw[i + 2], raw[i + 1], raw[i])
    boxes = []
    for start in range(w * h):
        if mask[start] != 1:
            continue
        mask[start] = 2
        stack, x0, y0, x1, y1 = [start], w, h, 0, 0
        while stack:
            i = stack.pop()
            x, y = i % w, i // w
            x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x + 1), max(y1, y + 1)
            for j in (i - 1 if x > 0 else -1, i + 1 if x < w - 1 else -1, i - w, i + w):
                if 0 <= j < w * h and mask[j] == 1:
                    mask[j] = 2
                    stack.append(j)
        boxes.append((x0, y0, x1, y1))
    return boxes


def tracks(dpy, window, top, bottom):
    """Segmented controls are filled with pressed_bg (46, 46, 51 in the dark scheme) under their
    segments; thumbs and knobs are white discs 16 to 18 points wide."""
    w, _ = window_size(dpy, window)
    stride, raw = grab(dpy, window, 0, top, w, bottom - top)
    found = []
    for x0, y0, x1, y1 in components(stride, raw, w, bottom - top,
                                     lambda r, g, b: (r, g, b) == (46, 46, 51)):
        if x1 - x0 >= 60 and 20 <= y1 - y0 <= 30:
            found.append((x0, "track %d %d %d %d" % (x0, y0 + top, x1, y1 + top)))
    for x0, y0, x1, y1 in components(stride, raw, w, bottom - top,
                                     lambda r, g, b: min(r, g, b) >= 250):
        if 10 <= x1 - x0 <= 20 and 10 <= y1 - y0 <= 20:
            found.append((x0, "knob %d %d %d" % ((x0 + x1) // 2, (y0 + y1) // 2 + top, x1 - x0)))
    for _, line in sorted(found):
        print(line)


def pixel(dpy, window, x, y):
    _, raw = grab(dpy, window, x, y, 1, 1)
    print("%d %d %d" % (raw[2], raw[1], raw[0]))


def write_png(out, w, h, rows, channels):
    """Writes rows of 8-bit RGB (channels 3) or RGBA (channels 4) bytes as a PNG file."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    colour_type = 2 if channels == 3 else 6
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(r) for r in rows)))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


def rgb_rows(stride, raw, w, h):
    """The rows of a grab (blue, green, red, unused per pixel) as RGB bytes."""
    rows = []
    for y in range(h):
        line = raw[y * stride:y * stride + w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(rgb)
    return rows


def shot(dpy, window, out):
    w, h = window_size(dpy, window)
    stride, raw = grab(dpy, window, 0, 0, w, h)
    write_png(out, w, h, rgb_rows(stride, raw, w, h), 3)
    print("%dx%d" % (w, h))


def shots(dpy, window):
    """A shot of the window for each path read from standard input, grabbed as soon as the line
    comes (a shot taken while a click is held must not wait for this program to start); "grabbed"
    is printed once the pixels are taken; the PNG appears under its name once written."""
    for line in sys.stdin:
        w, h = window_size(dpy, window)
        stride, raw = grab(dpy, window, 0, 0, w, h)
        print("grabbed", flush=True)
        out = line.strip()
        write_png(out + ".part", w, h, rgb_rows(stride, raw, w, h), 3)
        os.replace(out + ".part", out)


def icons(dpy, window, folder):
    """_NET_WM_ICON holds pictures back to back: a width, a height, then a 0xAARRGGBB word per
    pixel, each number one CARDINAL (a C long on the client's side)."""
    atom = xlib.XInternAtom(dpy, b"_NET_WM_ICON", 0)
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after = ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.POINTER(ctypes.c_ulong)()
    xlib.XGetWindowProperty(dpy, window, atom, 0, 1 << 24, 0, 0, ctypes.byref(kind),
                            ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                            ctypes.byref(data))
    words = [data[i] & 0xFFFFFFFF for i in range(count.value)] if data else []
    if data:
        xlib.XFree(data)
    at = 0
    while at + 2 <= len(words):
        w, h = words[at], words[at + 1]
        pixels = words[at + 2:at + 2 + w * h]
        if len(pixels) != w * h:
            sys.exit("a picture of %dx%d is cut short" % (w, h))
        rows = []
        for y in range(h):
            rgba = bytearray()
            for p in pixels[y * w:(y + 1) * w]:
                rgba += bytes((p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24))
            rows.append(rgba)
        write_png("%s/icon_%d.png" % (folder, w), w, h, rows, 4)
        print("%dx%d" % (w, h))
        at += 2 + w * h


def main():
    dpy = xlib.XOpenDisplay(None)
    if not dpy:
        sys.exit("cannot open the display")
    window = int(sys.argv[2], 0)
    if sys.argv[1] == "close":
        close(dpy, window)
    elif sys.argv[1] == "shot":
        shot(dpy, window, sys.argv[3])
    elif sys.argv[1] == "icons":
        icons(dpy, window, sys.argv[3])
    elif sys.argv[1] == "shots":
        shots(dpy, window)
    elif sys.argv[1] == "pixel":
        pixel(dpy, window, int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "count":
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
        print(count(dpy, window, x0, y0, x1, y1, condition(sys.argv[7])))
    elif sys.argv[1] == "until":
        x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
        seconds = float(sys.argv[9]) if len(sys.argv) > 9 else 300.0
        until(dpy, window, x0, y0, x1, y1, condition(sys.argv[7]), int(sys.argv[8]), seconds)
    elif sys.argv[1] == "points":
        spots = [tuple(int(v) for v in p.split(",")) for p in sys.argv[4:]]
        points(dpy, window, condition(sys.argv[3]), spots)
    elif sys.argv[1] == "tracks":
        tracks(dpy, window, int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(__doc__)
    xlib.XCloseDisplay(dpy)


if __name__ == "__main__":
    main()
