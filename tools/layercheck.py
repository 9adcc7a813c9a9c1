#!/usr/bin/env python3
"""Checks that no include runs from a lower library to a higher one.

  tools/layercheck.py [--root DIR] [--layers FILE] [--file-circles] [--unplaced]

The libraries' order is the list of zz_layer(STEP library...) calls in
cmake/zz_layers.cmake (--layers): a library may include the headers of its
own library, of the libraries listed before it and of the others of its own
line. Each source belongs to the library whose zz_library(... DIRS ... FILES
...) call or target_sources() builds it; a header belongs to the library
that builds the source of the same name beside it, else to the library that
builds its folder. Includes are resolved as the compiler does: "..." from
the including file's folder first, then (as <...>) along the libraries'
include folders (target_include_directories in cmake/zz.cmake).

Prints each include that runs back up as
  file:line: includes X (library a, step N) from library b (step M)
and each circle of includes between libraries, with one include for each of
its links. --file-circles also prints each circle of includes between
files; --unplaced lists the headers that belong to no library (the includes
are followed through them).

Exit status: 0 passed, 1 violations found, 2 bad usage or unreadable files.
"""

import glob
import os
import re
import sys

SOURCE_EXT = (".cpp", ".c")
HEADER_EXT = (".h", ".hpp", ".hh", ".inl")


class Usage(Exception):
    pass


def usage_text():
    return __doc__.strip() + "\n"


# --- CMake reading -----------------------------------------------------------

def strip_comments(text):
    out = []
    for line in text.splitlines():
        quoted = False
        cut = len(line)
        for i, ch in enumerate(line):
            if ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                cut = i
                break
        out.append(line[:cut])
    return "\n".join(out)


def commands(text):
    """Yields (name, [arguments], line) for each command of a CMake file."""
    text = strip_comments(text)
    pos = 0
    pattern = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
    while True:
        m = pattern.search(text, pos)
        if not m:
            return
        depth = 1
        i = m.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        body = text[m.end():i - 1]
        args = [re.sub(r"\\(.)", r"\1", a[1:-1]) if a.startswith('"') and a.endswith('"') else a
                for a in re.findall(r'"(?:[^"\\]|\\.)*"|[^\s]+', body)]
        yield m.group(1).lower(), args, text.count("\n", 0, m.start()) + 1
        pos = i


def split_keywords(args, keywords):
    parts = {k: [] for k in keywords}
    current = None
    for a in args:
        if a in keywords:
            current = a
        elif current:
            parts[current].append(a)
    return parts


class Tree:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.built = {}        # relative path -> the libraries that build it
        self.sources = {}      # relative path -> its library
        self.libraries = {}    # library -> (cmake file, line)
        self.dirs = {}         # relative folder -> set of libraries building it
        self.include_dirs = []
        self.twice = []        # (path, the libraries that build it)
        self.variables = {}

    def rel(self, path):
        return os.path.relpath(os.path.realpath(path), self.root)

    def expand(self, value, here):
        def one(m):
            name = m.group(1)
            if name in ("CMAKE_SOURCE_DIR", "PROJECT_SOURCE_DIR"):
                return self.root
            if name == "CMAKE_CURRENT_SOURCE_DIR":
                return here
            return ";".join(self.variables.get(name, []))
        out = []
        for piece in re.sub(r"\$\{([A-Za-z0-9_]+)\}", one, value).split(";"):
            if piece:
                out.append(piece)
        return out

    def expand_all(self, values, here):
        out = []
        for v in values:
            out.extend(self.expand(v, here))
        return out

    def claim(self, path, library):
        builders = self.built.setdefault(self.rel(path), [])
        if library not in builders:
            builders.append(library)

    def globbed(self, pattern, here):
        full = pattern if os.path.isabs(pattern) else os.path.join(here, pattern)
        return sorted(glob.glob(full))

    def read(self, cmake_file):
        here = os.path.dirname(cmake_file)
        try:
            with open(cmake_file, encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            raise Usage("cannot read %s: %s" % (cmake_file, e.strerror))
        for name, args, line in commands(text):
            if name == "zz_library" and args:
                self.zz_library(args, here, cmake_file, line)
            elif name == "target_sources" and args and args[0] in self.libraries:
                for f in self.expand_all(args[1:], here):
                    if f in ("PRIVATE", "PUBLIC", "INTERFACE"):
                        continue
                    for path in self.globbed(f, here) or [f]:
                        self.claim(path, args[0])
            elif name == "file" and len(args) >= 2 and args[0] in ("GLOB", "GLOB_RECURSE"):
                patterns = [a for a in args[2:] if a not in ("CONFIGURE_DEPENDS", "LIST_DIRECTORIES")]
                found = []
                for p in self.expand_all(patterns, here):
                    if args[0] == "GLOB_RECURSE":
                        found.extend(sorted(glob.glob(p if os.path.isabs(p) else os.path.join(here, p),
                                                      recursive=True)))
                    else:
                        found.extend(self.globbed(p, here))
                self.variables[args[1]] = found
            elif name == "set" and args:
                self.variables[args[0]] = self.expand_all(args[1:], here)
            elif name == "get_target_property" and len(args) == 3 and args[2] == "SOURCES":
                self.variables[args[0]] = [os.path.join(self.root, p) for p, libs in self.built.items()
                                           if args[1] in libs]
            elif name == "list" and len(args) >= 5 and args[0] == "FILTER" and args[3] == "REGEX":
                regex = re.compile(args[4])
                keep = args[2] == "INCLUDE"
                self.variables[args[1]] = [v for v in self.variables.get(args[1], [])
                                           if bool(regex.search(v)) == keep]
            elif (name == "set_property" and len(args) >= 4 and args[0] == "TARGET"
                  and args[1] in self.libraries and args[2] == "PROPERTY" and args[3] == "SOURCES"):
                library = args[1]
                for libs in self.built.values():
                    if library in libs:
                        libs.remove(library)
                for path in self.expand_all(args[4:], here):
                    self.claim(path, library)
            elif name == "add_subdirectory" and args:
                sub = self.expand(args[0], here)
                if sub:
                    path = sub[0] if os.path.isabs(sub[0]) else os.path.join(here, sub[0])
                    if os.path.isfile(os.path.join(path, "CMakeLists.txt")):
                        self.read(os.path.join(path, "CMakeLists.txt"))
            elif name == "include" and args:
                path = self.expand(args[0], here)
                if path:
                    full = path[0] if os.path.isabs(path[0]) else os.path.join(self.root, path[0])
                    if full.endswith(".cmake") and os.path.isfile(full):
                        self.read_functions(full)

    def settle(self):
        for rel, libs in sorted(self.built.items()):
            if libs:
                self.sources[rel] = libs[0]
            if len(libs) > 1:
                self.twice.append((rel, libs))

    def zz_library(self, args, here, cmake_file, line):
        library = args[0]
        if library in self.libraries:
            raise Usage("%s:%d: the library %s is made twice" % (self.rel(cmake_file), line, library))
        self.libraries[library] = (self.rel(cmake_file), line)
        parts = split_keywords(args[1:], ("DIRS", "FILES", "DEPS"))
        for d in self.expand_all(parts["DIRS"], here):
            folder = d if os.path.isabs(d) else os.path.join(self.root, d)
            self.dirs.setdefault(self.rel(folder), set()).add(library)
            for ext in SOURCE_EXT:
                for path in sorted(glob.glob(os.path.join(folder, "*" + ext))):
                    self.claim(path, library)
        for f in self.expand_all(parts["FILES"], here):
            for path in sorted(glob.glob(f if os.path.isabs(f) else os.path.join(self.root, f))):
                self.claim(path, library)

    def read_functions(self, cmake_file):
        """The include folders that zz_library gives its libraries."""
        with open(cmake_file, encoding="utf-8") as f:
            text = f.read()
        inside = False
        for name, args, _ in commands(text):
            if name == "function":
                inside = args[:1] == ["zz_library"]
            elif name == "endfunction":
                inside = False
            elif inside and name == "target_include_directories" and args:
                for d in self.expand_all([a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")],
                                         self.root):
                    self.include_dirs.append(d if os.path.isabs(d) else os.path.join(self.root, d))


def read_layers(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise Usage("cannot read %s: %s" % (path, e.strerror))
    levels = {}   # library -> (position, step label, line)
    position = 0
    for name, args, line in commands(text):
        if name != "zz_layer":
            continue
        if len(args) < 2:
            raise Usage("%s:%d: zz_layer needs a step and at least one library" % (path, line))
        position += 1
        for library in args[1:]:
            if library in levels:
                raise Usage("%s:%d: the library %s is placed twice (first on line %d)"
                            % (path, line, library, levels[library][2]))
            levels[library] = (position, args[0], line)
    if not levels:
        raise Usage("%s places no library (zz_layer(STEP library...))" % path)
    return levels


# --- Includes ----------------------------------------------------------------

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def includes_of(path):
    found = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            comment = False
            for number, line in enumerate(f, 1):
                if comment:
                    if "*/" not in line:
                        continue
                    line = line.split("*/", 1)[1]
                    comment = False
                m = INCLUDE.match(line)
                if m:
                    found.append((number, m.group(1), m.group(2)))
                elif "/*" in line and "*/" not in line.split("/*", 1)[1]:
                    comment = True
    except OSError:
        pass
    return found


class Checker:
    def __init__(self, tree, levels):
        self.tree = tree
        self.levels = levels
        self.owner_cache = {}
        self.edges = {}     # file -> [(line, included file)]

    def resolve(self, including, quote, name):
        root = self.tree.root
        candidates = []
        if quote == '"':
            candidates.append(os.path.join(root, os.path.dirname(including), name))
        candidates.extend(os.path.join(d, name) for d in self.tree.include_dirs)
        for c in candidates:
            if os.path.isfile(c):
                rel = os.path.relpath(os.path.realpath(c), root)
                if not rel.startswith(".."):
                    return rel
        return None

    def owner(self, rel):
        if rel in self.owner_cache:
            return self.owner_cache[rel]
        library = self.tree.sources.get(rel)
        if library is None:
            stem, _ = os.path.splitext(rel)
            for ext in SOURCE_EXT:
                library = self.tree.sources.get(stem + ext)
                if library:
                    break
        if library is None:
            builders = self.tree.dirs.get(os.path.dirname(rel), set())
            if len(builders) == 1:
                library = next(iter(builders))
        if library is None:
            folder = os.path.dirname(rel)
            beside = {lib for p, lib in self.tree.sources.items() if os.path.dirname(p) == folder}
            if len(beside) == 1:
                library = next(iter(beside))
        self.owner_cache[rel] = library
        return library

    def walk(self):
        todo = sorted(self.tree.sources)
        seen = set(todo)
        while todo:
            rel = todo.pop()
            out = []
            for line, quote, name in includes_of(os.path.join(self.tree.root, rel)):
                target = self.resolve(rel, quote, name)
                if target is None or target == rel:
                    continue
                out.append((line, target))
                if target not in seen:
                    seen.add(target)
                    todo.append(target)
            self.edges[rel] = out

    def reached(self, rel, line, target):
        """The placed files an include reaches, through headers of no library."""
        if self.owner(target) is not None:
            return [(target, [])]
        found, stack, visited = [], [(target, [target])], {target}
        while stack:
            f, chain = stack.pop()
            for _, t in self.edges.get(f, []):
                if t in visited:
                    continue
                visited.add(t)
                if self.owner(t) is not None:
                    found.append((t, chain))
                else:
                    stack.append((t, chain + [t]))
        return found

    def step(self, library):
        return self.levels[library]

    def run(self, out, file_circles, unplaced):
        failures = 0
        for library in sorted(self.tree.libraries):
            if library not in self.levels:
                out.append("%s:%d: the library %s has no step in the order"
                           % (self.tree.libraries[library] + (library,)))
                failures += 1
        for library in sorted(self.levels, key=lambda l: self.levels[l][2]):
            if library not in self.tree.libraries:
                out.append("the order places the library %s, which no CMake file makes" % library)
                failures += 1
        for rel, libs in self.tree.twice:
            out.append("%s: built in more than one library: %s" % (rel, ", ".join(libs)))
            failures += 1

        self.walk()
        lib_edges = {}
        violations = []
        for rel in sorted(self.edges):
            mine = self.owner(rel)
            if mine is None or mine not in self.levels:
                continue
            for line, target in self.edges[rel]:
                for placed, chain in self.reached(rel, line, target):
                    theirs = self.owner(placed)
                    if theirs == mine or theirs not in self.levels:
                        continue
                    lib_edges.setdefault(mine, {}).setdefault(theirs, (rel, line, placed))
                    if self.levels[theirs][0] > self.levels[mine][0]:
                        through = "".join(" through %s" % c for c in chain)
                        violations.append("%s:%d: includes %s%s (library %s, step %s) from library %s (step %s)"
                                          % (rel, line, placed, through, theirs, self.levels[theirs][1],
                                             mine, self.levels[mine][1]))
        out.extend(violations)
        failures += len(violations)

        for circle in circles(lib_edges):
            out.append("include circle between libraries: " + ", ".join(circle))
            for a in circle:
                for b in sorted(lib_edges.get(a, {})):
                    if b in circle:
                        rel, line, placed = lib_edges[a][b]
                        out.append("  %s -> %s: %s:%d: includes %s" % (a, b, rel, line, placed))
            failures += 1

        if file_circles:
            # A source and the header of its name are one unit.
            graph = {}
            for f, e in self.edges.items():
                unit = os.path.splitext(f)[0]
                graph.setdefault(unit, {}).update({os.path.splitext(t)[0]: line for line, t in e})
            for units in graph.values():
                units.pop(unit, None)
            for circle in circles({u: {t: l for t, l in e.items() if t != u} for u, e in graph.items()}):
                out.append("include circle of %d files (a source and its header as one): %s"
                           % (len(circle), " ".join(circle)))
        if unplaced:
            for rel in sorted(f for f in self.edges if self.owner(f) is None):
                out.append("%s: belongs to no library" % rel)
        return failures


def circles(graph):
    """The strongly connected parts of more than one node, each sorted."""
    index, low, stack, on, parts = {}, {}, [], set(), []
    counter = [0]
    nodes = sorted(set(graph) | {t for e in graph.values() for t in e})

    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, {}))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(graph.get(child, {})))))
                    advanced = True
                    break
                if child in on:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    n = stack.pop()
                    on.discard(n)
                    part.append(n)
                    if n == node:
                        break
                if len(part) > 1:
                    parts.append(sorted(part))
    return sorted(parts)


def main(argv):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    layers = None
    file_circles = unplaced = False
    args = list(argv)
    while args:
        a = args.pop(0)
        if a in ("-h", "--help"):
            sys.stdout.write(usage_text())
            return 0
        if a in ("--root", "--layers"):
            if not args:
                raise Usage("%s needs a path" % a)
            value = args.pop(0)
        elif a.startswith("--root=") or a.startswith("--layers="):
            a, value = a.split("=", 1)
        elif a == "--file-circles":
            file_circles = True
            continue
        elif a == "--unplaced":
            unplaced = True
            continue
        else:
            raise Usage("unknown argument '%s'" % a)
        if a == "--root":
            root = value
        else:
            layers = value
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        raise Usage("%s holds no CMakeLists.txt" % root)
    tree = Tree(root)
    levels = read_layers(layers or os.path.join(tree.root, "cmake", "zz_layers.cmake"))
    tree.read(os.path.join(tree.root, "CMakeLists.txt"))
    tree.settle()
    if not tree.include_dirs:
        tree.include_dirs.append(tree.root)
    out = []
    failures = Checker(tree, levels).run(out, file_circles, unplaced)
    for line in out:
        print(line)
    if failures:
        print("layercheck: %d violation%s" % (failures, "" if failures == 1 else "s"), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Usage as e:
        print("layercheck: %s" % e, file=sys.stderr)
        print("usage: tools/layercheck.py [--root DIR] [--layers FILE] [--file-circles] [--unplaced] (--help)",
              file=sys.stderr)
        sys.exit(2)
