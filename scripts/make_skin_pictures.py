#!/usr/bin/env python3
"""Draws the small skin pictures used by the skinned-control tests and the
skin dialog demo, as 24-bit BMP files, and the lobby's skin pictures of a
program folder (GIF and BMP; standard library only).

    scripts/make_skin_pictures.py [output folder]
    scripts/make_skin_pictures.py --lobby <program folder>
    scripts/make_skin_pictures.py --sign-in <program folder>
    scripts/make_skin_pictures.py --room <program folder>
    scripts/make_skin_pictures.py --documents <program folder>

The default output folder is client/controls/tests/data/skin. With --lobby the
pictures go under "Skins\Skin\" and "Skins\Button\room\" of the program
folder, with copies under "Skins\" for the classic editions (45, 46), and
the room's small panels: the volume panel ("Audio_Box.gif", the microphone
and speaker strips, the slider's channel and thumb) and the camera control
("camctrl.gif" and the pad's strips under "Skins\button\camctrl\"), and the
presenter video's footer ("ferroDental.gif").
With --sign-in the sign-in dialogs' background ("login.gif") and its OK,
Cancel and sign-up button strips go under "Skins\Skin\" and
"Skins\Button\Common\" (copies under "Skins\" for the classic editions),
their words drawn in a small block font.
With --documents the drawing toolbar's button strips ("doctool_*.bmp", 27 x 26
frames, each with a small mark of its own) go under "Skins\button\drawing\"
and "Skins\" (the classic editions), with the point mark's "marking.bmp".
With --room the in-conference window's pictures go under "Skins\Skin\" and
"Skins\Button\Common\": the 1,024 x 734 frame and the backgrounds of the pane
counts, the video-area overlays, the title-bar button strips and
"VideoStop.bmp", each in flat colours of its own so that a screenshot tells
video from skin; and the recording player's frame and buttons under
"Skins\Button\player\".
Magenta (255, 0, 255) marks the transparent areas.
"""
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); y = 0 is the top row."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def background(x, y):
    # A soft blue tile with a lighter diagonal stripe.
    stripe = (x + y) % 32 < 4
    return (70, 110, 170) if stripe else (40, 80, 140)


# Frame picture, 100 x 100: corners and edges in distinct colours so that a
# test can tell every piece apart. Pieces (left, top, right, bottom):
#   top edge (30, 0, 70, 30)     bottom edge (30, 95, 70, 100)
#   left edge (0, 30, 10, 70)    right edge (90, 30, 100, 70)
#   top-left (0, 0, 30, 30)      top-right (70, 0, 100, 30)
#   bottom-left (0, 95, 30, 100) bottom-right (70, 95, 100, 100)
FRAME_PIECES = [
    ((30, 0, 70, 30), (20, 60, 120)),     # top edge
    ((30, 95, 70, 100), (20, 100, 60)),   # bottom edge
    ((0, 30, 10, 70), (120, 60, 20)),     # left edge
    ((90, 30, 100, 70), (100, 20, 100)),  # right edge
    ((0, 0, 30, 30), (200, 40, 40)),      # top-left
    ((70, 0, 100, 30), (40, 200, 40)),    # top-right
    ((0, 95, 30, 100), (40, 40, 200)),    # bottom-left
    ((70, 95, 100, 100), (200, 200, 40)), # bottom-right
]


def frame(x, y):
    for (l, t, r, b), colour in FRAME_PIECES:
        if l <= x < r and t <= y < b:
            return colour
    return (128, 128, 128)


# Button strip, 200 x 40: four 50 x 40 frames (normal, hover, pressed,
# disabled) with rounded magenta corners.
STRIP_COLOURS = [(60, 160, 60), (240, 200, 40), (200, 40, 40), (128, 128, 128)]


def rounded_frames(x, y, frame_width, height, colours, radius, mark=None):
    """A strip of state frames with rounded magenta corners; `mark` (left, top,
    right, bottom) is drawn lighter inside each frame."""
    frame_index, fx = divmod(x, frame_width)
    cx = min(max(fx, radius), frame_width - 1 - radius)
    cy = min(max(y, radius), height - 1 - radius)
    if (fx - cx) ** 2 + (y - cy) ** 2 > radius * radius:
        return MAGENTA
    r, g, b = colours[frame_index]
    if mark and mark[0] <= fx < mark[2] and mark[1] <= y < mark[3]:
        return (min(r + 50, 255), min(g + 50, 255), min(b + 50, 255))
    return (r, g, b)


def strip(x, y):
    # A lighter band near the top.
    return rounded_frames(x, y, 50, 40, STRIP_COLOURS, 8, (0, 4, 50, 12))


def overlay(x, y):
    # A round badge on magenta.
    if (x - 24) ** 2 + (y - 24) ** 2 <= 22 * 22:
        return (250, 250, 250) if (x - 24) ** 2 + (y - 24) ** 2 > 18 * 18 else (230, 120, 30)
    return MAGENTA


def channel(x, y):
    # A slider channel, 200 x 20: a dark groove in a light bar.
    if 8 <= y < 12:
        return (30, 40, 60)
    return (180, 190, 210)


def thumb(x, y):
    # A slider thumb, 12 x 20, rounded by magenta corners.
    corner = (x < 2 or x >= 10) and (y < 2 or y >= 18)
    return MAGENTA if corner else (230, 120, 30)


# ----- GIF writer (87a, one image, a global palette, LZW compressed)

def write_gif(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b); at most 256 distinct colours."""
    palette = {}
    indices = bytearray()
    for y in range(height):
        for x in range(width):
            colour = pixel(x, y)
            if colour not in palette:
                palette[colour] = len(palette)
            indices.append(palette[colour])
    if len(palette) > 256:
        raise ValueError("more than 256 colours")
    bits = max(2, (len(palette) - 1).bit_length())
    table = bytearray()
    for colour in sorted(palette, key=palette.get):
        table += bytes(colour)
    table += b"\0" * (3 * (1 << bits) - len(table))
    out = bytearray(b"GIF87a")
    out += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    out += table
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out.append(bits)
    data = lzw(indices, bits)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\0;"
    with open(path, "wb") as f:
        f.write(out)


def lzw(indices, min_bits):
    clear = 1 << min_bits
    end = clear + 1
    output = bytearray()
    acc = 0
    acc_bits = 0

    def emit(code, size):
        nonlocal acc, acc_bits
        acc |= code << acc_bits
        acc_bits += size
        while acc_bits >= 8:
            output.append(acc & 0xFF)
            acc >>= 8
            acc_bits -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_bits + 1

    codes, next_code, size = reset()
    emit(clear, size)
    current = b""
    for value in indices:
        candidate = current + bytes([value])
        if candidate in codes:
            current = candidate
            continue
        emit(codes[current], size)
        if next_code == 4096:
            emit(clear, size)
            codes, next_code, size = reset()
        else:
            codes[candidate] = next_code
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        current = bytes([value])
    if current:
        emit(codes[current], size)
    emit(end, size)
    if acc_bits:
        output.append(acc & 0xFF)
    return bytes(output)


# ----- the lobby's pictures

# roomlist.gif, 321 x 300: a frame of eight pieces, each its own colour.
ROOMLIST_PIECES = [
    ((0, 0, 285, 161), (200, 60, 60)),       # top-left corner
    ((305, 0, 321, 161), (60, 160, 60)),     # top-right corner
    ((0, 222, 285, 300), (60, 60, 200)),     # bottom-left corner
    ((305, 222, 321, 300), (200, 160, 40)),  # bottom-right corner
    ((285, 0, 305, 161), (120, 40, 160)),    # top edge
    ((285, 222, 305, 300), (40, 160, 160)),  # bottom edge
    ((0, 161, 285, 222), (160, 100, 40)),    # left edge
    ((305, 161, 321, 222), (100, 100, 100)), # right edge
    ((285, 161, 305, 222), (227, 227, 227)), # the middle, never drawn
]
ROOMINFO_COLOURS = {"roominfo1.gif": (236, 240, 246), "roominfo2.gif": (40, 90, 170)}
LOBBY_BUTTONS = ["room_refresh", "room_create", "room_update", "room_delete", "room_check_device", "room_close",
                 "room_pos_up", "room_pos_down", "room_wusers", "room_rusers", "room_enter"]
BUTTON_FRAMES = [(70, 120, 190), (100, 150, 220), (40, 80, 150), (160, 160, 160)]


def roomlist(x, y):
    for (l, t, r, b), colour in ROOMLIST_PIECES:
        if l <= x < r and t <= y < b:
            return colour
    return (227, 227, 227)


def roominfo(colour):
    def pixel(x, y):
        if y == 64:
            return (180, 185, 195)  # a thin line under each tile
        return colour
    return pixel


def button_strip(x, y):
    # Four 44 x 40 frames (normal, hover, pressed, disabled) with a light mark in the middle.
    return rounded_frames(x, y, 44, 40, BUTTON_FRAMES, 6, (12, 14, 32, 26))


# ----- the chat window's pictures

# text1.gif, 172 x 85: the chat window's frame; each piece its own colour.
CHAT_PIECES = [
    ((0, 0, 50, 20), (200, 60, 60)),       # top-left corner
    ((90, 0, 172, 20), (60, 160, 60)),     # top-right corner
    ((0, 50, 50, 85), (60, 60, 200)),      # bottom-left corner (its right part is the bottom edge's)
    ((90, 50, 172, 85), (200, 160, 40)),   # bottom-right corner
    ((50, 0, 90, 20), (120, 40, 160)),     # top edge
    ((50, 50, 90, 85), (40, 160, 160)),    # bottom edge
    ((0, 20, 50, 50), (160, 100, 40)),     # left edge
    ((90, 20, 172, 50), (100, 100, 100)),  # right edge
]
CHAT_BUTTON_FRAMES = [(90, 90, 90), (120, 160, 220), (60, 100, 170), (200, 200, 200)]


def chat_frame(x, y):
    for (l, t, r, b), colour in CHAT_PIECES:
        if l <= x < r and t <= y < b:
            return colour
    return (227, 227, 227)


def chat_button_strip(x, y):
    # Four 18 x 18 frames with a light mark in the middle.
    return rounded_frames(x, y, 18, 18, CHAT_BUTTON_FRAMES, 3, (5, 5, 13, 13))


# gis.gif, 225 x 350: the GIS page's frame; the five pieces it draws each in
# their own colour (the bottom row, whose pieces are inverted, in dark red).
GIS_PIECES = [
    ((0, 0, 113, 35), (200, 60, 60)),       # top-left corner
    ((200, 0, 225, 35), (60, 160, 60)),     # top-right corner
    ((113, 0, 200, 35), (120, 40, 160)),    # top edge
    ((0, 35, 113, 315), (160, 100, 40)),    # left edge
    ((200, 35, 225, 315), (100, 100, 100)), # right edge
    ((0, 315, 225, 350), (120, 0, 0)),      # the bottom row, never drawn
]


def gis_frame(x, y):
    for (l, t, r, b), colour in GIS_PIECES:
        if l <= x < r and t <= y < b:
            return colour
    return (227, 227, 227)


def write_chat(program):
    for skins, buttons in ((os.path.join(program, "Skins", "Skin"), os.path.join(program, "Skins", "Button", "Common")),
                           (os.path.join(program, "Skins"), os.path.join(program, "Skins"))):
        os.makedirs(skins, exist_ok=True)
        os.makedirs(buttons, exist_ok=True)
        write_gif(os.path.join(skins, "text1.gif"), 172, 85, chat_frame)
        write_gif(os.path.join(skins, "gis.gif"), 225, 350, gis_frame)
        for name in ("text_font", "text_color"):
            write_bmp(os.path.join(buttons, name + ".bmp"), 72, 18, chat_button_strip)


# The memo window: 412 x 252, a caption band, the header line (0,32)-(405,62)
# and the body's place (7,62)-(405,203) on a face of its own per mode.
MEMO_COLOURS = {"message1.gif": (214, 228, 244), "message2.gif": (226, 240, 222)}


def memo(colour):
    def pixel(x, y):
        if y < 30:
            return (40, 90, 170)
        if 7 <= x < 405 and 62 <= y < 203:
            return (255, 255, 255)
        return colour
    return pixel


# ----- the room's small panels: volume panel, volume sliders, camera control

PANEL_BUTTON_FRAMES = [(70, 110, 170), (110, 150, 210), (40, 80, 140), (170, 170, 170)]
MUTED_BUTTON_FRAMES = [(170, 60, 60), (210, 100, 100), (140, 30, 30), (170, 170, 170)]


def panel_button_strip(colours, size):
    # Four size x size frames (normal, hover, pressed, disabled) with a light mark.
    mark = (size // 4, size // 4, size - size // 4, size - size // 4)
    return lambda x, y: rounded_frames(x, y, size, size, colours, 3, mark)


def audio_box(x, y):
    # Audio_Box.gif, 209 x 24: a light bar with a darker border.
    return (90, 100, 120) if x in (0, 208) or y in (0, 23) else (214, 220, 230)


def camera_frame(x, y):
    # camctrl.gif, 354 x 480: a title band, the video area and the pad area.
    if y < 40:
        return (70, 90, 130)
    if 17 <= x < 337 and 54 <= y < 294:
        return (20, 20, 20)
    return (205, 210, 220)


def write_panels(program):
    skins = os.path.join(program, "Skins", "Skin")
    common = os.path.join(program, "Skins", "Button", "Common")
    # As the catalogue names it ("Skins\\button\\camctrl\\"): another script
    # part makes "Skins/button", where the case-blind lookup then stays.
    camera = os.path.join(program, "Skins", "button", "camctrl")
    classic = os.path.join(program, "Skins")
    for folder in (skins, common, camera):
        os.makedirs(folder, exist_ok=True)
    write_gif(os.path.join(skins, "Audio_Box.gif"), 209, 24, audio_box)
    for folder in (common, classic):
        for name, colours in (("mic_on", PANEL_BUTTON_FRAMES), ("mic_off", MUTED_BUTTON_FRAMES),
                              ("spk_on", PANEL_BUTTON_FRAMES), ("spk_off", MUTED_BUTTON_FRAMES)):
            write_bmp(os.path.join(folder, name + ".bmp"), 4 * 16, 16, panel_button_strip(colours, 16))
        write_bmp(os.path.join(folder, "volbar_back.bmp"), 70, 8, lambda x, y: (30, 40, 60) if 3 <= y < 5 else (180, 190, 210))
        write_bmp(os.path.join(folder, "volbar_Thumb.bmp"), 6, 8, lambda x, y: (230, 120, 30))
    write_gif(os.path.join(skins, "camctrl.gif"), 354, 480, camera_frame)
    # ferroDental.gif, 320 x 35: the presenter video's footer strip.
    write_gif(os.path.join(skins, "ferroDental.gif"), 320, 35, lambda x, y: (40, 90, 150) if y < 3 else (120, 160, 210))
    for name in ("cclefttop", "cctop", "ccrighttop", "ccleft", "ccorigin", "ccright", "ccleftbottom", "ccbottom",
                 "ccrightbottom", "cczoomin", "cczoomout", "ccquit"):
        write_bmp(os.path.join(camera, name + ".bmp"), 4 * 24, 24, panel_button_strip(PANEL_BUTTON_FRAMES, 24))


def write_lobby(program):
    for skins, buttons in ((os.path.join(program, "Skins", "Skin"), os.path.join(program, "Skins", "Button", "room")),
                           (os.path.join(program, "Skins"), os.path.join(program, "Skins"))):
        os.makedirs(skins, exist_ok=True)
        os.makedirs(buttons, exist_ok=True)
        write_gif(os.path.join(skins, "roomlist.gif"), 321, 300, roomlist)
        for name, colour in ROOMINFO_COLOURS.items():
            write_gif(os.path.join(skins, name), 400, 65, roominfo(colour))
        for name in LOBBY_BUTTONS:
            write_bmp(os.path.join(buttons, name + ".bmp"), 176, 40, button_strip)
    for name, colour in MEMO_COLOURS.items():
        write_gif(os.path.join(program, "Skins", name), 412, 252, memo(colour))


# ----- sign-in pictures

# A 5 x 7 block font for the few words the sign-in pictures carry.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    " ": ["00000"] * 7,
}


def text_mask(words, scale):
    """The set of (x, y) pixels of `words` at `scale`, and its width."""
    points = set()
    for index, letter in enumerate(words):
        for row, bits in enumerate(GLYPHS[letter]):
            for column, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            points.add((index * 6 * scale + column * scale + dx, row * scale + dy))
    return points, len(words) * 6 * scale - scale


# The sign-in dialog's client area is 330 x 245; the edits stand at x 132
# (id from y 80, password from y 107, name from y 132) and the buttons at
# y 137 (137 to 161 for editions that move them).
LOGIN_SIZE = (330, 245)
LOGIN_WORDS = [("PALOMET", 3, 24, 18, (255, 255, 255)), ("ID", 1, 104, 85, (40, 60, 90)),
               ("PASSWORD", 1, 78, 112, (40, 60, 90))]


def login_background():
    painted = {}
    for words, scale, left, top, colour in LOGIN_WORDS:
        points, _ = text_mask(words, scale)
        for x, y in points:
            painted[(left + x, top + y)] = colour

    def pixel(x, y):
        if (x, y) in painted:
            return painted[(x, y)]
        if y < 60:
            return (40, 80, 140)
        if y < 62:
            return (70, 110, 170)
        return (227, 227, 227)
    return pixel


LOGIN_FRAME = (70, 24)


def word_button(words):
    """Four frames (normal, hover, pressed, disabled) with the word in white."""
    points, width = text_mask(words, 1)
    left = (LOGIN_FRAME[0] - width) // 2
    top = (LOGIN_FRAME[1] - 7) // 2

    def pixel(x, y):
        fx = x % LOGIN_FRAME[0]
        if (fx - left, y - top) in points:
            return (255, 255, 255)
        return rounded_frames(x, y, LOGIN_FRAME[0], LOGIN_FRAME[1], BUTTON_FRAMES, 5)
    return pixel


def write_sign_in(program):
    for skins, buttons in ((os.path.join(program, "Skins", "Skin"), os.path.join(program, "Skins", "Button", "Common")),
                           (os.path.join(program, "Skins"), os.path.join(program, "Skins"))):
        os.makedirs(skins, exist_ok=True)
        os.makedirs(buttons, exist_ok=True)
        write_gif(os.path.join(skins, "login.gif"), LOGIN_SIZE[0], LOGIN_SIZE[1], login_background())
        for name, words in (("login_ok", "OK"), ("login_cancel", "CANCEL"), ("login_reg", "SIGN UP")):
            write_bmp(os.path.join(buttons, name + ".bmp"), LOGIN_FRAME[0] * 4, LOGIN_FRAME[1], word_button(words))



# ----- the in-conference window's pictures

ROOM_WIDTH, ROOM_HEIGHT = 1024, 734


def write_bmp_rows(path, width, height, row):
    """row(y) -> bytes of width * 3 (b, g, r) values; y = 0 is the top row."""
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = row(y)
        data += line + b"\0" * (row_bytes - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def bgr(colour, count):
    r, g, b = colour
    return bytes((b, g, r)) * count


def room_frame_row(title, side, content):
    """The room's frame: a title band (50 rows), a side panel column (220)
    and the content area, each its own colour, with a 6-pixel border."""
    border = (40, 44, 52)

    def row(y):
        if y < 50:
            return bgr(title, ROOM_WIDTH)
        if y >= ROOM_HEIGHT - 6:
            return bgr(border, ROOM_WIDTH)
        return bgr(border, 6) + bgr(side, 214) + bgr(content, ROOM_WIDTH - 226) + bgr(border, 6)
    return row


# The meeting backgrounds of the pane counts, each content area its own shade.
ROOM_BACKGROUNDS = {
    "Conf_Mode.bmp": (70, 80, 96),
    "Conf_Mode_100.bmp": (72, 84, 100),
    "Conf_Mode_11.bmp": (64, 90, 110),
    "Conf_Mode_13.bmp": (66, 96, 104),
    "Conf_Mode_15.bmp": (68, 100, 98),
    "Conf_Mode_16.bmp": (70, 104, 92),
    "Conf_Mode_19.bmp": (72, 108, 86),
    "Conf_Mode_21.bmp": (74, 112, 80),
    "Conf_Mode_111.bmp": (76, 90, 120),
    "Conf_Mode_116.bmp": (78, 86, 126),
    "Conf_Mode_119.bmp": (80, 82, 132),
}
ROOM_OVERLAYS = [2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 17, 20, 22, 41, 42]
ROOM_TITLE_BUTTONS = ["Go_Conf_Room.bmp", "Go_Learning_Room.bmp", "Go_Web_Mode.bmp", "Minimize_Program.bmp",
                      "Maximize_Program.bmp", "Restore_Program.bmp", "Exit_room.bmp", "view_video.bmp",
                      "screen_mode.bmp", "bd.bmp", "dictionary.bmp", "app_close.bmp"]
ROOM_BUTTON_FRAMES = [(230, 190, 60), (250, 215, 90), (200, 160, 40), (150, 150, 150)]


def room_overlay(count):
    # A small flat plate with a darker edge, centred in the video area; the
    # shade follows the pane count.
    shade = (90 + 3 * count, 60, 140 - 2 * count)

    def pixel(x, y):
        edge = x < 2 or y < 2 or x >= 158 or y >= 118
        return (30, 30, 60) if edge else shade
    return pixel


def room_title_strip(width, height):
    frame_width = width // 4

    def pixel(x, y):
        colour = ROOM_BUTTON_FRAMES[min(x // frame_width, 3)]
        fx = x % frame_width
        if fx < 1 or y < 1 or fx >= frame_width - 1 or y >= height - 1:
            return (60, 50, 20)
        return colour
    return pixel


def write_room(program):
    skins = os.path.join(program, "Skins", "Skin")
    buttons = os.path.join(program, "Skins", "Button", "Common")
    os.makedirs(skins, exist_ok=True)
    os.makedirs(buttons, exist_ok=True)
    for name, content in ROOM_BACKGROUNDS.items():
        write_bmp_rows(os.path.join(skins, name), ROOM_WIDTH, ROOM_HEIGHT,
                       room_frame_row((150, 160, 182), (210, 214, 222), content))
    for count in ROOM_OVERLAYS:
        write_gif(os.path.join(skins, "video%d.gif" % count), 160, 120, room_overlay(count))
    write_gif(os.path.join(skins, "video2L.gif"), 160, 120, room_overlay(1))
    for name in ROOM_TITLE_BUTTONS:
        small = name in ("Minimize_Program.bmp", "Maximize_Program.bmp", "Restore_Program.bmp", "Exit_room.bmp")
        width, height = (64, 16) if small else (352, 30)
        write_bmp(os.path.join(buttons, name), width, height, room_title_strip(width, height))
    write_bmp(os.path.join(skins, "VideoStop.bmp"), 160, 120, lambda x, y: (20, 20, 20))
    write_player(program)


# The recording player's frame ("back.bmp", 330 x 116, cut into eight pieces
# around a dark middle) and its seven 14 x 14 buttons (four frames each).
PLAYER_BUTTONS = ["open.bmp", "play.bmp", "pause.bmp", "stop.bmp", "min.bmp", "max.bmp", "exit.bmp"]


def write_player(program):
    folder = os.path.join(program, "Skins", "Button", "player")
    os.makedirs(folder, exist_ok=True)

    def back(x, y):
        if y < 18 or y >= 91 or x < 4 or x >= 326:
            return (70, 80, 100)
        return (10, 10, 14)
    write_bmp(os.path.join(folder, "back.bmp"), 330, 116, back)
    for name in PLAYER_BUTTONS:
        write_bmp(os.path.join(folder, name), 56, 14,
                  lambda x, y: BUTTON_FRAMES[min(x // 14, len(BUTTON_FRAMES) - 1)] if 2 <= x % 14 <= 11 and 2 <= y <= 11
                  else (40, 44, 56))

DOC_FRAME = (27, 26)
DOC_FRAMES = [(236, 236, 236), (200, 225, 250), (150, 190, 235), (200, 200, 200)]
# Each button's mark: a shape drawn in the frame's middle (16 x 16 area).
DOC_MARKS = {
    "doctool_openl.bmp": "box", "doctool_opens.bmp": "boxes", "doctool_browser.bmp": "ring",
    "doctool_save.bmp": "save", "doctool_print.bmp": "print", "doctool_capture1.bmp": "dash",
    "doctool_capture2.bmp": "window", "doctool_normal.bmp": "arrow", "doctool_mark.bmp": "check",
    "doctool_pen1.bmp": "diag", "doctool_pen2.bmp": "thick", "doctool_text.bmp": "T",
    "doctool_line.bmp": "line", "doctool_framerect.bmp": "box", "doctool_fillrect.bmp": "fill",
    "doctool_arc.bmp": "ring", "doctool_ellipse.bmp": "disc", "doctool_erase1.bmp": "eraser",
    "doctool_erase2.bmp": "dash", "doctool_erase3.bmp": "cross", "doctool_color.bmp": "colour",
    "doctool_penwidth.bmp": "widths", "doctool_option.bmp": "O", "doctool_pton.bmp": "full",
    "doctool_ptoff.bmp": "window", "doctool_fullscr.bmp": "full", "doctool_dcon.bmp": "diag",
    "doctool_dcoff.bmp": "cross",
}


def doc_mark(kind, x, y):
    """Whether (x, y) of the 16 x 16 mark area is inked."""
    inside = 2 <= x <= 13 and 2 <= y <= 13
    edge = inside and (x in (2, 13) or y in (2, 13))
    if kind == "box":
        return edge
    if kind == "boxes":
        return edge or (x in (5, 10) and 5 <= y <= 10) or (y in (5, 10) and 5 <= x <= 10)
    if kind in ("ring", "disc"):
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        return d <= 36 if kind == "disc" else 25 <= d <= 42
    if kind == "save":
        return edge or (4 <= x <= 11 and 2 <= y <= 5)
    if kind == "print":
        return (3 <= x <= 12 and 6 <= y <= 10) or (5 <= x <= 10 and (2 <= y <= 5 or 11 <= y <= 13) and x in (5, 10))
    if kind == "dash":
        return edge and (x + y) % 3 != 0
    if kind == "window":
        return edge or (y == 5 and inside)
    if kind == "arrow":
        return (x <= 8 and y <= 12 and x <= y and y - x < 6) or (x == y and x < 13)
    if kind == "check":
        return abs(y - (10 - abs(x - 6))) < 1.5 and 2 <= x <= 13
    if kind == "diag":
        return abs(x + y - 15) <= 1 and inside
    if kind == "thick":
        return abs(x + y - 15) <= 3 and inside
    if kind == "line":
        return x == y and inside
    if kind == "fill":
        return inside
    if kind == "eraser":
        return 4 <= x <= 11 and 6 <= y <= 11
    if kind == "cross":
        return (x == y or x + y == 15) and inside
    if kind == "colour":
        return 3 <= x <= 12 and 2 <= y <= 9
    if kind == "widths":
        return (3 <= x <= 12) and (y in (3,) or 6 <= y <= 7 or 10 <= y <= 12)
    if kind == "full":
        return edge or ((x <= 5 or x >= 10) and (y <= 5 or y >= 10) and inside)
    if kind in ("T", "O"):
        points, _ = text_mask(kind, 2)
        return (x - 3, y - 1) in points
    return False


def doc_button(kind):
    def pixel(x, y):
        fx = x % DOC_FRAME[0]
        mx, my = fx - 5, y - 5
        if 0 <= mx < 16 and 0 <= my < 16 and doc_mark(kind, mx, my):
            return (120, 120, 120) if x // DOC_FRAME[0] == 3 else (30, 50, 90)
        return rounded_frames(x, y, DOC_FRAME[0], DOC_FRAME[1], DOC_FRAMES, 3)
    return pixel


# The font strip's style buttons (bitmaps 336, 337 and 335): a bold B, a
# slanted I and an underlined U, 12 x 12 on the button face.
def style_picture(letter, style):
    ink = set()
    for row, bits in enumerate(GLYPHS[letter]):
        for column, bit in enumerate(bits):
            if bit == "1":
                x = column + 3 + ((6 - row) // 3 if style == "italic" else 0)
                ink.add((x, row + 2))
                if style == "bold":
                    ink.add((x + 1, row + 2))
    if style == "underline":
        ink.update((x, 10) for x in range(2, 10))
    return lambda x, y: (0, 0, 0) if (x, y) in ink else (225, 225, 225)


def write_documents(program):
    folder = os.path.join(program, "Res")
    os.makedirs(folder, exist_ok=True)
    for name, letter, style in (("font_bold.bmp", "B", "bold"), ("font_italic.bmp", "I", "italic"),
                                ("font_underline.bmp", "U", "underline")):
        write_bmp(os.path.join(folder, name), 12, 12, style_picture(letter, style))
    for folder in (os.path.join(program, "Skins", "button", "drawing"), os.path.join(program, "Skins")):
        os.makedirs(folder, exist_ok=True)
        for name, kind in DOC_MARKS.items():
            write_bmp(os.path.join(folder, name), DOC_FRAME[0] * 4, DOC_FRAME[1], doc_button(kind))
        # The point mark: a red flag on magenta, drawn at (-19, -5) of the point.
        write_bmp(os.path.join(folder, "marking.bmp"), 24, 24,
                  lambda x, y: (220, 30, 30) if (x >= 12 and y < 12) or (18 <= x <= 19) else MAGENTA)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--documents":
        write_documents(sys.argv[2])
        return
    if len(sys.argv) > 2 and sys.argv[1] == "--lobby":
        write_lobby(sys.argv[2])
        write_chat(sys.argv[2])
        write_panels(sys.argv[2])
        return
    if len(sys.argv) > 2 and sys.argv[1] == "--room":
        write_room(sys.argv[2])
        return
    if len(sys.argv) > 2 and sys.argv[1] == "--sign-in":
        write_sign_in(sys.argv[2])
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "client", "controls", "tests", "data", "skin")
    os.makedirs(out, exist_ok=True)
    write_bmp(os.path.join(out, "background.bmp"), 64, 64, background)
    write_bmp(os.path.join(out, "frame.bmp"), 100, 100, frame)
    write_bmp(os.path.join(out, "strip4.bmp"), 200, 40, strip)
    write_bmp(os.path.join(out, "overlay.bmp"), 48, 48, overlay)
    write_bmp(os.path.join(out, "channel.bmp"), 200, 20, channel)
    write_bmp(os.path.join(out, "thumb.bmp"), 12, 20, thumb)


if __name__ == "__main__":
    main()
