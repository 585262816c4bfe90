#!/usr/bin/env python3
"""Groups libraries' sources into unity batches and writes the batch units (see vel_unity_sources
in VelTargets.cmake). Reads every library of the configure run from one file (a run of Python costs
more than the batching of a library) and prints the sources to compile, one per line after the
library's name and a tab: the batch units and the files that stay alone.

A batch never joins two files whose file-scope names (those of an unnamed namespace or declared
static, at the start of a line) meet, nor a file whose such names meet a namespace-scope name of a
header that another file of the batch includes: in one unit such names would clash or, worse,
overload each other without a word. Files that reach no flavour header are batched apart from
those that do, so that their units preprocess to the same text in both flavours."""

import argparse
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
DECLARATION = re.compile(
    r'^(?:static\s+)?(?:template\s*<.*?>\s*)?'
    r'(?:(?:inline|constexpr|constinit|const|static|thread_local|extern)\s+)*'
    r'(?:(?:struct|class|union|enum(?:\s+class)?|using)\s+(\w+)'
    r'|[\w:<>,*&\s]+?\b(\w+)\s*(?:\(|=|\{|;|\[))')
FUNCTION = re.compile(r'^(?:template\s*<.*?>\s*)?[\w:<>,*&\s]+?\b(\w+)\s*\(')
FUNCTION_SKIP = re.compile(r'^(?:namespace|public|private|protected|class|struct|union|enum|using|'
                           r'typedef|friend|static_assert|return)\b')
MACRO = re.compile(r'^\s*#\s*define\s+(\w+)')
USING_DIRECTIVE = re.compile(r'^using\s+namespace\s+([\w:]+)\s*;')
USING_DECLARATION = re.compile(r'^using\s+((?:[\w:]+::)?(\w+))\s*;')
ALIAS = re.compile(r'^(?:using\s+(\w+)\s*=|namespace\s+(\w+)\s*=)\s*([^;]*)')



class Scanner:
    """Reads what the batching needs from each file once; what it read is kept in a file of the
    build folder for the next library of the configure run, per file and its modification time."""

    def __init__(self, root, memo_path):
        self.root = root
        self.includes = {}
        self.reaches = {}
        self.header_names = {}
        self.memo_path = memo_path
        self.memo = {}
        self.memo_changed = False
        try:
            with open(memo_path, encoding='utf-8') as f:
                self.memo = json.load(f)
        except (OSError, ValueError):
            self.memo = {}

    def remembered(self, kind, path, compute):
        try:
            stamp = os.stat(path).st_mtime_ns
        except OSError:
            return compute()
        key = kind + ':' + path
        entry = self.memo.get(key)
        if entry and entry[0] == stamp:
            return entry[1]
        value = compute()
        self.memo[key] = [stamp, value]
        self.memo_changed = True
        return value

    def save(self):
        if self.memo_changed:
            os.makedirs(os.path.dirname(self.memo_path), exist_ok=True)
            temporary = self.memo_path + '.%d' % os.getpid()
            with open(temporary, 'w', encoding='utf-8') as f:
                json.dump(self.memo, f)
            os.replace(temporary, self.memo_path)

    def read(self, path):
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                return f.read().split('\n')
        except OSError:
            return []

    def resolve(self, path):
        """The files that `path` includes with quotes: (resolved paths, whether one was not found)."""
        if path not in self.includes:
            self.includes[path] = self.remembered('includes', path,
                                                  lambda: self.scan_includes(path))
        return self.includes[path]

    def scan_includes(self, path):
        found, missing = [], False
        folder = os.path.dirname(path)
        for line in self.read(path):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            for base in (folder, self.root):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    found.append(candidate)
                    break
            else:
                missing = True
        return [found, missing]

    def reaches_flavour(self, path, visiting=None):
        if path in self.reaches:
            return self.reaches[path]
        if path.startswith(os.path.join(self.root, 'platform', 'flavour') + os.sep):
            self.reaches[path] = True
            return True
        visiting = visiting or set()
        visiting.add(path)
        found, missing = self.resolve(path)
        result = missing or any(
            self.reaches_flavour(p, visiting) for p in found if p not in visiting)
        self.reaches[path] = result
        return result

    def headers(self, path):
        """Every file that `path` reaches through quoted includes."""
        seen, stack = set(), [path]
        while stack:
            for p in self.resolve(stack.pop())[0]:
                if p not in seen:
                    seen.add(p)
                    stack.append(p)
        return seen

    @staticmethod
    def declared(line):
        match = DECLARATION.match(line)
        if not match:
            return None
        return match.group(1) or match.group(2)

    def names_of_header(self, path):
        """Names a header declares at namespace scope (lines that start at the first column)."""
        if path not in self.header_names:
            self.header_names[path] = set(self.remembered(
                'header', path, lambda: sorted(self.scan_header_names(path))))
        return self.header_names[path]

    def scan_header_names(self, path):
        names = set()
        for line in self.read(path):
            macro = MACRO.match(line)
            if macro:
                names.add(macro.group(1))
            elif line[:1].isalpha() and not line.startswith(('namespace', 'public', 'private',
                                                             'protected')):
                name = self.declared(line)
                if name:
                    names.add(name)
        return names

    def functions_of_header(self, path):
        """Free functions a header declares at namespace scope."""
        return set(self.remembered('functions', path,
                                   lambda: sorted(self.scan_header_functions(path))))

    def scan_header_functions(self, path):
        names = set()
        for line in self.read(path):
            if not line[:1].isalpha() or FUNCTION_SKIP.match(line):
                continue
            match = FUNCTION.match(line)
            if match:
                names.add(match.group(1))
        return names

    def own_names(self, path):
        """Names a source file keeps to itself: those of its unnamed namespaces, its static
        declarations and its macros, each with what it stands for: None for a name the file
        defines, the named entity for a using-declaration or an alias. Also the namespaces that the
        file's using-directives (at the first column) open."""
        own, directives = self.remembered('own-named', path, lambda: self.scan_own_names(path))
        return {name: target for name, target in own}, frozenset(directives)

    def scan_own_names(self, path):
        names = {}
        directives = set()
        depth = 0  # brace depth inside an unnamed namespace, 0 outside one
        for line in self.read(path):
            macro = MACRO.match(line)
            if macro:
                names[macro.group(1)] = None
                continue
            if depth == 0 and re.match(r'^namespace\s*\{', line):
                depth = 1
                continue
            directive = USING_DIRECTIVE.match(line)
            if directive:
                directives.add(directive.group(1))
            elif (depth == 1 and line[:1].isalpha()) or line.startswith('static '):
                declaration = USING_DECLARATION.match(line)
                alias = ALIAS.match(line)
                if declaration or alias:
                    # Repeating a using-declaration or an alias of the same entity is allowed in
                    # one scope; the same name for another entity is not (or would overload).
                    if declaration:
                        name, target = declaration.group(2), declaration.group(1).lstrip(':')
                    else:
                        name = alias.group(1) or alias.group(2)
                        target = '= ' + re.sub(r'\s+', ' ', alias.group(3).strip())
                        if ';' not in line:
                            target = None  # the entity goes on past this line: not compared
                    if target is None or names.get(name, target) != target:
                        target = None
                    names[name] = target
                else:
                    name = self.declared(line)
                    if name:
                        names[name] = None
            if depth > 0:
                code = re.sub(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'', '', line.split('//')[0])
                depth = max(0, depth + code.count('{') - code.count('}'))
        return [sorted(names.items(), key=lambda item: item[0]), sorted(directives)]


def meets(own, batch_own, header, batch_header):
    """Whether the file-scope names `own` of one file clash with those of a batch: the same name
    defined twice, a name defined by one and declared by the other's headers, or one name standing
    for two entities."""
    for name, target in own.items():
        if name in batch_own:
            if target is None or batch_own[name] != target:
                return True
        elif target is None and name in batch_header:
            return True
    return any(target is None and name in header for name, target in batch_own.items())


class Batch:
    """The files of one unit and the names they bring into it."""

    def __init__(self):
        self.members = []
        self.with_directives = set()
        self.own = {}
        self.directives = None
        self.header = set()
        self.declared_in = {}

    def add(self, source, own, directives, header, declared_in):
        self.members.append(source)
        if directives:
            self.with_directives.add(source)
            self.directives = directives
        self.own.update(own)
        self.header |= header
        for name, where in declared_in.items():
            self.declared_in.setdefault(name, where)

    def ordered(self):
        return ([m for m in self.members if m not in self.with_directives] +
                [m for m in self.members if m in self.with_directives])


def batch_library(scanner, root, out, name, size, alone_list, sources):
    """Makes the batch units of the library `name`; returns the sources to compile for it."""
    alone = []
    groups = {False: [], True: []}
    for source in sources:
        source = os.path.normpath(source)
        relative = os.path.relpath(source, root)
        if (not source.endswith('.cpp') or relative.startswith('..') or relative in alone_list):
            alone.append(source)
            continue
        groups[scanner.reaches_flavour(source)].append(source)

    units = []
    index = 0
    for flavoured in (False, True):
        batches = []
        for source in groups[flavoured]:
            own, directives = scanner.own_names(source)
            # Each namespace-scope name the file sees, with the headers that declare it: where a
            # neighbour sees the same name declared by other headers, one unit would see both
            # declarations and a call could pick the other file's overload.
            declared_in = {}
            header = set()
            for h in scanner.headers(source):
                header |= scanner.names_of_header(h)
                for function in scanner.functions_of_header(h):
                    declared_in.setdefault(function, set()).add(h)
            for batch in batches:
                if len(batch.members) >= size:
                    continue
                # A using-directive reaches every file after it in the unit: the files with
                # directives go last, and only beside files that open the same namespaces.
                if directives and batch.directives not in (None, directives):
                    continue
                if meets(own, batch.own, header, batch.header):
                    continue
                if any(batch.declared_in.get(function, where) != where
                       for function, where in declared_in.items()):
                    continue
                batch.add(source, own, directives, header, declared_in)
                break
            else:
                batch = Batch()
                batch.add(source, own, directives, header, declared_in)
                batches.append(batch)
        for batch in batches:
            members = batch.ordered()
            if len(members) == 1:
                alone.append(members[0])
                continue
            text = '// Generated by the build: sources of %s compiled as one unit.\n' % name
            for member in members:
                text += '#include "%s"\n' % os.path.relpath(member, root)
            unit = os.path.join(out, '%s_%d.cpp' % (name, index))
            index += 1
            old = None
            if os.path.exists(unit):
                with open(unit, encoding='utf-8') as f:
                    old = f.read()
            if old != text:
                os.makedirs(out, exist_ok=True)
                with open(unit, 'w', encoding='utf-8') as f:
                    f.write(text)
            units.append(unit)
    return units + alone


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--size', type=int, required=True)
    parser.add_argument('--alone', default='')
    parser.add_argument('requests',
                        help='a file of libraries, one per line: the name, a tab, its sources '
                             'separated by ";"')
    args = parser.parse_args()
    root = os.path.normpath(args.root)
    alone_list = set(a for a in args.alone.split(';') if a)
    scanner = Scanner(root, os.path.join(args.out, 'scan-memo.json'))
    listing = []
    with open(args.requests, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            name, _, sources = line.partition('\t')
            for path in batch_library(scanner, root, args.out, name, args.size, alone_list,
                                      [s for s in sources.split(';') if s]):
                listing.append('%s\t%s' % (name, path))
    scanner.save()
    print('\n'.join(listing))
    return 0


if __name__ == '__main__':
    sys.exit(main())
