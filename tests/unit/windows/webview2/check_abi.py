#!/usr/bin/env python3
"""The WebView2 COM declarations against the fact sheet of the interfaces.

    check_abi.py SHEET HEADER [SHEET_ELSEWHERE]

For every interface HEADER declares (`struct Name : Base {` with its
`static constexpr IID iid{...}` and `virtual ... Method(` slots), the sheet
(interfaces.md: `## Name`, `IID {...}; base Base`, numbered methods, `[propget]
X` meaning get_X) must give the same base and IID, and the declared methods
must be the sheet's first ones, in its order: the runtime calls through these
vtables, so a slot out of place calls the wrong method. With a third path,
SHEET must also be a copy of it (the team's sheet, where it is at hand).
Exits 0 when all holds, 1 with one line per fault otherwise.
"""
import re
import sys
from pathlib import Path


def read_sheet(text):
    interfaces = {}
    name = None
    for line in text.splitlines():
        heading = re.match(r"## (I\w+)\s*$", line)
        if heading:
            name = heading.group(1)
            interfaces[name] = {"iid": None, "base": None, "methods": []}
            continue
        if name is None:
            continue
        if line.startswith("## "):
            name = None
            continue
        iid = re.match(r"IID \{([0-9A-Fa-f-]+)\}; base (\w+)", line)
        if iid:
            interfaces[name]["iid"] = iid.group(1).upper()
            interfaces[name]["base"] = iid.group(2)
            continue
        method = re.match(r"\d+\. (?:\[(propget|propput)\] )?(\w+)", line)
        if method:
            kind, method_name = method.groups()
            prefix = {"propget": "get_", "propput": "put_"}.get(kind, "")
            interfaces[name]["methods"].append(prefix + method_name)
    return interfaces


def iid_text(numbers):
    parts = [int(n, 16) for n in re.findall(r"0x([0-9A-Fa-f]+)", numbers)]
    if len(parts) != 11:
        return None
    data4 = "".join(f"{b:02X}" for b in parts[3:])
    return f"{parts[0]:08X}-{parts[1]:04X}-{parts[2]:04X}-{data4[:4]}-{data4[4:]}"


def read_header(text):
    interfaces = {}
    for block in re.finditer(r"^struct (I\w+) : (\w+) \{\n(.*?)^\};", text, re.M | re.S):
        name, base, body = block.groups()
        iid = re.search(r"static constexpr IID iid\{(.*?)\};", body, re.S)
        methods = re.findall(r"virtual \w+ STDMETHODCALLTYPE\s+(\w+)\(", body)
        interfaces[name] = {"iid": iid_text(iid.group(1)) if iid else None, "base": base, "methods": methods}
    return interfaces


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    sheet_text = Path(sys.argv[1]).read_text(encoding="utf-8")
    faults = []
    if len(sys.argv) == 4 and Path(sys.argv[3]).is_file():
        if Path(sys.argv[3]).read_text(encoding="utf-8") != sheet_text:
            faults.append(f"{sys.argv[1]} is not a copy of {sys.argv[3]}")
    sheet = read_sheet(sheet_text)
    declared = read_header(Path(sys.argv[2]).read_text(encoding="utf-8"))
    if not declared:
        faults.append("no interface found in " + sys.argv[2])
    for name, ours in sorted(declared.items()):
        facts = sheet.get(name)
        if facts is None:
            faults.append(f"{name}: not on the sheet")
            continue
        if ours["base"] != facts["base"]:
            faults.append(f"{name}: base {ours['base']}, the sheet says {facts['base']}")
        if ours["iid"] != facts["iid"]:
            faults.append(f"{name}: IID {ours['iid']}, the sheet says {facts['iid']}")
        expected = facts["methods"][: len(ours["methods"])]
        if ours["methods"] != expected:
            for slot, (mine, theirs) in enumerate(zip(ours["methods"], expected + [None] * len(ours["methods"]))):
                if mine != theirs:
                    faults.append(f"{name}: slot {slot + 1} is {mine}, the sheet's is {theirs}")
                    break
    for fault in faults:
        print(fault)
    print(f"{len(declared)} interfaces checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
