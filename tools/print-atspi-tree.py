"""Prints the AT-SPI tree of a program's windows: role, name, description, value and the
states a screen reader cares about, one line per object, indented by depth.

Usage: print-atspi-tree.py PROGRAM [WINDOW-TITLE]
"""
import sys

import pyatspi


def describe(node):
    states = node.getState()
    flags = [name for state, name in ((pyatspi.STATE_FOCUSABLE, "focusable"),
                                      (pyatspi.STATE_SHOWING, "showing"),
                                      (pyatspi.STATE_READ_ONLY, "read-only"))
             if states.contains(state)]
    line = f"[{node.getRoleName()}] \"{node.name}\""
    if node.description:
        line += f" ({node.description})"
    if node.getRole() == pyatspi.ROLE_TEXT:
        text = node.queryText()
        line += f" text=\"{text.getText(0, min(40, text.characterCount))}\""
    labels = [target.name for relation in node.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    if labels:
        line += f" labelled-by={labels}"
    return f"{line} {' '.join(flags)}"


def walk(node, depth):
    print("  " * depth + describe(node))
    for child in node:
        if child is not None:
            walk(child, depth + 1)


def main():
    program = sys.argv[1]
    title = sys.argv[2] if len(sys.argv) > 2 else None
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.name != program:
            continue
        for window in app:
            if title is None or window.name == title:
                walk(window, 0)
                return 0
    print(f"no window of {program} found", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
