#!/usr/bin/python3
"""A screen reader's view of the game, through AT-SPI alone (run by tools/atspi-check.sh).

Finds the game by its process id, reads its accessibility tree (roles, names and actions of the
shelves, their front items, the basket slots, the bins, the buttons and the account inputs),
listens for the notifications a reader speaks, and plays level 1 to its end by pressing each front
item through its accessible action. Exits 0 when every check held, 1 at the first that did not.
"""

import os
import re
import sys
import time

import pyatspi
from gi.repository import GLib

PID = int(sys.argv[1])
WAIT = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0

spoken = []  # the texts of the notifications shown, in order


def fail(message):
    print(f"atspi-check: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def pump(seconds=0.0):
    """Lets the listener take the events that came in, for a while if asked."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def on_showing(event):
    try:
        role = event.source.getRole()
    except Exception:  # a widget of an old build, hidden and gone since: no notification of ours
        return
    if role != pyatspi.ROLE_NOTIFICATION:
        return
    try:
        spoken.append(event.source.name if event.detail1 else ("hidden", event.source.name))
    except Exception as error:
        spoken.append(("unreadable", str(error)))


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(node, depth=0):
    """Every node below node, with its depth, in the order a reader lists them."""
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def read_steadily(read):
    """read(), once it gets through the tree while no node in it goes away: a rebuilt shelf or a
    message's deleted object ends its accessible mid-read, which only means reading again."""
    end = time.monotonic() + WAIT
    while True:
        try:
            return read()
        except GLib.GError as error:
            if time.monotonic() >= end:
                fail(f"the tree kept changing while it was read: {error}")
            pump(0.05)


def find_all(root, role=None, name=None, only_showing=True):
    def read():
        found = []
        for node, _ in walk(root):
            if role is not None and node.getRole() != role:
                continue
            if name is not None and not re.fullmatch(name, node.name or ""):
                continue
            if only_showing and not showing(node):
                continue
            found.append(node)
        return found

    return read_steadily(read)


def find_one(root, role, name, only_showing=True):
    found = find_all(root, role, name, only_showing)
    check(len(found) == 1, f"one {pyatspi.Role(role)} named {name!r} expected, found {[n.name for n in found]}")
    return found[0]


def press(node):
    names = actions(node)
    check("Press" in names, f"{node.name!r} has no Press action ({names})")
    node.queryAction().doAction(names.index("Press"))


def wait_for(what, test):
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        pump()
        try:
            result = test()
        except GLib.GError:  # a node it read went away meanwhile: not there yet
            result = None
        if result:
            return result
        time.sleep(0.05)
    fail(f"timed out waiting for {what}")


def find_game():
    end = time.monotonic() + WAIT
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == PID:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    fail(f"no application with process id {PID} on the accessibility bus")


def hud_items_line(window):
    lines = find_all(window, pyatspi.ROLE_LABEL, r"Items: \d+  •  Streak: x\d+  •  Score: \d+")
    check(len(lines) == 1, f"one HUD items line expected, found {[n.name for n in lines]}")
    items, streak, score = map(int, re.findall(r"\d+", lines[0].name))
    return items, streak, score


def message_bar(window):
    """The label the message bar shows, found beside the notifications that speak it."""
    def read():
        for node, _ in walk(window):
            if node.getRole() == pyatspi.ROLE_NOTIFICATION:
                holder = node.parent
                bar = holder.parent.getChildAtIndex(holder.getIndexInParent() - 1)
                return bar, bar.getRole()
        return None, None

    bar, role = read_steadily(read)
    check(bar is not None, "no notification in the tree")
    check(role == pyatspi.ROLE_LABEL, "the message bar stands before the spoken texts")
    return bar


def spoken_since(count, what):
    """The texts spoken after the first count, once at least one came and the rest settled."""
    wait_for(what, lambda: len(spoken) > count)
    pump(0.3)
    said = spoken[count:]
    for text in said:
        check(isinstance(text, str), f"{what}: a notification was {text}")
    return said


def main():
    app = find_game()
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
    check([w.getRole() for w in windows] == [pyatspi.ROLE_FRAME], f"one frame expected, got {windows}")
    window = windows[0]
    check(window.name == "Nookery", f"the window is named {window.name!r}")
    wait_for("the shelves", lambda: find_all(window, pyatspi.ROLE_PANEL, r"Shelf 1: .*"))

    # ---- The tree of a level just started ----
    hud = [n.name for n in find_all(window, pyatspi.ROLE_LABEL)][:4]
    check(hud[0] == "Nookery" and hud[1] == "Level 1" and hud[2].startswith("Items: 24") and
          hud[3] == "Everything has a place.", f"the HUD reads first, line by line: {hud}")
    shelves = find_all(window, pyatspi.ROLE_PANEL, r"Shelf \d: .*")
    check([s.name.split(":")[0] for s in shelves] == [f"Shelf {i}" for i in range(1, 8)], "seven shelves in order")
    drawn = 0
    for number, shelf in enumerate(shelves, 1):
        kids = [shelf.getChildAtIndex(i) for i in range(shelf.childCount)]
        check(shelf.name == f"Shelf {number}: {len(kids)} items", f"{shelf.name!r} counts its {len(kids)} items")
        front, behind = kids[0], kids[1:]
        check(front.getRole() == pyatspi.ROLE_PUSH_BUTTON, f"shelf {number}'s front item is a button")
        check(re.fullmatch(rf"(Baking|Pasta|Snacks|[A-Z][a-z]+), front of shelf {number}", front.name),
              f"the front item's name: {front.name!r}")
        check(actions(front)[0] == "Press", f"its first action is Press: {actions(front)}")
        check(front.getState().contains(pyatspi.STATE_FOCUSABLE), "a front item takes the focus")
        for item in behind:
            check(item.getRole() == pyatspi.ROLE_LABEL and item.name.startswith("behind: "),
                  f"an item behind reads as a text: {item.getRoleName()} {item.name!r}")
            check("Press" not in actions(item), "an item behind has no press")
        drawn += len(kids)
    check(drawn == 24, f"level 1 draws its 24 items, the tree holds {drawn}")
    slots = find_all(window, pyatspi.ROLE_LABEL, r"Basket slot \d: empty")
    check(len(slots) == 4, f"four empty basket slots: {[s.name for s in slots]}")
    bins = find_all(window, pyatspi.ROLE_PANEL, r".+ bin, 0 of \d+")
    check(len(bins) == 3, f"three bins: {[b.name for b in bins]}")
    for box in bins:
        category = box.name.split(" bin,")[0]
        button = box.getChildAtIndex(0)
        check(button.getRole() == pyatspi.ROLE_PUSH_BUTTON and button.name == f"Sort Here: {category}",
              f"the bin's button is named for it: {button.name!r}")
        check(actions(button)[0] == "Press", "Sort Here presses")
    for name in ("Hint (1)", "Hold (4)", "Rearrange (1)", "Undo (1)", "Prev", "Restart", "Next", "Packs",
                 "Gallery", "Account"):
        check(actions(find_one(window, pyatspi.ROLE_PUSH_BUTTON, re.escape(name)))[0] == "Press", f"{name} presses")
    if os.environ.get("ATSPI_CHECK_VERBOSE"):
        # What a reader lists of the level just started: role and name, showing nodes only.
        tree = read_steadily(lambda: [f"{'  ' * depth}{node.getRoleName()} {node.name!r}"
                                      for node, depth in walk(window) if showing(node) and (node.name or node.childCount)])
        for line in tree:
            print(f"atspi-check: tree: {line}")
    for hidden in ("View Image", "Save Image", "Next Level", "Close"):
        for button in find_all(window, pyatspi.ROLE_PUSH_BUTTON, re.escape(hidden), only_showing=False):
            check(not showing(button), f"{hidden} of a hidden panel is not showing")

    # ---- Messages: one notification per message, the same refusal twice included ----
    for _ in range(2):
        before = len(spoken)
        press(find_one(window, pyatspi.ROLE_PUSH_BUTTON, "Next"))
        said = spoken_since(before, "the refusal of Next")
        check(said == ["Finish this pantry first."], f"Next on a level in play is refused aloud once: {said}")

    # ---- The account screens: inputs named, status changes spoken ----
    press(find_one(window, pyatspi.ROLE_PUSH_BUTTON, "Account"))
    menu = wait_for("the Account menu", lambda: find_all(window, pyatspi.ROLE_PANEL, "Quillbay"))[0]
    inputs = [(n.getRoleName(), n.name) for n in find_all(menu, None, None) if
              n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)]
    check([name for _, name in inputs] == ["Email", "Password"], f"the sign-in inputs are named: {inputs}")
    check(inputs[1][0] == "password text", f"the password input says what it is: {inputs[1][0]}")
    before = len(spoken)
    press(find_one(menu, pyatspi.ROLE_PUSH_BUTTON, "Test"))
    said = spoken_since(before, "the status line of Test")
    check(said[0] == "Connecting: health", f"the status line's change is spoken: {said}")
    said = wait_for("the answer to Test", lambda: spoken[before + 1:])
    check(said[0].startswith("Cannot connect") or said[0].startswith("Connection"),
          f"the failed check is spoken once, by its message: {said}")
    press(find_one(menu, pyatspi.ROLE_PUSH_BUTTON, "Create Account"))
    wait_for("the Create Account screen", lambda: find_all(window, pyatspi.ROLE_PANEL, "Create Account"))
    names = [n.name for n in find_all(window, None, None) if
             n.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT)]
    check(names == ["Display name", "Email", "Password — at least 8 characters", "Confirm password",
                    "Birthday for age-restricted packs, YYYY-MM-DD"], f"the sign-up inputs are named: {names}")
    press(find_one(window, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    wait_for("the menu to close", lambda: not find_all(window, pyatspi.ROLE_PANEL, "Create Account"))

    # ---- A front item under a panel is out of a reader's reach, as of a tap's ----
    press(find_one(window, pyatspi.ROLE_PUSH_BUTTON, "Packs"))
    wait_for("the Packs menu", lambda: find_all(window, pyatspi.ROLE_PANEL, "Image Packs"))
    press(find_all(window, pyatspi.ROLE_PUSH_BUTTON, r".*, front of shelf 1")[0])
    pump(0.5)
    check(hud_items_line(window)[0] == 24, "a press under the menu sorts nothing")
    press(find_one(window, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    wait_for("the menu to close", lambda: not find_all(window, pyatspi.ROLE_PANEL, "Image Packs"))

    # ---- Level 1 played to its end by pressing front items ----
    # The first takes the focus as a reader gives it; each sort then hands it on to the item that
    # took the sorted one's place, which the next press takes.
    first = find_all(window, pyatspi.ROLE_PUSH_BUTTON, r".+, front of shelf 1")[0]
    first.queryAction().doAction(actions(first).index("SetFocus"))
    wait_for("the focus on shelf 1's front item", lambda: first.getState().contains(pyatspi.STATE_FOCUSED))
    presses = 0
    score = 0
    while True:
        def front_items():
            fronts = find_all(window, pyatspi.ROLE_PUSH_BUTTON, r".+, front of shelf \d")
            return fronts, [n for n in fronts if n.getState().contains(pyatspi.STATE_FOCUSED)]

        fronts, focused = read_steadily(front_items)
        if not fronts:
            break
        check(len(focused) == 1, f"after press {presses} the focus is on a front item: {[n.name for n in focused]}")
        fronts = focused
        items, _, score_before = hud_items_line(window)
        before = len(spoken)
        press(fronts[0])
        presses += 1
        items_after = wait_for("the HUD to count the sort", lambda: hud_items_line(window)[0] < items and
                               hud_items_line(window))
        # A step may show several messages; the bar keeps the last, and that is the last heard.
        wait_for(f"press {presses}'s message to be heard as the bar shows it",
                 lambda: len(spoken) > before and spoken[-1] == message_bar(window).name)
        for text in spoken[before:]:
            check(isinstance(text, str), f"press {presses}: a notification was {text}")
        _, streak, score = items_after
        check(score >= score_before, f"the score line never falls: {score_before} -> {score}")
        check(presses <= 24, "the level ends within 24 presses")
    items, _, _ = hud_items_line(window)
    check(items == 0, f"the HUD counts no item left: {items}")
    check(score > 0, f"streaks scored: {score}")
    panel = wait_for("the completion panel", lambda: find_all(window, pyatspi.ROLE_PANEL, "Nookery!"))[0]
    next_level = find_one(panel, pyatspi.ROLE_PUSH_BUTTON, "Next Level")
    check(next_level.getState().contains(pyatspi.STATE_FOCUSED), "the emptied board hands the focus to Next Level")
    before = len(spoken)
    press(next_level)
    said = spoken_since(before, "the next level's message")
    check(said == ["Tap an exposed item, then tap its category bin."], f"level 2 greets aloud: {said}")
    wait_for("level 2", lambda: find_all(window, pyatspi.ROLE_LABEL, "Level 2"))
    check(not find_all(window, pyatspi.ROLE_PANEL, "Nookery!"), "the completion panel is hidden again")
    hidden = [text for text in spoken if not isinstance(text, str)]
    check(not hidden, f"no notification was hidden or unreadable: {hidden}")
    if os.environ.get("ATSPI_CHECK_VERBOSE"):
        for text in spoken:
            print(f"atspi-check: spoken: {text}")
    print(f"atspi-check: level 1 played by {presses} presses through AT-SPI; {len(spoken)} texts spoken; "
          f"final score {score}")


main()
