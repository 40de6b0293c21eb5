#!/usr/bin/env python3
"""Checks that the portable Windows folder holds every QML module the app's pages import.

Each import that resolves in the Qt prefix must resolve inside the folder too, with the plug-in DLL that
its qmldir names. Imports that the prefix itself lacks (the styles of other platforms, which
QtQuick.Controls names as optional) are not the folder's to hold.

  portable_imports_test.py QMLIMPORTSCANNER SOURCE_ROOT PREFIX_QML_DIR PORTABLE_FOLDER
"""
import json
import os
import subprocess
import sys


def resolved(scanner, root, qml_dir):
    output = subprocess.run([scanner, "-rootPath", root, "-importPath", qml_dir], check=True,
                            capture_output=True, text=True).stdout
    qml_dir = os.path.realpath(qml_dir)
    modules = {}
    for entry in json.loads(output):
        path = entry.get("path")
        if entry.get("type") == "module" and path and os.path.realpath(path).startswith(qml_dir + os.sep):
            modules[entry["name"]] = os.path.realpath(path)
    return modules


def plugin_names(folder):
    with open(os.path.join(folder, "qmldir"), encoding="utf-8") as qmldir:
        for line in qmldir:
            words = line.split()
            if words[:1] in (["plugin"], ["optional"]) and "plugin" in words[:2] and len(words) > words.index("plugin") + 1:
                yield words[words.index("plugin") + 1]


def has_plugin(folder, name):
    return any(os.path.exists(os.path.join(folder, file)) for file in (name + ".dll", "lib" + name + ".so"))


def main():
    scanner, root, prefix_qml, folder = sys.argv[1:5]
    wanted = resolved(scanner, root, prefix_qml)
    present = resolved(scanner, root, os.path.join(folder, "qml"))
    failures = []
    for name in sorted(wanted):
        if name not in present:
            failures.append(f"{name} is not in the folder")
            continue
        for plugin in plugin_names(present[name]):
            if not has_plugin(present[name], plugin):
                failures.append(f"{name} lacks its plug-in {plugin}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(wanted)} QML modules imported, {len(wanted) - len(failures)} complete in the folder")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
