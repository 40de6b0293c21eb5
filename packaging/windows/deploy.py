#!/usr/bin/env python3
"""Fills a folder with what the Windows build of Quillory needs to run on its own.

The list is worked out from what the app loads, not copied from the prefix: the QML modules that the app's
pages import (as qmlimportscanner resolves them in the prefix), the Qt plug-ins the app asks for, and then
every DLL that any of these imports, found in the prefix or the MinGW runtime. System DLLs stay out.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

# The Qt plug-ins the app uses: the window system, TLS through Schannel, the SVG icons and images.
# Required ones fail the deployment when the prefix lacks them.
PLUGINS = [
    ("platforms/qwindows", True),
    ("tls/qschannelbackend", True),
    ("tls/qcertonlybackend", False),
    ("imageformats/qsvg", True),
    ("imageformats/qico", False),
    ("imageformats/qjpeg", False),
    ("imageformats/qgif", False),
    ("iconengines/qsvgicon", True),
]

QT_CONF = "[Paths]\nPrefix = .\nPlugins = plugins\nQmlImports = qml\n"


def copy_if_changed(source, target):
    if os.path.exists(target):
        a, b = os.stat(source), os.stat(target)
        if a.st_size == b.st_size and int(a.st_mtime) == int(b.st_mtime):
            return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copy2(source, target)


def imported_dlls(objdump, binary):
    output = subprocess.run([objdump, "-p", binary], check=True, capture_output=True, text=True).stdout
    return re.findall(r"DLL Name: (\S+)", output)


def qml_modules(scanner, roots, qml_dir):
    """The module folders, inside qml_dir, of every module the sources import."""
    arguments = [scanner]
    for root in roots:
        arguments += ["-rootPath", root]
    arguments += ["-importPath", qml_dir]
    entries = json.loads(subprocess.run(arguments, check=True, capture_output=True, text=True).stdout)
    qml_dir = os.path.realpath(qml_dir)
    folders = set()
    for entry in entries:
        path = entry.get("path")
        if entry.get("type") == "module" and path and os.path.realpath(path).startswith(qml_dir + os.sep):
            folders.add(os.path.realpath(path))
    return sorted(folders)


def module_files(folder):
    """A module's own files: those of its folder and of sub-folders that are not modules of their own."""
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isdir(path):
            if not os.path.exists(os.path.join(path, "qmldir")):
                yield from module_files(path)
        elif not name.endswith((".a", ".prl", ".cmake")):
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--prefix", required=True, help="the Windows Qt prefix")
    parser.add_argument("--out", required=True, help="the folder to fill")
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--scanner", required=True, help="qmlimportscanner (the host's)")
    parser.add_argument("--qml-root", action="append", default=[], help="a folder of the app's QML files")
    parser.add_argument("--dll-dir", action="append", default=[], help="where else DLLs are found (runtime)")
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()

    out = args.out
    os.makedirs(out, exist_ok=True)
    binaries = []
    for executable in args.executables:
        target = os.path.join(out, os.path.basename(executable))
        copy_if_changed(executable, target)
        binaries.append(target)

    plugin_dir = os.path.join(args.prefix, "plugins")
    for plugin, required in PLUGINS:
        source = os.path.join(plugin_dir, plugin + ".dll")
        if not os.path.exists(source):
            if required:
                sys.exit(f"deploy: the prefix lacks the plug-in {plugin}.dll")
            continue
        target = os.path.join(out, "plugins", plugin + ".dll")
        copy_if_changed(source, target)
        binaries.append(target)

    qml_dir = os.path.join(args.prefix, "qml")
    for folder in qml_modules(args.scanner, args.qml_root, qml_dir):
        for path in module_files(folder):
            target = os.path.join(out, "qml", os.path.relpath(path, qml_dir))
            copy_if_changed(path, target)
            if target.lower().endswith(".dll"):
                binaries.append(target)

    # The DLLs these load, and the DLLs those load, from the prefix and the runtime; the rest are Windows'.
    search = [os.path.join(args.prefix, "bin")] + args.dll_dir
    available = {}
    for folder in search:
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                if name.lower().endswith(".dll"):
                    available.setdefault(name.lower(), os.path.join(folder, name))
    deployed = set()
    while binaries:
        for name in imported_dlls(args.objdump, binaries.pop()):
            key = name.lower()
            if key in deployed or key not in available:
                continue
            deployed.add(key)
            target = os.path.join(out, os.path.basename(available[key]))
            copy_if_changed(available[key], target)
            binaries.append(target)

    with open(os.path.join(out, "qt.conf"), "w", encoding="utf-8", newline="\r\n") as conf:
        conf.write(QT_CONF)
    print(f"deploy: {out}: {len(deployed)} DLLs")


if __name__ == "__main__":
    main()
