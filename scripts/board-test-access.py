#!/usr/bin/env python3
"""Writes tests/BoardTestAccess.h, the tests' and the benchmark's way into the response board's
private model: scripts/board-test-access.py (from the repository root, or any folder).

It reads the private members of EqDisplay (ui/board/EqDisplay.h) and keeps those the tests and the
benchmark name through a probe (`probe->name`, `probe.name`) or the probe's type
(`BoardTestAccess::name`): a forwarding function for each function, a reference for each data
member, a constant reference for each static one. Run it again after a test starts or stops
reaching a member."""

import pathlib
import re

root = pathlib.Path (__file__).resolve().parent.parent
header = root / "ui/board/EqDisplay.h"
output = root / "tests/BoardTestAccess.h"


def used_names():
    names = set()
    sources = [*root.glob ("tests/*.cpp"), *root.glob ("tests/*.h"), *root.glob ("tests/host/*.cpp"), *root.glob ("bench/*.cpp")]
    for path in sources:
        if path == output:
            continue
        text = path.read_text()
        names |= set (re.findall (r"\bprobe\s*(?:->|\.)\s*(\w+)", text))
        names |= set (re.findall (r"\bBoardTestAccess::(\w+)", text))
    return names


def class_statements (text):
    """The declarations at the top level of the class body, each with its access."""
    start = text.index ("class EqDisplay : public")
    body = re.sub (r"//[^\n]*", "", text[text.index ("{", start) + 1:])
    depth, buf, head, access, statements = 1, "", "", "private", []
    for ch in body:
        if ch == "{":
            depth += 1
            if depth == 2:
                head = buf
            buf += ch
            continue
        if ch == "}":
            depth -= 1
            if depth == 0:
                break
            buf += ch
            # An inline function body ends its declaration; a type's body waits for its ';'.
            if depth == 1 and not re.search (r"\b(struct|class|enum)\b", head) and "(" in head \
                    and not head.rstrip().endswith ("="):
                statements.append ((access, buf))
                buf = ""
            continue
        if ch == ";" and depth == 1:
            statements.append ((access, buf))
            buf = ""
            continue
        buf += ch
        if depth == 1:
            m = re.search (r"\b(public|private|protected)\s*:(?!:)\s*$", buf)
            if m:
                access, buf = m.group (1), ""
    return [(access, " ".join (s.split())) for access, s in statements]


def split_top_level (text):
    parts, depth, current = [], 0, ""
    for ch in text:
        depth += ch in "(<{[" and 1 or 0
        depth -= ch in ")>}]" and 1 or 0
        if ch == "," and depth == 0:
            parts.append (current)
            current = ""
        else:
            current += ch
    return parts + ([current] if current.strip() else [])


def function_parts (statement):
    """(return type, name, parameters, qualifiers) of a function declaration, or None."""
    depth = 0
    for i, ch in enumerate (statement):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch in "={" and depth == 0:
            return None
        elif ch == "(" and depth == 0:
            name = re.match (r"^(.*?)\b(\w+)\s*$", statement[:i])
            rest = re.match (r"^\((.*)\)\s*((?:const)?\s*(?:noexcept)?)\s*(?:override)?\s*$", statement[i:])
            if name and rest:
                return name.group (1).strip(), name.group (2), rest.group (1), rest.group (2).strip()
            return None
    return None


def main():
    used = used_names()
    types, functions, data = [], [], []
    for access, s in class_statements (header.read_text()):
        if not s or s.startswith (("friend", "JUCE_")):
            continue
        m = re.match (r"^(?:using|struct|class|enum\s+class|enum)\s+(\w+)", s)
        if m:
            if not m.group (1).endswith ("Steps"):
                types.append (m.group (1))
            continue
        if access != "private":
            continue
        parts = function_parts (s)
        if parts:
            if parts[1] in used:
                functions.append (parts)
            continue
        static = "static" in s.split()[:3]
        names = s
        for _ in range (3):
            names = re.sub (r"\{[^{}]*\}", "", names)
        names = re.sub (r"\[[^\]]*\]", "", re.sub (r"=[^,]*", "", names))
        for _ in range (3):
            names = re.sub (r"<[^<>]*>", "", names)
        for declarator in names.split (","):
            words = re.findall (r"\w+", declarator)
            if words and words[-1] in used:
                data.append ((words[-1], static))

    members = [name for name, static in data if not static]
    out = ["""#pragma once

// Written by scripts/board-test-access.py: run it again rather than editing this file.
//
// The response board's model as the tests and the benchmark reach it: a probe bound to one board,
// with a forwarding function for each of the board's steps they call and a reference to each
// member they read or plant, in the board header's order and by the board's names. It holds what
// the tests use and no more. The board declares it its friend; nothing in the plug-in uses it.
//
//     BoardTestAccess probe { board };
//     board.mouseDown (kelvane::test::mouseEventAt (board, board.nodePosition (0)));
//     EXPECT_TRUE (probe.draggingNode);

#include "ui/board/EqDisplay.h"

namespace kelvane::ui
{
struct BoardTestAccess
{"""]
    out += ["    using %s = EqDisplay::%s;" % (t, t) for t in types]
    out.append ("\n    explicit BoardTestAccess (EqDisplay& b)\n        : board (b)")
    out += ["        , %s (b.%s)" % (n, n) for n in members]
    out.append ("    {\n    }\n")
    for ret, name, params, qualifiers in functions:
        static = ret.startswith ("static")
        ret = ret.replace ("static ", "").strip()
        args = [re.findall (r"\w+", p.split ("=")[0])[-1] for p in split_top_level (params) if p.split ("=")[0].strip()]
        call = ("EqDisplay::" if static else "board.") + name + (" (" + ", ".join (args) + ")" if args else "()")
        signature = "    %s%s %s%s%s" % ("static " if static else "", ret, name, " (" + params + ")" if params else "()",
                                         " " + qualifiers if qualifiers else "")
        statement = ("" if ret == "void" else "return ") + call + ";"
        if len (signature) + len (statement) + 6 > 120:
            out.append (signature + "\n    {\n        " + statement + "\n    }")
        else:
            out.append (signature + " { " + statement + " }")
    out.append ("")
    out += ["    static constexpr const auto& %s = EqDisplay::%s;" % (n, n) for n, static in data if static]
    out.append ("\nprivate:\n    EqDisplay& board;\n\npublic:")
    out += ["    decltype (EqDisplay::%s)& %s;" % (n, n) for n in members]
    out.append ("};\n} // namespace kelvane::ui\n")
    output.write_text ("\n".join (out))
    print ("%s: %d functions, %d data members" % (output.relative_to (root), len (functions), len (data)))


main()
