#!/usr/bin/env python3
"""Checks the layers of src/: what each folder may include, that only
windows, frames, controls and widget helpers reach a Qt Widgets header,
whether they include it themselves or through a project header, and that
code outside the shell writes to the status bar through base/Status.h.

    check-layers.py SRC_DIR QTWIDGETS_INCLUDE_DIR

Prints one line per offending include and exits 1 when there is one.
The layers and their rules are described in HACKING.md.
"""
import os
import re
import sys

# The folders each layer may include from (its own is always allowed).
LAYERS = {
    "base": [],
    "data": ["base"],
    "shell": ["base"],
    "datawindows": ["base", "data", "shell"],
    "shelldb": ["base", "data", "shell", "datawindows"],
    "print": ["base", "shell"],
    "stock": ["base", "data", "shell", "datawindows", "shelldb"],
    "manufacturing": ["base", "data", "shell", "datawindows", "shelldb", "stock", "clients"],
    "labels": ["base", "data", "shell", "datawindows", "shelldb", "print", "clients", "manufacturing", "stock", "documents"],
    "rawmaterials": ["base", "data", "shell", "shelldb", "print", "stock", "manufacturing", "labels"],
    "clients": ["base", "data", "shell", "shelldb"],
    "formulas": ["base", "data", "shell", "shelldb", "print", "labels", "maintenance"],
    "orders": ["base", "data", "shell", "shelldb", "clients", "manufacturing", "stock"],
    "documents": ["base", "data", "shell", "shelldb", "print", "clients", "manufacturing"],
    "planning": ["base", "data", "shell", "shelldb", "clients", "manufacturing", "stock"],
    "exchanges": ["base", "data", "shell", "shelldb", "manufacturing", "clients", "formulas", "planning"],
    "maintenance": ["base", "data", "shell", "datawindows", "shelldb", "print"],
    "terminal": ["base", "data", "shell", "shelldb", "manufacturing", "stock"],
    "trace": ["base", "data", "shell", "shelldb", "clients", "manufacturing", "print", "formulas"],
    "reports": ["base", "data", "shell", "shelldb", "print", "clients", "manufacturing", "stock", "documents", "formulas",
                "orders"],
    "app": None,  # the wiring: everything
}

# Folders made of windows and their machinery: any file may include widgets.
WINDOW_FOLDERS = {"shell", "datawindows", "app"}

# Elsewhere the file's name says it is a window (Frm…), a control (Ctl…), a
# frame (…Frame), a strip of controls (…Strip) or a dialog (…Dialog).
WINDOW_NAME = re.compile(r"^(Frm|Ctl)|(Frame|Strip|Dialog)$")

# Widget helpers and window procedures outside those folders, by path below src/.
WIDGET_HELPERS = {
    "shelldb/DbListUtils.cpp",  # fills and colours list controls
    "shelldb/DbCommands.cpp",  # the database commands open their windows
    "shelldb/FieldLengths.cpp",  # gives entry fields the lengths of their columns
    "print/PrintEnd.cpp",  # the end of a print opens the preview window
    "clients/ClientBoxes.cpp",  # the client-number box procedures work on the windows' boxes
    "clients/AccountOpLists.cpp",  # the account windows' operation list and entry dialog
    "planning/PickerList.cpp",  # fills the pickers' lists with their rows
    "trace/TraceWindows.cpp",  # registers the trace window with the shell
    "exchanges/ExchangeHandOvers.cpp",  # opens the SMS windows for the layers below
}

# Outside the shell, the windows that draw the status bar's icons in their own
# lists; all other code writes to the bar through base/Status.h.
STATUS_BAR_ICONS = {
    "exchanges/FrmSMS.cpp",
    "maintenance/FrmKorvaneOptions.cpp",
    "rawmaterials/FrmRefTable.cpp",
}

# The bar's writers called on the shell's service (or the bar) by hand.
STATUS_CALL = re.compile(r"(->|\.)(StatusText|StatusIcon|StatusProgress|StatusNormal|StatusPlugin|ShowComment|StatusRepaint)\s*\(")

# Print-support headers that are widgets too.
PRINT_WIDGETS = {"QAbstractPrintDialog", "QPageSetupDialog", "QPrintDialog", "QPrintPreviewDialog",
                 "QPrintPreviewWidget"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The headers uic makes from Qt Designer files (FrmX.ui gives ui_FrmX.h in the
# build folder, not in src/): they include the widgets of the form.
UIC_HEADER = re.compile(r"(^|/)ui_[^/]+\.h$")


def widget_headers(qtwidgets_dir):
    names = {n for n in os.listdir(qtwidgets_dir) if n.startswith("Q") and "." not in n}
    return names | PRINT_WIDGETS


def may_include_widgets(layer, rel):
    if layer in WINDOW_FOLDERS or rel in WIDGET_HELPERS:
        return True
    stem = os.path.splitext(os.path.basename(rel))[0]
    return bool(WINDOW_NAME.search(stem))


def status_faults(src, rel):
    """The status bar reached otherwise than through base/Status.h."""
    if rel.split("/")[0] in ("shell", "app") or rel == "base/Status.cpp":
        return []
    faults = []
    with open(os.path.join(src, rel), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            code = line.split("//")[0]
            m = INCLUDE.match(code)
            if m and m.group(2) == "shell/StatusBar.h" and rel not in STATUS_BAR_ICONS:
                faults.append(f"{rel}:{number}: includes shell/StatusBar.h; write to the bar through base/Status.h")
            elif not m and STATUS_CALL.search(code):
                faults.append(f"{rel}:{number}: writes to the status bar by hand; use base/Status.h")
    return faults


def read_includes(src):
    """Each file below src/ (by path relative to it) with its includes: (kind, header, line number)."""
    includes = {}
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                includes[rel] = [(m.group(1), m.group(2), number)
                                 for number, line in enumerate(f, 1) if (m := INCLUDE.match(line))]
    return includes


def project_header(includes, rel, header):
    """The project file a quoted include names, or None for one outside src/."""
    if header in includes:
        return header
    near = os.path.normpath(os.path.join(os.path.dirname(rel), header)).replace(os.sep, "/")
    return near if near in includes else None


def is_widget_header(header, widgets):
    base = header[len("QtWidgets/"):] if header.startswith("QtWidgets/") else header
    return header.startswith("QtWidgets/") or base in widgets


def widget_route(includes, widgets, rel, seen=None):
    """The chain of project headers by which rel reaches a widget header, ending
    with that header; None when it reaches none."""
    seen = set() if seen is None else seen
    for kind, header, _ in includes[rel]:
        if kind == "<":
            if is_widget_header(header, widgets):
                return [f"<{header}>"]
            continue
        if UIC_HEADER.search(header):
            return [f"{header} (Qt Designer form)"]
        target = project_header(includes, rel, header)
        if target is None or target in seen or not target.endswith(".h"):
            continue
        seen.add(target)
        route = widget_route(includes, widgets, target, seen)
        if route:
            return [target] + route
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, qtwidgets = sys.argv[1], sys.argv[2]
    widgets = widget_headers(qtwidgets)
    includes = read_includes(src)
    faults = []
    for rel in sorted(includes):
        layer = rel.split("/")[0] if "/" in rel else None
        if layer is None:
            continue  # the precompiled header: Qt Core only
        if layer not in LAYERS:
            faults.append(f"{rel}: folder {layer}/ has no place in the layers (scripts/check-layers.py)")
            continue
        allowed = LAYERS[layer]
        for kind, header, number in includes[rel]:
            if kind == '"':
                folder = header.split("/")[0] if "/" in header else layer
                if allowed is not None and folder != layer and folder not in allowed:
                    faults.append(f"{rel}:{number}: the {layer} layer includes {header} ({folder}/ is above it)")
        faults.extend(status_faults(src, rel))
        if not may_include_widgets(layer, rel):
            route = widget_route(includes, widgets, rel)
            if route:
                faults.append(f"{rel}: domain file reaches the widget header " + " -> ".join(route))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) break the layers: see HACKING.md")
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
