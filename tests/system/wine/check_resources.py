#!/usr/bin/env python3
"""Checks what Windows reads from pocorin.exe without running it: the PE
header, the imported DLLs, the manifest, icon group 3 and the version block.
Uses x86_64-w64-mingw32-objdump and wrestool (icoutils).

    tests/system/wine/check_resources.py build-win/pocorin.exe
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

# DLLs every Windows installation has; anything else (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll, ...) would have to ship beside the exe.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "dwmapi.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "urlmon.dll", "user32.dll",
    "uxtheme.dll", "version.dll", "ws2_32.dll", "ntdll.dll", "shcore.dll", "oleacc.dll", "wtsapi32.dll",
}
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10",
}

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + name + ("" if ok or not detail else ": " + str(detail)))


def resource(exe, rtype, name):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={rtype}", f"--name={name}", exe],
                          check=True, capture_output=True).stdout


def check_header_and_imports(exe):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True, capture_output=True,
                          text=True).stdout
    check("PE32+ for x86-64", "file format pei-x86-64" in dump and "Magic\t\t\t020b" in dump)
    check("GUI subsystem", "Subsystem\t\t00000002" in dump)
    dlls = {line.split("DLL Name:")[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
    check("imports only system DLLs", dlls and dlls <= SYSTEM_DLLS, sorted(dlls - SYSTEM_DLLS))


def check_manifest(exe):
    text = resource(exe, 24, 1).decode("utf-8")
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1",
          "ws05": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
          "ws16": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    root = ET.fromstring(text)
    identity = root.find("v1:assemblyIdentity", ns)
    check("manifest identity win32 1.0.0.0 *", identity is not None and identity.get("type") == "win32"
          and identity.get("version") == "1.0.0.0" and identity.get("processorArchitecture") == "*"
          and bool(identity.get("name")), identity.attrib if identity is not None else None)
    found = {os.get("Id").lower() for os in root.iterfind("c:compatibility/c:application/c:supportedOS", ns)}
    check("supportedOS Windows 7, 8, 8.1, 10", found == set(SUPPORTED_OS), sorted(found))
    settings = root.find("v3:application/v3:windowsSettings", ns)
    aware = settings.find("ws05:dpiAware", ns) if settings is not None else None
    awareness = settings.find("ws16:dpiAwareness", ns) if settings is not None else None
    check("dpiAware true", aware is not None and aware.text.strip() == "true")
    check("dpiAwareness permonitorv2,system",
          awareness is not None and awareness.text.strip() == "permonitorv2,system")
    level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    check("asInvoker without uiAccess", level is not None and level.get("level") == "asInvoker"
          and level.get("uiAccess") == "false")
    deps = [d.find("v1:assemblyIdentity", ns) for d in root.iterfind("v1:dependency/v1:dependentAssembly", ns)]
    controls = [d for d in deps if d is not None and d.get("name") == "Microsoft.Windows.Common-Controls"]
    check("Common-Controls 6.0.0.0, any architecture", len(controls) == 1
          and controls[0].get("version") == "6.0.0.0" and controls[0].get("processorArchitecture") == "*"
          and controls[0].get("type") == "win32")


def check_icons(exe):
    group = resource(exe, 14, 3)
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check("icon group 3 with six icons", reserved == 0 and kind == 1 and count == 6, count)
    sizes = []
    for i in range(count):
        width, height, _, _, _, _, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        width, height = width or 256, height or 256
        image = resource(exe, 3, icon_id)
        is_png = image[:8] == b"\x89PNG\r\n\x1a\n" and image[12:16] == b"IHDR"
        png_w, png_h, depth, colour = struct.unpack(">IIBB", image[16:26]) if is_png else (0, 0, 0, 0)
        check(f"icon {width}x{height} is an 8-bit RGBA PNG of that size",
              is_png and (png_w, png_h) == (width, height) and depth == 8 and colour == 6
              and size == len(image), (is_png, png_w, png_h, depth, colour))
        sizes.append(width)
    check("icon sizes 256..16", sizes == [256, 128, 64, 48, 32, 16], sizes)


def version_nodes(data, offset=0):
    """Parses one VS_VERSIONINFO-style node: (key, value bytes, text?, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    pos = offset + 6
    key_end = data.index(b"\0\0", pos)
    while (key_end - pos) % 2:
        key_end = data.index(b"\0\0", key_end + 1)
    key = data[pos:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if is_text else value_length
    value = data[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < end:
        child, child_end = version_nodes(data, pos)
        children.append(child)
        pos = (child_end + 3) & ~3
    return (key, value, is_text, children), end


def check_version(exe):
    (key, fixed, _, children), _ = version_nodes(resource(exe, 16, 1))
    check("VS_VERSION_INFO", key == "VS_VERSION_INFO" and len(fixed) == 52)
    signature, _, file_ms, file_ls = struct.unpack_from("<IIII", fixed)
    check("file version 1.0.0.0", signature == 0xFEEF04BD and (file_ms, file_ls) == (0x00010000, 0),
          (hex(file_ms), hex(file_ls)))
    blocks = {c[0]: c for c in children}
    tables = blocks.get("StringFileInfo", (None, None, None, []))[3]
    check("one string table, language neutral, code page 1200", [t[0] for t in tables] == ["000004B0"],
          [t[0] for t in tables])
    strings = {s[0]: s[1].decode("utf-16-le").rstrip("\0") for s in tables[0][3]} if tables else {}
    check('ProductVersion "1.0.0"', strings.get("ProductVersion") == "1.0.0", strings.get("ProductVersion"))
    translation = [c for c in blocks.get("VarFileInfo", (None, None, None, []))[3] if c[0] == "Translation"]
    check("translation 0x0000 / 1200",
          len(translation) == 1 and struct.unpack("<HH", translation[0][1]) == (0, 1200))


def main():
    exe = sys.argv[1]
    for part in (check_header_and_imports, check_manifest, check_icons, check_version):
        try:
            part(exe)
        except Exception as error:  # a missing resource is a failure, not a crash
            check(part.__name__, False, repr(error))
    passed = sum(results)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
