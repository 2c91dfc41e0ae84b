#!/usr/bin/env python3
"""What a user types in a window, a dialog or an input box is read by one
reader only: the typed-value reader (base/EntryNumbers.h ReadNumber,
WholeEntry, NumberEntry; data/Domains.h TypedNumber, TypedWhole,
TypedRefusal). A conversion of the language's own (CLng, CInt, CDbl, CSng,
Val, IsNumeric, QString::toInt/toDouble/...) guesses, rounds or overflows
first: this check lists every one that reads a field's text or an input
box's answer in a window's code (Frm*.cpp, *Frame.cpp) or the prompts.

usage: check-typed-text.py <src folder>
"""
import pathlib
import re
import sys

CONVERSION = re.compile(r"\b(CLng|CInt|CDbl|CSng|CCur|Val|IsNumeric|AsInteger|AsLong|TypedWhole(?:OrZero)?|IsTypedNumber)\s*\(|"
                        r"\.(toInt|toDouble|toLongLong|toUInt|toULongLong|toFloat|toShort)\s*\(")
# A field the user types in: a text box or an editable list by its given
# name, a dialog's value, a cell of a list the user edits.
FIELD = re.compile(r"\b(?:Txt|Cmb)\w*(?:\[[^\]]*\])?\s*(?:->|\.)\s*(?:text|currentText|toPlainText|displayText)\s*\(\s*\)|"
                   r"\bdlg\.Value\s*\(")
# The fields the program fills itself and the user never types in.
PROGRAM_FILLED = {
    "TxtNoInt": "the record's number, shown read-only and written by the program",
}
# The reader's functions: what they give is read already.
READER = re.compile(r"\b(ReadNumber|WholeEntry|NumberEntry|TypedNumber|TypedWhole|TypedRefusal|InputRecordNumber|nombre)\s*\(")


def statements(text):
    """Statements with the line each starts on, comments dropped."""
    text = re.sub(r"//[^\n]*", "", text)
    start, line = 0, 1
    for i, c in enumerate(text):
        if c in ";{}":
            stmt = text[start:i]
            yield line + stmt[: len(stmt) - len(stmt.lstrip())].count("\n"), stmt
            line += text[start:i + 1].count("\n")
            start = i + 1


def conversions(path):
    text = path.read_text(encoding="utf-8")
    # Names holding an input box's answer or a field's text as typed, as the
    # statements go: a name given another value is no longer one.
    typed_names = set()
    found = []
    for line, stmt in statements(text):
        for m in re.finditer(r"(\w+)\s*=\s*(?!=)(.*)", stmt, re.S):
            value = m.group(2)
            answer = re.search(r"\bInputBox\s*\(", value) and not READER.search(value)
            field = FIELD.search(value) and not any(f in value for f in PROGRAM_FILLED) and not CONVERSION.search(value) \
                and not READER.search(value)
            if answer or field:
                typed_names.add(m.group(1))
            else:
                typed_names.discard(m.group(1))
            break
        # What each conversion reads: its parenthesised argument, or the object it is called on.
        for m in CONVERSION.finditer(stmt):
            if m.group(1):
                depth, j = 0, m.end() - 1
                for j in range(m.end() - 1, len(stmt)):
                    depth += {"(": 1, ")": -1}.get(stmt[j], 0)
                    if depth == 0:
                        break
                read = stmt[m.end():j]
            else:
                read = stmt[max(0, m.start() - 80):m.start()].split("=")[-1].split("(")[-1]
            fields = [f for f in re.findall(r"\b((?:Txt|Cmb)\w*|dlg\.Value)", read) if f not in PROGRAM_FILLED] if FIELD.search(read) else []
            if fields or any(re.search(r"\b%s\b" % re.escape(a), read) for a in typed_names):
                found.append((line, " ".join(stmt.split())[:160]))
                break
    return found


def main():
    src = pathlib.Path(sys.argv[1])
    files = [p for p in sorted(src.rglob("*.cpp"))
             if p.name.startswith("Frm") or p.name.endswith("Frame.cpp") or p.name in ("PromptedCommands.cpp", "DbCommands.cpp")]
    bad = 0
    for p in files:
        for line, stmt in conversions(p):
            print(f"{p.relative_to(src)}:{line}: typed text converted outside the typed-value reader: {stmt}")
            bad += 1
    if bad:
        print(f"{bad} conversion(s) of typed text: read them with KorvaneFunctions::ReadNumber/WholeEntry "
              "or KorvaneData::TypedNumber/TypedWhole (the column's domain)")
        return 1
    print(f"{len(files)} files: no typed text converted outside the reader")
    return 0


if __name__ == "__main__":
    sys.exit(main())
