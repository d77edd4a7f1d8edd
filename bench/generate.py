#!/usr/bin/env python3
"""Writes a version-2 script of a given number of lines for the benchmark.

The script is made of copies of the example scripts, one after the other.
Every copy gets its own labels and variables (a suffix with the copy's
number), so that the number of distinct symbols grows with the script, as it
does in a real large script. Names come from the definitions file's
parameter types: arguments of Variable and VariableDef parameters and %name%
references are variables, arguments of Label, Func and Else parameters and
label lines are labels. Names that the definitions file itself knows
(statement names, mapping keys, predefined variables) stay as they are.

    generate.py LINES DEFINITIONS OUTPUT SCRIPT...
"""
import re
import sys

LABEL_LINE = re.compile(r"^\s*([A-Za-z_]\w*)\s*:\s*$")
PERCENT = re.compile(r"%([A-Za-z_]\w*)%")
WORD = re.compile(r"^[A-Za-z_]\w*$")


def read_definitions(path):
    """Statement definitions by lower-cased name, and the names to keep."""
    statements = {}
    keep = set()
    with open(path, encoding="latin-1") as f:
        lines = [line.rstrip("\r\n") for line in f]
    in_type = False
    for i, line in enumerate(lines[2:], start=2):
        text = line.strip()
        if not text:
            in_type = False
            continue
        if text.startswith("<") and not in_type and (i == 2 or not lines[i - 1].strip()):
            in_type = True
            continue
        if in_type:
            key = text.split("->")[0].strip()
            keep.add(key.lstrip("%").lower())
            continue
        if text.startswith("-") or (i > 0 and lines[i - 1].strip()):
            continue
        token = re.split(r"[, ]", text, maxsplit=1)[0]
        discriminator = None
        if token.endswith("?") and "#" in token:
            name, _, rest = token.partition("#")
            discriminator = (int(rest[0]), rest[1:-1].lower())
        else:
            name = token
        types = re.findall(r"<([^>]*)>", text)
        statements.setdefault(name.lower(), []).append((discriminator, types))
        keep.add(name.lower())
    return statements, keep


def choose(definitions, args):
    plain = None
    for discriminator, types in definitions:
        if discriminator is None:
            plain = plain or types
        else:
            position, value = discriminator
            if len(args) >= position and args[position - 1].strip().lower() == value:
                return types
    return plain or []


def symbols_of(line, statements, variables, labels):
    """Collects the variables and labels of one statement (and its nested ones)."""
    args = [a.strip() for a in re.split(r"(?<!\\),", line)]
    definitions = statements.get(args[0].lower())
    if not definitions:
        return
    rest = args[1:]
    types = choose(definitions, rest)
    for position, kind in enumerate(types):
        if position >= len(rest):
            break
        arg = rest[position]
        if kind in ("Variable", "VariableDef") and WORD.match(arg):
            variables.add(arg.lower())
        elif kind in ("Label", "Func", "Else") and WORD.match(arg):
            labels.add(arg.lower())
        elif kind in ("Command", "NLCommand"):
            symbols_of(", ".join(rest[position:]), statements, variables, labels)
            break


def renamer(lines, statements, keep):
    names = set()
    for line in lines:
        text = line.strip()
        if not text or text.startswith(";"):
            continue
        label = LABEL_LINE.match(line)
        if label:
            names.add(label.group(1).lower())
            continue
        names.update(m.lower() for m in PERCENT.findall(line))
        variables, labels = set(), set()
        symbols_of(text, statements, variables, labels)
        names |= variables | labels
    names -= keep
    if not names:
        return None
    return re.compile(r"\b(" + "|".join(sorted(map(re.escape, names), key=len, reverse=True)) +
                      r")\b", re.IGNORECASE)


def main():
    count, definitions_path, output = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    statements, keep = read_definitions(definitions_path)
    corpus = []
    for path in sys.argv[4:]:
        with open(path, encoding="latin-1") as f:
            lines = [line.rstrip("\r\n") for line in f]
        # Includes read the reference files of other scripts: not part of a
        # self-contained benchmark script.
        if any(line.strip().lower().startswith("include") for line in lines):
            continue
        corpus.append((lines, renamer(lines, statements, keep)))
    written = 0
    copy = 0
    with open(output, "w", encoding="latin-1", newline="\r\n") as out:
        while written < count:
            lines, pattern = corpus[copy % len(corpus)]
            suffix = "_%d" % copy
            for line in lines:
                if written == count:
                    break
                if pattern and not line.lstrip().startswith(";"):
                    line = pattern.sub(lambda m: m.group(1) + suffix, line)
                out.write(line + "\n")
                written += 1
            copy += 1


if __name__ == "__main__":
    main()
