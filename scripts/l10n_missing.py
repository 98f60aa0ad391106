#!/usr/bin/env python3
"""Lists, per language, the English texts of the code that its language file lacks.

Every user-visible text is written in English in the code and is its own translation key. The
texts are found the same way the io test l10n_keys_test.cpp finds them: the string literal that
is the first argument of translate(, translateWithValues(, translateViaHook(, tr(, trKey( or
OpError(, in every .h and .cpp under app/ except tests and test helpers.

Usage: python3 scripts/l10n_missing.py [--keys]
  --keys   print every key found in the code instead, one per line

Prints nothing for a language that is complete. Also names entries whose value is not a
non-empty text or whose placeholders differ from the key's, and texts that two areas' files word
differently but that the code looks up without an area (translateIn, trIn, qtrIn). Exits with 1 when anything is missing
or wrong, so it can guard a commit. Plain Python 3, no packages.
"""

import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = os.path.join(ROOT, "app")
RUNNER = os.path.join(ROOT, "runner")
L10N = os.path.join(ROOT, "assets", "l10n")
# Keep in step with translationAreas() in app/io/translation.cpp.
AREAS = ["", "till", "receipt", "sales", "products", "customers", "reports", "settings"]
TRANSLATION_CPP = os.path.join(APP, "io", "translation.cpp")

FUNCTIONS = {"translate", "translateWithValues", "translateViaHook", "tr", "qtr", "trKey", "OpError"}
# Lookups in one area's wording: the area's literal comes first, then the key.
AREA_FUNCTIONS = {"translateIn", "trIn", "qtrIn"}
PLACEHOLDER = re.compile(r"\{([A-Za-z0-9_]+)\}")
IDENT_START = re.compile(r"[A-Za-z_]")
IDENT_CHAR = re.compile(r"[A-Za-z0-9_]")


def is_test_file(rel_path):
    parts = rel_path.replace("\\", "/").split("/")
    if "testsupport" in parts[:-1]:
        return True
    return "_test" in parts[-1]


def source_files():
    for folder, _dirs, files in [w for top in (APP, RUNNER) for w in os.walk(top)]:
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            if not is_test_file(os.path.relpath(path, ROOT)):
                yield path


def decode_escape(text, i, out):
    """Reads the escape sequence after the backslash at text[i]; returns the next index."""
    c = text[i]
    simple = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
              "\\": "\\", "'": "'", '"': '"', "?": "?"}
    if c in simple:
        out.append(simple[c])
        return i + 1
    if c == "x":
        j = i + 1
        while j < len(text) and text[j] in "0123456789abcdefABCDEF":
            j += 1
        out.append(bytes([int(text[i + 1:j], 16) & 0xFF]))
        return j
    if c in "uU":
        width = 4 if c == "u" else 8
        out.append(chr(int(text[i + 1:i + 1 + width], 16)))
        return i + 1 + width
    if c in "01234567":
        j = i
        while j < len(text) and j < i + 3 and text[j] in "01234567":
            j += 1
        out.append(bytes([int(text[i:j], 8) & 0xFF]))
        return j
    out.append(c)
    return i + 1


def join_pieces(pieces):
    data = bytearray()
    for p in pieces:
        data += p if isinstance(p, bytes) else p.encode("utf-8")
    return data.decode("utf-8", errors="replace")


def tokenize(text):
    """C++ tokens that matter here: ('id', name), ('str', value), ('punct', char).

    Comments, character literals, numbers and preprocessor directives other than their strings
    are dropped."""
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in " \t\r\n\f\v":
            i += 1
        elif text.startswith("//", i):
            while i < n and text[i] != "\n":
                # A backslash at the end of the line continues the comment.
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif IDENT_START.match(c):
            j = i + 1
            while j < n and IDENT_CHAR.match(text[j]):
                j += 1
            word = text[i:j]
            if j < n and text[j] == '"' and word in ("R", "u8R", "uR", "UR", "LR"):
                open_end = text.find("(", j + 1)
                delim = text[j + 1:open_end]
                close = text.find(")" + delim + '"', open_end + 1)
                if open_end < 0 or close < 0:
                    i = n
                    continue
                tokens.append(("str", text[open_end + 1:close]))
                i = close + len(delim) + 2
            elif j < n and text[j] in "\"'" and word in ("u8", "u", "U", "L"):
                i = j  # an encoding prefix: the literal follows
            else:
                tokens.append(("id", word))
                i = j
        elif c == '"':
            out = []
            j = i + 1
            while j < n and text[j] != '"' and text[j] != "\n":
                if text[j] == "\\":
                    j = decode_escape(text, j + 1, out)
                else:
                    out.append(text[j])
                    j += 1
            tokens.append(("str", join_pieces(out)))
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isdigit():
            j = i + 1
            # Digit separators (1'000) and exponents belong to the number.
            while j < n and (text[j].isalnum() or text[j] in "._'"):
                j += 1
            i = j
        else:
            tokens.append(("punct", c))
            i += 1
    return tokens


def literal_argument(tokens, m):
    """The literals joined from tokens[m] on when a ',' or ')' follows them, and the next index."""
    pieces = []
    while m < len(tokens) and tokens[m][0] == "str":
        pieces.append(tokens[m][1])
        m += 1
    if pieces and m < len(tokens) and tokens[m] in (("punct", ","), ("punct", ")")):
        return "".join(pieces), m
    return None, m


def key_uses_in_text(text):
    """The (key, area) uses in one source text, in order of appearance; area is "" for a lookup
    without an area."""
    tokens = tokenize(text)
    uses = []
    for k, (kind, value) in enumerate(tokens):
        if kind != "id" or (value not in FUNCTIONS and value not in AREA_FUNCTIONS):
            continue
        if k + 1 >= len(tokens) or tokens[k + 1] != ("punct", "("):
            continue
        m = k + 2
        area = ""
        if value in AREA_FUNCTIONS:
            area, m = literal_argument(tokens, m)
            if area is None or tokens[m] != ("punct", ","):
                continue
            m += 1
        # Only an argument that is nothing but literals is a key.
        key, m = literal_argument(tokens, m)
        if key:
            uses.append((key, area))
    return uses


def keys_in_text(text):
    """The translation keys in one source text, in order of appearance."""
    return [key for key, _area in key_uses_in_text(text)]


def code_key_uses():
    uses = []
    for path in source_files():
        with open(path, encoding="utf-8") as f:
            for key, area in key_uses_in_text(f.read()):
                uses.append((key, area, os.path.relpath(path, ROOT)))
    return uses


def code_keys():
    keys = {}
    for key, _area, where in code_key_uses():
        keys.setdefault(key, where)
    return keys


def language_codes():
    with open(TRANSLATION_CPP, encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("kLanguages"):]
    table = table[:table.index("}};")]
    codes = re.findall(r'\{"([a-z]+)",', table)
    return [c for c in codes if c != "en"]


def main():
    uses = code_key_uses()
    keys = code_keys()
    if "--keys" in sys.argv[1:]:
        for key in sorted(keys):
            print(key)
        return 0
    failed = False
    for code in language_codes():
        # The frame's file, then one file per area of the app (assets/l10n/<area>/<code>.json).
        doc = {}
        wordings = {}  # key -> {area: translation}
        unreadable = False
        for area in AREAS:
            path = os.path.join(L10N, area, code + ".json") if area else os.path.join(L10N, code + ".json")
            if area and not os.path.exists(path):
                continue
            try:
                with open(path, encoding="utf-8") as f:
                    part = json.load(f)
            except (OSError, ValueError) as e:
                print(f"{code}: cannot read {os.path.relpath(path, ROOT)}: {e}")
                unreadable = True
                continue
            if not isinstance(part, dict):
                print(f"{code}: {os.path.relpath(path, ROOT)} is not a JSON object")
                unreadable = True
                continue
            # The earlier area's wording is the shared one; a later area never overrides it.
            for key, value in part.items():
                doc.setdefault(key, value)
                if isinstance(value, str) and value:
                    wordings.setdefault(key, {})[area] = value
        if unreadable:
            failed = True
            continue
        problems = []
        for key in sorted(keys):
            if key not in doc:
                problems.append(f"  missing: {json.dumps(key, ensure_ascii=False)}")
                continue
            value = doc[key]
            if not isinstance(value, str) or not value:
                problems.append(f"  not a text: {json.dumps(key, ensure_ascii=False)}")
            elif set(PLACEHOLDER.findall(value)) != set(PLACEHOLDER.findall(key)):
                problems.append(f"  placeholders differ: {json.dumps(key, ensure_ascii=False)}")
        # A text two areas word differently is looked up only in an area that words it.
        for key, area, where in uses:
            byarea = wordings.get(key, {})
            if len(set(byarea.values())) < 2:
                continue
            if not area:
                problems.append(f"  worded differently by the areas {sorted(a or 'frame' for a in byarea)},"
                                f" looked up without an area in {where}: {json.dumps(key, ensure_ascii=False)}")
            elif area not in byarea:
                problems.append(f"  looked up in the area {area} in {where}, which does not word it:"
                                f" {json.dumps(key, ensure_ascii=False)}")
        if problems:
            failed = True
            print(f"{code}: {len(problems)} to do")
            print("\n".join(problems))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
