#!/usr/bin/env python3
"""Checks every #include of the game's modules against layers.txt.

Usage: check_includes.py <source root> [layers file]
Exits 1 with one line per include that crosses an edge the file does not have.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_layers(path):
    packages, modules, allows, problems = {}, {}, set(), []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, raw in enumerate(lines, 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        kind, _, rest = line.partition(" ")
        name, colon, value = rest.partition(":")
        name = name.strip()
        where = f"{path}:{number}"
        if not colon or not name:
            problems.append(f"{where}: expected '<kind> <name>: ...', got '{raw.strip()}'")
        elif kind == "package":
            packages[name] = value.split()
        elif kind == "module":
            uses, _, needs = value.partition("|")
            for dep in uses.split():
                if dep not in modules:
                    problems.append(f"{where}: {name} uses {dep}, which is not a module above it")
            for p in needs.split():
                if p not in packages:
                    problems.append(f"{where}: {name} needs package {p}, which is not declared")
            modules[name] = (uses.split(), needs.split())
        elif kind == "allow":
            for dep in value.split():
                allows.add((name, dep))
        else:
            problems.append(f"{where}: unknown kind '{kind}' (module, package or allow)")
    return packages, modules, allows, problems


def reachable(modules):
    closure = {}
    for name, (uses, _) in modules.items():  # lowest first, so every dep is done
        seen = {name}
        for dep in uses:
            seen |= closure.get(dep, {dep})
        closure[name] = seen
    return closure


def module_of(path, modules):
    best = None
    for name in modules:
        if path.startswith(name + "/") and (best is None or len(name) > len(best)):
            best = name
    return best


def package_of(header, packages):
    for name, prefixes in packages.items():
        if any(header == p or (p[-1] in "/*" and header.startswith(p.rstrip("*"))) for p in prefixes):
            return name
    return None


def check(root, layers):
    packages, modules, allows, problems = read_layers(layers)
    closure = reachable(modules)
    # An engine folder nobody declared would escape every rule.
    engine = os.path.join(root, "platform")
    for entry in sorted(os.listdir(engine)) if os.path.isdir(engine) else []:
        if os.path.isdir(os.path.join(engine, entry)) and f"platform/{entry}" not in modules:
            problems.append(f"platform/{entry}: a folder that is not a module in {layers}")
    for name in modules:
        for folder, _, files in os.walk(os.path.join(root, name)):
            for f in sorted(files):
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, f), root)
                own = module_of(path, modules)
                if own != name:
                    continue  # a nested module's file, checked under its own
                problems += check_file(root, path, own, modules, packages, closure, allows)
    return problems


def check_file(root, path, own, modules, packages, closure, allows):
    problems = []
    uses, needs = modules[own]
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quote, header = m.groups()
        where = f"{path}:{number}"
        if quote == '"':
            target = module_of(header, modules)
            if target is None:
                problems.append(f"{where}: includes \"{header}\", which no module holds")
            elif target not in closure[own] and (path, target) not in allows:
                problems.append(f"{where}: {own} includes {target} (\"{header}\"); "
                                f"it may use {' '.join(uses) or 'nothing'}: change the include or layers.txt")
        else:
            package = package_of(header, packages)
            if package and package not in needs:
                problems.append(f"{where}: {own} includes <{header}> of package {package}, "
                                f"which only {', '.join(n for n, (_, p) in modules.items() if package in p)} may use")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    layers = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "layers.txt")
    problems = check(root, layers)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against {layers}")
        return 1
    print(f"every include follows {layers}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
