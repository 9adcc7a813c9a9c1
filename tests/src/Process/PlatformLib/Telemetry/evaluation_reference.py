#!/usr/bin/env python3
"""Reference values of server parameter texts, written apart from the client.

For each case (type, parameter name, connection number, default, configured
text) it prints the value the client must give the parameter, or "=" when
the value must stay at the default. The C++ test reads the table this script
writes (evaluation_table.tsv beside it) and compares.

Only the standard library: hashlib for SHA-256 and a Mersenne twister
(MT19937-64) of its own.

    evaluation_reference.py            print the table
    evaluation_reference.py --write    rewrite evaluation_table.tsv
    evaluation_reference.py --check    exit 1 when the checked-in table differs
"""

import hashlib
import os
import struct
import sys

MASK64 = (1 << 64) - 1
MAX_COUNT = 10000  # more draws than this is a malformed range form
TYPES = ("int", "float", "str", "bool")


class MT64:
    """MT19937-64 with the published seeding."""

    def __init__(self, seed):
        self.mt = [seed & MASK64]
        for i in range(1, 312):
            prev = self.mt[i - 1]
            self.mt.append((6364136223846793005 * (prev ^ (prev >> 62)) + i) & MASK64)
        self.index = 312

    def _twist(self):
        upper, lower = 0xFFFFFFFF80000000, 0x7FFFFFFF
        for i in range(312):
            x = (self.mt[i] & upper) | (self.mt[(i + 1) % 312] & lower)
            xa = x >> 1
            if x & 1:
                xa ^= 0xB5026F5AA96619E9
            self.mt[i] = self.mt[(i + 156) % 312] ^ xa
        self.index = 0

    def next(self):
        if self.index >= 312:
            self._twist()
        x = self.mt[self.index]
        self.index += 1
        x ^= (x >> 29) & 0x5555555555555555
        x ^= (x << 17) & 0x71D67FFFEDA60000
        x ^= (x << 37) & 0xFFF7EEE000000000
        x ^= x >> 43
        return x & MASK64


def f32(x):
    """Rounds a Python float (a double) to single precision."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def pseudo_float(seed, number, lo, hi, count):
    digest = hashlib.sha256(seed.encode("latin-1") + struct.pack("<I", number)).digest()
    h0, h1 = struct.unpack(">II", digest[:8])
    gen = MT64(h0 + (h1 << 32))
    total = 0.0
    for _ in range(count):
        u = (gen.next() % (1 << 52)) / float(1 << 52)
        total += lo + (hi - lo) * u
    return total / count


def pseudo_int(seed, number, lo, hi, count):
    d = pseudo_float(seed, number, float(lo), float(hi + 1), count)
    v = int(d)  # toward zero
    return hi if v >= hi else v


# --- C library number syntax (strtoll / strtol / strtof to the very end)

SPACE = " \t\n\v\f\r"


def c_integer(text, bits):
    """The value when strtoll (64) or strtol (32) with base 0 consumes text
    to its end, else None. Out-of-range values saturate as the C library does."""
    i = 0
    while i < len(text) and text[i] in SPACE:
        i += 1
    sign = 1
    if i < len(text) and text[i] in "+-":
        sign = -1 if text[i] == "-" else 1
        i += 1
    rest = text[i:]
    if rest[:2] in ("0x", "0X") and len(rest) > 2:
        digits, base = rest[2:], 16
        alphabet = "0123456789abcdefABCDEF"
    elif rest[:1] == "0":
        digits, base = rest, 8
        alphabet = "01234567"
    else:
        digits, base = rest, 10
        alphabet = "0123456789"
    if not digits or any(c not in alphabet for c in digits):
        return None
    value = sign * int(digits, base)
    limit = 1 << (bits - 1)
    return max(-limit, min(limit - 1, value))


def c_float(text):
    """The value when strtof consumes text to its end, else None. Decimal
    texts, as the table uses them."""
    body = text.lstrip(SPACE)
    if not body or body[-1] in SPACE:
        return None
    allowed = set("0123456789+-.eE")
    if any(c not in allowed for c in body):
        return None
    try:
        return f32(float(body))
    except ValueError:
        return None


def parse(kind, text, current):
    """One value from text (the per-type parser); current for a bool that
    does not parse."""
    if kind == "int":
        v = c_integer(text, 64)
        return 0 if v is None else v
    if kind == "float":
        v = c_float(text)
        return 0.0 if v is None else v
    if kind == "bool":
        low = text.lower() if text.isascii() else None
        if low in ("true", "yes"):
            return True
        if low in ("false", "no"):
            return False
        v = c_integer(text, 32)
        return current if v is None else v != 0
    return text


def tokenize(args, quote):
    pieces, start, quoted = [], 0, False
    for i, c in enumerate(args):
        if c == quote:
            quoted = not quoted
        elif c == "," and not quoted:
            pieces.append(args[start:i])
            start = i + 1
    pieces.append(args[start:])
    out = []
    for p in pieces:
        if not p:
            continue
        if len(p) >= 2 and p[0] == quote and p[-1] == quote:
            p = p[1:-1]
        out.append(p)
    return out


KEEP = object()


def evaluate(kind, name, number, default, text):
    forms = (("$RandomRange(", "range"), ("$RandomList(", "list"), ("$WeightedRandomList(", "weighted"))
    for prefix, form in forms:
        if text.startswith(prefix):
            break
    else:
        return parse(kind, text, default)
    args = text[len(prefix):-1] if len(text) > len(prefix) else ""
    if form == "range":
        pieces = tokenize(args, '"')
        if len(pieces) != 3:
            return KEEP
        count = c_integer(pieces[2], 32)
        if count is None or count < 1 or count > MAX_COUNT:
            return KEEP
        if kind == "bool":
            first = parse("bool", pieces[0], None)
            return KEEP if first is None else first
        if kind == "str":
            return pieces[0]
        lo, hi = parse(kind, pieces[0], None), parse(kind, pieces[1], None)
        if kind == "int":
            return pseudo_int(name, number, lo, hi, count)
        return f32(pseudo_float(name, number, lo, hi, count))
    pieces = tokenize(args, "'")
    if not pieces:
        return KEEP
    if form == "list":
        return parse(kind, pieces[pseudo_int(name, number, 0, len(pieces) - 1, 1)], default)
    weights = []
    for p in pieces:
        w = c_float(p.split(":", 1)[1] if ":" in p else p)
        if w is None:
            return KEEP
        weights.append(w)
    total = 0.0
    for w in weights:
        total = f32(total + w)
    r = f32(pseudo_float(name, number, 0.0, total, 1))
    i = 0
    while i < len(pieces) - 1 and r > weights[i]:
        r = f32(r - weights[i])
        i += 1
    value_text = pieces[i].split(":", 1)[0]
    return parse(kind, value_text, default)


def show(kind, value):
    if value is KEEP:
        return "="
    if kind == "bool":
        return "True" if value else "False"
    if kind == "float":
        return "0x%08X" % struct.unpack("<I", struct.pack("<f", value))[0]
    return str(value)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


NUMBERS = (0, 1, 2, 0x12345678, 0xFFFFFFFF)

CASES = []


def case(kind, name, default, text, numbers=(0,)):
    for n in numbers:
        CASES.append((kind, name, n, default, text))


case("int", "PorszivoLevel", "77", "$RandomRange(1,10,1)", NUMBERS + tuple(range(100, 120)))
case("int", "OtherLevel", "77", "$RandomRange(1,10,1)", NUMBERS)
case("int", "PorszivoLevel", "77", "$RandomRange(1,10,4)", NUMBERS)
case("int", "PorszivoLevel", "77", "$RandomRange(-5,-1,1)", NUMBERS)
case("int", "PorszivoLevel", "77", "$RandomRange(1,10)")
case("int", "PorszivoLevel", "77", "$randomrange(1,10,1)")
case("int", "PorszivoLevel", "77", "$RandomRange(0x10,020,\"2\")", NUMBERS)
case("int", "PorszivoLevel", "77", "$RandomRange(1,10,1")
case("int", "PorszivoLevel", "77", "$RandomList(3,5,7,11)", NUMBERS)
case("str", "BannerID", "dflt", "$RandomList(a, b)", NUMBERS + tuple(range(100, 110)))
case("str", "BannerID", "dflt", "$RandomList('a,b',c)", NUMBERS)
case("str", "BannerID", "dflt", "$RandomList(,,x,,)", NUMBERS)
case("str", "BannerID", "dflt", "$WeightedRandomList(x:1,y:3)", NUMBERS + tuple(range(100, 120)))
case("str", "BannerID", "dflt", "$WeightedRandomList('a:b':1,c:0.5)", NUMBERS)
case("str", "BannerID", "dflt", "$WeightedRandomList(5,7)", NUMBERS)
case("int", "PorszivoLevel", "77", "$WeightedRandomList(10:0.25,20:0.25,30:0.5)", NUMBERS)
case("bool", "BannerEnabled", "False", "$RandomRange(True,False,1)", NUMBERS)
case("bool", "BannerEnabled", "False", "$RandomList(no,yes)", NUMBERS)
case("str", "BannerID", "dflt", "$RandomRange(lo,hi,3)")
case("float", "PorszivoFactor", "2.5", "$RandomRange(0.5,1.5,1)", NUMBERS + tuple(range(100, 110)))
case("float", "PorszivoFactor", "2.5", "$RandomRange(0.5,1.5,3)", NUMBERS)
case("float", "PorszivoFactor", "2.5", "$RandomList(0.25,x)", NUMBERS)
# Plain values.
for text in ("12", " 12", "12 ", "010", "0x1F", "-0x1F", "+7", "08", "0x", "", "1.5",
             "9223372036854775807", "99999999999999999999", "-9223372036854775808"):
    case("int", "PorszivoLevel", "77", text)
for text in ("0.25", " 1.5", "1.5 ", "1e3", "-2", "x", "", ".5"):
    case("float", "PorszivoFactor", "2.5", text)
for text in ("yes", "No", "TRUE", "false", "2", "0", " 1", "0x10", "x", "", "yes "):
    case("bool", "BannerEnabled", "False", text)
    case("bool", "TutorialEnabled", "True", text)
for text in ("", " spaced ", "$Random", "$RandomList", "'quoted'"):
    case("str", "BannerID", "dflt", text)
# Malformed forms: the value stays.
for kind, name, default in (("int", "PorszivoLevel", "77"), ("str", "BannerID", "dflt"),
                            ("bool", "BannerEnabled", "True")):
    for text in ("$RandomRange(1,10,x)", "$RandomRange(1,10,0)", "$RandomRange(1,10,-3)",
                 "$RandomRange(1,10,10001)", "$RandomRange(1,10,99999999999)", "$RandomRange(1,10,)",
                 "$RandomList()", "$RandomList(,)", "$RandomList(", "$WeightedRandomList(a:,b:2)",
                 "$WeightedRandomList(a)", "$WeightedRandomList()", "$WeightedRandomList(a:1,b:x)"):
        case(kind, name, default, text)
case("bool", "BannerEnabled", "True", "$RandomRange(maybe,no,1)")
case("bool", "BannerEnabled", "False", "$RandomRange(maybe,no,1)")


def default_value(kind, text):
    if kind == "int":
        return int(text)
    if kind == "float":
        return f32(float(text))
    if kind == "bool":
        return text == "True"
    return text


def table():
    lines = ["# type\tname\tconnection\tdefault\ttext\texpected (float: bits; '=': the default stays)"]
    for kind, name, number, default, text in CASES:
        value = evaluate(kind, name, number, default_value(kind, default), text)
        lines.append("\t".join((kind, name, "0x%08X" % number, escape(default), escape(text),
                                escape(show(kind, value)))))
    return "\n".join(lines) + "\n"


def main(argv):
    if any(a in ("-h", "--help") for a in argv[1:]):
        print(__doc__.strip())
        return 0
    if len(argv) > 2 or (len(argv) == 2 and argv[1] not in ("--write", "--check")):
        print("usage: evaluation_reference.py [--write | --check]", file=sys.stderr)
        return 2
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "evaluation_table.tsv")
    text = table()
    if len(argv) == 1:
        sys.stdout.write(text)
        return 0
    if argv[1] == "--write":
        with open(path, "w", encoding="latin-1", newline="\n") as out:
            out.write(text)
        return 0
    try:
        with open(path, encoding="latin-1", newline="\n") as f:
            current = f.read()
    except OSError as error:
        print("%s: %s" % (path, error.strerror), file=sys.stderr)
        return 1
    if current != text:
        print("%s: differs from what the script computes; run it with --write" % path, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
