#!/usr/bin/env python3
"""Checks what Windows reads from the installer, or the uninstaller it
writes, without running it: a 64-bit program that asks for no administrator
rights, shows the images of the given icon, and (with VERSION) carries the
project's version. Uses check_resources.py's readers.

    tests/system/wine/check_installer.py SETUP.EXE ICON.ico [VERSION]
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

from check_resources import check, resource, results, version_nodes


def resource_names(exe, rtype):
    listing = subprocess.run(["wrestool", "-l", f"--type={rtype}", exe], check=True, capture_output=True,
                             text=True).stdout
    return [line.split("--name=")[1].split()[0] for line in listing.splitlines() if "--name=" in line]


def check_program(exe):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", exe], check=True, capture_output=True,
                          text=True).stdout
    check("64-bit (pei-x86-64)", "file format pei-x86-64" in dump)
    root = ET.fromstring(resource(exe, 24, 1).decode("utf-8"))
    ns = {"v3": "urn:schemas-microsoft-com:asm.v3"}
    level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    check("asks for no administrator rights (asInvoker)", level is not None and level.get("level") == "asInvoker")


def ico_images(path):
    data = open(path, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data)
    entries = [struct.unpack_from("<II", data, 6 + 16 * i + 8) for i in range(count)]
    return [data[offset:offset + size] for size, offset in entries]


def check_icon(exe, ico):
    groups = resource_names(exe, 14)
    group = resource(exe, 14, groups[0]) if len(groups) == 1 else b"\0" * 6
    _, _, count = struct.unpack_from("<HHH", group)
    ids = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(count)]
    check(f"its icon holds the images of {ico}", [resource(exe, 3, i) for i in ids] == ico_images(ico),
          f"{len(groups)} icon groups, {count} images")


def check_version(exe, version):
    (_, fixed, _, children), _ = version_nodes(resource(exe, 16, 1))
    numbers = (version.split(".") + ["0", "0", "0"])[:4]
    want = struct.pack("<HHHH", int(numbers[1]), int(numbers[0]), int(numbers[3]), int(numbers[2]))
    check(f"file and product version {'.'.join(numbers)}", fixed[8:16] == want and fixed[16:24] == want)
    strings = {}
    for block in children:
        if block[0] == "StringFileInfo":
            for table in block[3]:
                strings.update({s[0]: s[1].decode("utf-16-le").rstrip("\0") for s in table[3]})
    check(f'ProductVersion "{version}", ProductName "Pocorin"',
          strings.get("ProductVersion") == version and strings.get("ProductName") == "Pocorin", strings)


def main():
    exe, ico = sys.argv[1], sys.argv[2]
    steps = [lambda: check_program(exe), lambda: check_icon(exe, ico)]
    if len(sys.argv) > 3:
        steps.append(lambda: check_version(exe, sys.argv[3]))
    for step in steps:
        try:
            step()
        except Exception as error:  # a missing resource is a failure, not a crash
            check("resources readable", False, repr(error))
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
