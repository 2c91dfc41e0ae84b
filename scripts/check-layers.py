#!/usr/bin/env python3
"""Checks the layers of src/: what each folder may include, and that only
windows, frames, controls and widget helpers include a Qt Widgets header.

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
    "exchanges": ["base", "data", "shell", "shelldb", "manufacturing", "clients"],
    "maintenance": ["base", "data", "shell", "datawindows", "shelldb", "print"],
    "terminal": ["base", "data", "shell", "shelldb", "manufacturing", "stock"],
    "trace": ["base", "data", "shell", "shelldb", "clients", "manufacturing", "print", "formulas"],
    "reports": ["base", "data", "shell", "shelldb", "print", "clients", "manufacturing", "stock", "documents"],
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
}

# Print-support headers that are widgets too.
PRINT_WIDGETS = {"QAbstractPrintDialog", "QPageSetupDialog", "QPrintDialog", "QPrintPreviewDialog",
                 "QPrintPreviewWidget"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widget_headers(qtwidgets_dir):
    names = {n for n in os.listdir(qtwidgets_dir) if n.startswith("Q") and "." not in n}
    return names | PRINT_WIDGETS


def may_include_widgets(layer, rel):
    if layer in WINDOW_FOLDERS or rel in WIDGET_HELPERS:
        return True
    stem = os.path.splitext(os.path.basename(rel))[0]
    return bool(WINDOW_NAME.search(stem))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, qtwidgets = sys.argv[1], sys.argv[2]
    widgets = widget_headers(qtwidgets)
    faults = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            layer = rel.split("/")[0] if "/" in rel else None
            if layer is None:
                continue  # the precompiled header: Qt Core only
            if layer not in LAYERS:
                faults.append(f"{rel}: folder {layer}/ has no place in the layers (scripts/check-layers.py)")
                continue
            allowed = LAYERS[layer]
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = f"{rel}:{number}"
                    if kind == '"':
                        folder = header.split("/")[0] if "/" in header else layer
                        if allowed is not None and folder != layer and folder not in allowed:
                            faults.append(f"{where}: the {layer} layer includes {header} ({folder}/ is above it)")
                    else:
                        base = header[len("QtWidgets/"):] if header.startswith("QtWidgets/") else header
                        if (header.startswith("QtWidgets/") or base in widgets) and not may_include_widgets(layer, rel):
                            faults.append(f"{where}: domain file includes the widget header <{header}>")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layers: see HACKING.md")
        return 1
    print("layers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
