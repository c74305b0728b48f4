#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader sees of the running program, through AT-SPI.

usage: session_check.py PID FOLDER_CAPTION FILE_NAME... -- MODE
MODE "wayland": the windows appear, a folder is shown and the log window
opens, all driven through AT-SPI (a Wayland client cannot be sent keys).
MODE "x11": the same, then every control's role and name, and a keyboard
walk through the whole window with xdotool.
MODE "open": the folder shown, then items opened with a double click and
with Enter; the desktop's default application, a recorder, writes each
argument it is given to the file named by VIGNETTORY_CHECK_OPENED.
"""

import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 60.0
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it gives something true; fails the check if not."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            result = probe()
        except Exception:  # the tree may change under the walk
            result = None
        if result:
            return result
        time.sleep(0.2)
    raise SystemExit("timed out waiting for " + what)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def children(node):
    return [child for child in node if child is not None]


def descendants(node, limit=2000):
    found, stack = [], [node]
    while stack and len(found) < limit:
        current = stack.pop()
        found.append(current)
        stack.extend(reversed(children(current)))
    return found


def child_with(node, role, name=None):
    for child in children(node):
        if child.getRoleName() == role and (name is None or child.name == name):
            return child
    return None


def states(node):
    return set(node.getState().getStates())


def frame_of(app):
    for window in children(app):
        if window.getRoleName() == "frame":
            return window
    return None


def tree_cell(tree, caption):
    for cell in children(tree):
        if cell.getRoleName() in ("table cell", "tree item") and cell.name == caption:
            return cell
    return None


def list_items(frame):
    files = child_with(frame, "list", "Files")
    return [item for item in children(files) if item.getRoleName() == "list item"]


def show_folder(frame, caption, file_names):
    tree = child_with(frame, "tree", "Folders")
    if tree is None:
        raise SystemExit("no tree named Folders")
    cell = wait_for("the tree node " + caption, lambda: tree_cell(tree, caption))
    # The way a screen reader chooses a node: its "Toggle" action.
    action = cell.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in names:
        raise SystemExit("the tree node offers no way to select it: %s" % names)
    action.doAction(names.index("Toggle"))
    wait_for("the icon list to show " + " ".join(file_names),
             lambda: sorted(item.name for item in list_items(frame)) == sorted(file_names))
    print("ok: the folder %s is shown with its %d files" % (caption, len(file_names)), flush=True)


def check_window(frame):
    if pyatspi.STATE_RESIZABLE in states(frame):
        fail("the main window can be resized")
    width, height = frame.queryComponent().getSize()
    print("ok: main window %r, %d x %d, fixed size" % (frame.name, width, height), flush=True)


def open_log_window(app, frame):
    button = child_with(frame, "push button", "Show Program log")
    action = button.queryAction()
    action.doAction(0)
    dialog = wait_for("the log window", lambda: child_with(app, "dialog", "Program log"))
    text = wait_for("the log text", lambda: child_with(dialog, "text", "Program log"))
    content = text.queryText()
    log = content.getText(0, content.characterCount)
    if "Program runing" not in log:
        fail("the log window's text lacks the start-up lines")
    print("ok: the log window is open and reads %d lines" % log.count("\n"), flush=True)


# ---- X11: names, roles and a keyboard walk ---------------------------------

# Roles of what a person works with or reads; each needs a name.
NAMED_ROLES = {"push button", "combo box", "label", "progress bar", "tree", "list",
               "list item", "table cell", "table column header", "text", "frame",
               "dialog"}


def check_names(frame):
    for node in descendants(frame):
        role = node.getRoleName()
        if role == "filler" and node is frame:
            fail("the main window is a filler")
        if role in NAMED_ROLES and not node.name.strip():
            fail("a %s has no name" % role)
    combo = child_with(frame, "combo box")
    if combo is None or combo.name != "64x64":
        fail("the size selector does not read its value")
    elif not any(relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                 and relation.getTarget(0).name == "Size:"
                 for relation in combo.getRelationSet()):
        fail("the size selector is not labelled by \"Size:\"")
    progress = child_with(frame, "progress bar", "Thumbnails made")
    if progress is None:
        fail("no progress bar named \"Thumbnails made\"")
    else:
        value = progress.queryValue()
        print("ok: progress bar at %g of %g" % (value.currentValue, value.maximumValue))
    tree = child_with(frame, "tree", "Folders")
    for header in children(tree):
        if header.getRoleName() == "table column header" and header.name != "Folders":
            fail("the tree has a column header named %r" % header.name)
    pictures = [item for item in list_items(frame) if item.description == "thumbnail"]
    print("ok: %d items read as thumbnails" % len(pictures), flush=True)


def focused_name(frame):
    for node in descendants(frame):
        if pyatspi.STATE_FOCUSED in states(node) and node.getRoleName() != "frame":
            return node.getRoleName(), node.name
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)
    time.sleep(0.3)


def keyboard_walk(app, frame, pid):
    # Tab order: tree, icon list, size selector, "Show Program log", "About ...".
    expected = [("tree", "Folders"), ("list", "Files"), ("combo box", None),
                ("push button", "Show Program log"), ("push button", "About ...")]
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    for step, (role, name) in enumerate(expected):
        def reached():
            found = focused_control(frame)
            return found is not None and found[0] == role and name in (None, found[1])
        if not poll(reached, 5.0):
            fail("Tab step %d: the focus is on %s, expected a %s %r"
                 % (step, focused_control(frame), role, name))
        move_inside(role)
        keys("Tab")
    keys("shift+Tab", "space")  # "About ..." opens the About box
    wait_for("the About box", lambda: any(w.getRoleName() in ("dialog", "alert") and w is not None
                                          and w.name != "Program log" for w in children(app)))
    keys("Return")
    keys("shift+Tab", "space")  # "Show Program log"
    wait_for("the log window", lambda: child_with(app, "dialog", "Program log") is not None
             and pyatspi.STATE_SHOWING in states(child_with(app, "dialog", "Program log")))
    keys("ctrl+End", "Up", "Escape")
    wait_for("the log window to close",
             lambda: child_with(app, "dialog", "Program log") is None
             or pyatspi.STATE_SHOWING not in states(child_with(app, "dialog", "Program log")))
    if application(pid) is None:
        fail("the program ended during the keyboard walk")
    print("ok: keyboard walk through every control, the About box and the log window", flush=True)


def focused_control(frame):
    for node in children(frame):
        if pyatspi.STATE_FOCUSED in states(node):
            return node.getRoleName(), node.name
    return None


def poll(probe, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if probe():
            return True
        time.sleep(0.1)
    return False


def move_inside(role):
    if role == "tree":
        keys("Home", "Down", "Down", "Up", "Right", "Left")
    elif role == "list":
        keys("Right", "Right", "Left", "End", "Home")
    elif role == "combo box":
        keys("alt+Down", "Down", "Return", "Up")


# ---- open: items handed to the desktop -------------------------------------

# Caption, exact name, and how it is opened.
OPENED = [("quay #2, 100% dusk.jpg", b"quay #2, 100% dusk.jpg", "double click"),
          ("caf\\xe9.jpg", b"caf\xe9.jpg", "Enter")]


def opened_files():
    try:
        with open(os.environ["VIGNETTORY_CHECK_OPENED"], "rb") as record:
            return [arg for arg in record.read().split(b"\0") if arg]
    except FileNotFoundError:
        return []


def item_named(frame, caption):
    return next((item for item in list_items(frame) if item.name == caption), None)


def open_items(frame, pid, folder):
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                            check=True, capture_output=True, text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    expected = []
    for caption, name, how in OPENED:
        item = item_named(frame, caption)
        if item is None:
            fail("no item %r to open" % caption)
            continue
        x, y, width, height = item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        centre = [str(x + width // 2), str(y + height // 2)]
        if how == "double click":
            subprocess.run(["xdotool", "mousemove", "--sync", *centre,
                            "click", "--repeat", "2", "--delay", "80", "1"], check=True)
        else:
            subprocess.run(["xdotool", "mousemove", "--sync", *centre, "click", "1"], check=True)
            wait_for("the click to make " + caption + " the current item",
                     lambda: pyatspi.STATE_SELECTED in states(item_named(frame, caption)))
            keys("Return")
        expected.append(os.fsencode(folder) + b"/" + name)
        got = wait_for("the recorder to be given " + caption,
                       lambda: len(opened_files()) >= len(expected) and opened_files())
        if got != expected:
            fail("%s of %r: the default application was given %r, expected %r"
                 % (how, caption, got, expected))
        else:
            print("ok: %s opened %r with the default application" % (how, caption), flush=True)


def main():
    separator = sys.argv.index("--")
    pid, caption, file_names = int(sys.argv[1]), sys.argv[2], sys.argv[3:separator]
    mode = sys.argv[separator + 1]
    app = wait_for("the program on the accessibility bus", lambda: application(pid))
    frame = wait_for("the main window", lambda: frame_of(app))
    check_window(frame)
    show_folder(frame, caption, file_names)
    wait_for("every picture's thumbnail",
             lambda: all(item.description == "thumbnail" for item in list_items(frame)
                         if item.name.endswith(".jpg")))
    if mode == "x11":
        check_names(frame)
        keyboard_walk(app, frame, pid)
    if mode == "open":
        open_items(frame, pid, caption)
    open_log_window(app, frame)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
