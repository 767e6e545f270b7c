#!/usr/bin/env python3
"""Records the bytes real terminals send for keys, mouse and paste.

Not part of the test run: re-run it by hand to refresh the fixtures.

    python3 testdata/keys/record.py xterm|kitty|tmux [out.keys]

It starts Xvfb, runs the terminal with this script inside (--inside), and the
inside half puts the tty in raw mode, switches the terminal to the modes the
program uses, presses each key with xdotool and writes what arrived. The
fixture lines are: terminal <TAB> key <TAB> bytes (C escapes) <TAB> expected
events (from KEYS and OVERRIDES below; "?" marks a line kept only to show
what was sent).
Needs: xvfb xterm kitty xdotool tmux (Debian packages) and a Python with tkinter
(its selection owner supplies the pasted text).
"""
import os
import re
import select
import subprocess
import sys
import termios
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))

# A character outside CP437 arrives in the name form: the mark and two hex
# digits per UTF-8 byte (the euro sign is E2 82 AC).
EURO = "007F 1245 0332 007F 0938 0332 007F 1E41 2E43".split()

# (xdotool key keyName, description, expected events for a legacy terminal,
#  expected events under the kitty protocol or None when the same).
# Key records are scan:char in hex, "fs" the modifiers the record carries.
KEYS = [
    ("F1", "F1", "key 3B00", None),
    ("shift+F1", "Shift+F1", "key 5400 fs 0002", None),
    ("ctrl+F1", "Ctrl+F1", "key 5E00 fs 0004", None),
    ("alt+F1", "Alt+F1", "key 6800 fs 0008", None),
    ("F2", "F2", "key 3C00", None),
    ("F3", "F3", "key 3D00", None),
    ("ctrl+F3", "Ctrl+F3", "key 6000 fs 0004", None),
    ("F4", "F4", "key 3E00", None),
    ("F5", "F5", "key 3F00", None),
    ("shift+F5", "Shift+F5", "key 5800 fs 0002", None),
    ("ctrl+F5", "Ctrl+F5", "key 6200 fs 0004", None),
    ("alt+F5", "Alt+F5", "key 6C00 fs 0008", None),
    ("F6", "F6", "key 4000", None),
    ("F7", "F7", "key 4100", None),
    ("alt+F7", "Alt+F7", "key 6E00 fs 0008", None),
    ("F8", "F8", "key 4200", None),
    ("F9", "F9", "key 4300", None),
    ("F10", "F10", "key 4400", None),
    ("alt+F10", "Alt+F10", "key 7100 fs 0008", None),
    ("F11", "F11", "key 8500", None),
    ("shift+F11", "Shift+F11", "key 8700 fs 0002", None),
    ("ctrl+F11", "Ctrl+F11", "key 8900 fs 0004", None),
    ("alt+F11", "Alt+F11", "key 8B00 fs 0008", None),
    ("F12", "F12", "key 8600", None),
    ("shift+F12", "Shift+F12", "key 8800 fs 0002", None),
    ("ctrl+F12", "Ctrl+F12", "key 8A00 fs 0004", None),
    ("alt+F12", "Alt+F12", "key 8C00 fs 0008", None),
    ("Up", "Up", "key 48E0", None),
    ("shift+Up", "Shift+Up", "key 48E0 fs 0002", None),
    ("ctrl+Up", "Ctrl+Up", "key 8DE0 fs 0004", None),
    ("alt+Up", "Alt+Up", "key 9800 fs 0008", None),
    ("Down", "Down", "key 50E0", None),
    ("Left", "Left", "key 4BE0", None),
    ("Right", "Right", "key 4DE0", None),
    ("ctrl+Right", "Ctrl+Right", "key 74E0 fs 0004", None),
    ("Home", "Home", "key 47E0", None),
    ("ctrl+Home", "Ctrl+Home", "key 77E0 fs 0004", None),
    ("End", "End", "key 4FE0", None),
    ("ctrl+End", "Ctrl+End", "key 75E0 fs 0004", None),
    ("Prior", "PgUp", "key 49E0", None),
    ("ctrl+Prior", "Ctrl+PgUp", "key 84E0 fs 0004", None),
    ("Next", "PgDn", "key 51E0", None),
    ("Insert", "Ins", "key 52E0", None),
    ("Delete", "Del", "key 53E0", None),
    ("Return", "Enter", "key 1C0D", None),
    ("ctrl+Return", "Ctrl+Enter", "key 1C0A fs 0004", None),
    ("Tab", "Tab", "key 0F09", None),
    ("shift+Tab", "Shift+Tab", "key 0F00 fs 0002", None),
    ("BackSpace", "Backspace", "key 0E08", None),
    ("Escape", "Esc", "key 011B", None),
    ("space", "Space", "key 3920", None),
    ("a", "a", "key 1E61", None),
    ("shift+a", "Shift+A", "key 1E41", "key 1E41 fs 0002"),
    ("ctrl+a", "Ctrl+A", "key 1E01 fs 0004", None),
    ("ctrl+i", "Ctrl+I", "?", "key 1709 fs 0004"),
    ("ctrl+o", "Ctrl+O", "key 180F fs 0004", None),
    ("alt+a", "Alt+A", "key 1E00 fs 0008", None),
    ("alt+x", "Alt+X", "key 2D00 fs 0008", None),
    ("alt+1", "Alt+1", "key 7800 fs 0008", None),
    ("alt+0", "Alt+0", "key 8100 fs 0008", None),
    ("odiaeresis", "o umlaut", "key 0094", None),
    ("EuroSign", "euro sign", "; ".join("key " + r for r in EURO), None),
]

# Keypad keys pressed with NumLock on, then off.
PAD_KEYS = [
    ("KP_7", "KP_Home", "Pad7", "key 4737", "key 4700"),
    ("KP_8", "KP_Up", "Pad8", "key 4838", "key 4800"),
    ("KP_2", "KP_Down", "Pad2", "key 5032", "key 5000"),
    ("KP_0", "KP_Insert", "Pad0", "key 5230", "key 5200"),
    ("KP_Decimal", "KP_Delete", "Pad.", "key 532E", "key 5300"),
    ("KP_Add", "KP_Add", "Pad+", "key 4E2B", "key 4E2B"),
    ("KP_Subtract", "KP_Subtract", "Pad-", "key 4A2D", "key 4A2D"),
    ("KP_Multiply", "KP_Multiply", "Pad*", "key 372A", "key 372A"),
    ("KP_Enter", "KP_Enter", "PadEnter", "key E00D", "key E00D"),
]


# What a terminal cannot tell apart, and so delivers as another key.
OVERRIDES = {
    "xterm": {"Shift+A": "key 1E41 fs 0002", "Ctrl+I": "key 1709 fs 0004"},
    "kitty": {"kitty probe answer and DA1": "kitty-flags 0; device-attributes"},
    "tmux": {
        "Ctrl+Enter": "key 1C0D", "Ctrl+I": "key 0F09",
        "Pad7 NumLock on": "key 0837", "Pad8 NumLock on": "key 0938",
        "Pad2 NumLock on": "key 0332", "Pad0 NumLock on": "key 0B30",
        "Pad. NumLock on": "key 342E", "Pad+ NumLock on": "key 0D2B",
        "Pad- NumLock on": "key 0C2D", "Pad* NumLock on": "key 092A",
        "PadEnter NumLock on": "key 1C0D",
    },
}
# Without kitty the keypad with NumLock off sends what the grey keys send.
GREY_PAD = {"Pad7": "key 47E0", "Pad8": "key 48E0", "Pad2": "key 50E0", "Pad0": "key 52E0",
            "Pad.": "key 53E0"}


def paste_expect(terminal):
    word = lambda text: "".join("pasted %s; " % code for code in text.split())
    head = word("186F 316E 1265") + "pasted 3920; " + word("1474 1177 186F") + "pasted 3920; "
    tail = "pasted 2D78; pasted 3920; pasted 1579; pasted 3920; pasted 0084; pasted 3920; " + "; ".join(
        "pasted " + r for r in EURO)
    if terminal == "kitty":
        return "shift 0004; shift 0006; " + head + tail + "; shift 0004; shift 0000"
    return head + "pasted 3920; " + tail  # LF became CR, so CR LF is two line ends


def mouse_expect(data):
    out = []
    for m in re.finditer(rb"\x1b\[<(\d+);(\d+);(\d+)([Mm])", data):
        b, x, y, final = int(m[1]), int(m[2]), int(m[3]), m[4]
        fs = {35: 0x0001, 64: 0x0100}.get(b, 0x0004 if b == 0 and final == b"M" else 0)
        if b not in (0, 35, 64):
            return "?"
        out.append("mouse %04X %d %d" % (fs, y - 1, x - 1))
    return "; ".join(out) or "?"


def final_expect(terminal, desc, data, expected):
    expected = OVERRIDES.get(terminal, {}).get(desc, expected)
    pad = desc.split()[0]
    if terminal != "kitty" and desc.endswith("NumLock off") and pad in GREY_PAD:
        expected = GREY_PAD[pad]
    if desc in ("mouse motion", "left click", "wheel up"):
        expected = mouse_expect(data)
    if desc.startswith("paste"):
        expected = paste_expect(terminal)
    return expected


PASTE_TEXT = "one\ntwo\r\nx\ty \u00e4 \u20ac"


def own_selection(text):
    import tkinter

    root = tkinter.Tk()
    root.withdraw()
    root.clipboard_clear()
    root.clipboard_append(text)
    root.selection_handle(lambda offset, length: text[int(offset):int(offset) + int(length)],
                          selection="PRIMARY")
    root.selection_own(selection="PRIMARY")
    root.after(20000, root.destroy)
    root.mainloop()


def c_escape(data):
    out = []
    for b in data:
        if b == 0x1B:
            out.append("\\e")
        elif b == 0x5C:
            out.append("\\\\")
        elif 0x20 <= b < 0x7F and b != 0x09:
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
    return "".join(out)


def kitty_expect(expected):
    """Under the kitty protocol the modifier keys come as presses and
    releases of their own around the key."""
    if " fs " not in expected:
        return expected
    mask = expected.split(" fs ")[1]
    return "shift %s; %s; shift 0000" % (mask, expected)


def read_quiet(fd, quiet=0.25, first=1.5):
    data = b""
    deadline = time.monotonic() + first
    while True:
        timeout = max(0.0, deadline - time.monotonic())
        r, _, _ = select.select([fd], [], [], timeout)
        if not r:
            return data
        data += os.read(fd, 4096)
        deadline = time.monotonic() + quiet


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False)


def version(terminal):
    cmds = {"xterm": ["xterm", "-version"], "kitty": ["kitty", "--version"],
            "tmux": ["tmux", "-V"]}
    try:
        text = subprocess.run(cmds[terminal], capture_output=True, text=True).stdout.strip()
    except OSError:
        return terminal
    if terminal == "tmux":
        text += " inside " + version("xterm")
    return " ".join(text.split()[:2]) if terminal == "kitty" else text


def inside(terminal, out_path):
    fd = sys.stdin.fileno()
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    w = sys.stdout
    lines = []
    kitty = terminal == "kitty"
    try:
        w.write("\x1b[?1049h\x1b=\x1b[?1035l\x1b[?1036h\x1b[?2004h")
        if kitty:
            w.write("\x1b[?u\x1b[c")
            w.flush()
            probe = read_quiet(fd)
            lines.append((terminal, "kitty probe answer and DA1", probe, "?"))
            w.write("\x1b[>27u")
        else:
            w.write("\x1b[>4;2m")
        w.write("\x1b[?1003h\x1b[?1006h")
        w.flush()
        time.sleep(0.3)
        read_quiet(fd, first=0.2)
        win = os.environ.get("WINDOWID", "")
        if win:
            xdo("windowfocus", "--sync", win)
        xdo("mousemove", "--sync", "5", "5")
        read_quiet(fd, first=0.3)

        def pad_expect(expected, numlock):
            if not numlock:
                return expected
            if kitty:
                # Kitty reports the lock with the key, so the record carries
                # it and the live state learns of it first.
                return "shift 0020; %s fs 0020" % expected
            # The application keypad sends digits only with NumLock on.
            digit = expected[-2:] in ("30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "2E")
            return expected + " fs 0020" if digit else expected

        def press(keyName, desc, expected):
            xdo("key", "--delay", "30", keyName)
            got = read_quiet(fd)
            lines.append((terminal, desc, got, expected))

        for keyName, desc, legacy, kit in KEYS:
            press(keyName, desc, kitty_expect(kit or legacy) if kitty else legacy)
        # xdotool switches NumLock itself to reach the keypad keysym asked for:
        # KP_7 needs it on, KP_Home off.
        for on, off, name, exp_on, exp_off in PAD_KEYS:
            press(on, name + " NumLock on", pad_expect(exp_on, True))
        # It does not switch it off for KP_Home, so that is done by hand.
        xdo("key", "Num_Lock")
        read_quiet(fd, first=0.3)
        for on, off, name, exp_on, exp_off in PAD_KEYS:
            press(off, name + " NumLock off", pad_expect(exp_off, False))
        # Mouse: a left click at cell 10,5 (1-based column 10 row 5) needs the
        # pixel geometry; the terminal reports whatever cell it lands in.
        xdo("mousemove", "--sync", "100", "100")
        lines.append((terminal, "mouse motion", read_quiet(fd), "?"))
        xdo("click", "1")
        lines.append((terminal, "left click", read_quiet(fd), "?"))
        xdo("click", "4")
        lines.append((terminal, "wheel up", read_quiet(fd), "?"))
        # Paste: a Tk helper owns the selection and the clipboard, the
        # terminal's own paste key inserts it.
        owner = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--own", PASTE_TEXT])
        time.sleep(1.0)
        press("ctrl+shift+v" if kitty else "shift+Insert",
              'paste of "one LF two CR LF x TAB y a-umlaut euro"', "?")
        owner.kill()
    finally:
        w.write("\x1b[<u" if kitty else "\x1b[>4;0m")
        w.write("\x1b[?1003l\x1b[?1006l\x1b[?2004l\x1b[?1049l")
        w.flush()
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
    notes = {
        "xterm": ["xterm with modifyOtherKeys 2, application keypad, ESC-prefixed Alt.",
                  "With NumLock off the keypad sends what the grey keys send.",
                  "xterm turns every LF of a paste into CR, so CR LF pastes as two line ends."],
        "kitty": ["kitty with flags 27 pushed: modifier keys as presses and releases of their own,",
                  "releases of every key (dropped), the keypad by its own codes with NumLock in "
                  "the modifiers."],
        "tmux": ["Through tmux, Ctrl+Enter and Ctrl+I cannot be told from Enter and Tab, and the",
                 "keypad with NumLock on arrives as the main keyboard's characters.",
                 "tmux passes on what xterm pasted (every LF made a CR)."],
    }
    with open(out_path, "w") as f:
        f.write("# Recorded with record.py (%s under Xvfb, keys pressed by xdotool).\n" % version(terminal))
        f.write("# terminal, key, bytes as C escapes, the events the program must see.\n")
        for note in notes[terminal]:
            f.write("# %s\n" % note)
        for term, desc, data, expected in lines:
            expected = final_expect(term, desc, data, expected)
            f.write("%s\t%s\t%s\t%s\n" % (term, desc, c_escape(data), expected))


def outside(terminal, out_path):
    display = ":%d" % (57 + ["xterm", "kitty", "tmux"].index(terminal) if terminal in ("xterm", "kitty", "tmux") else 57)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display, LIBGL_ALWAYS_SOFTWARE="1")
    try:
        time.sleep(1.0)
        me = os.path.abspath(__file__)
        tmp = out_path + ".part"
        inner = ["python3", me, "--inside", terminal, tmp]
        if terminal == "xterm":
            cmd = ["xterm", "-geometry", "80x25", "-e", *inner]
        elif terminal == "kitty":
            cmd = ["kitty", "-o", "linux_display_server=x11", "-e", *inner]
        elif terminal == "tmux":
            # tmux inside xterm; WINDOWID reaches the inner script through
            # tmux's environment update.
            shell = "tmux -L pdkrec -f /dev/null new-session 'WINDOWID=$WINDOWID %s'" % " ".join(
                inner)
            # tmux does not pass the program's request for ESC-prefixed Alt
            # on to the outer terminal, so xterm is set up the way tmux users
            # set it up; otherwise Alt+A arrives as the character U+00E1.
            cmd = ["xterm", "-geometry", "80x25", "-xrm", "XTerm*metaSendsEscape: true", "-e",
                   "sh", "-c", shell]
        else:
            sys.exit("unknown terminal " + terminal)
        subprocess.run(cmd, env=env, timeout=300)
        os.replace(tmp, out_path)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--own":
        own_selection(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "--inside":
        inside(sys.argv[2], sys.argv[3])
    else:
        term = sys.argv[1] if len(sys.argv) > 1 else "xterm"
        out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, term + ".keys")
        outside(term, os.path.abspath(out))
