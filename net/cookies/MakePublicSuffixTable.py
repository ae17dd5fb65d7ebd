#!/usr/bin/env python3
"""Turns the public suffix list into the C++ table the cookie store compiles in.

    MakePublicSuffixTable.py public_suffix_list.dat PublicSuffixTable.inc

Every rule of the list (both its ICANN and its private part) is written as it stands ("co.jp",
"*.kawasaki.jp", "!city.kawasaki.jp"), lower-cased, once in UTF-8 and, when it has labels beyond
ASCII, once more in the ASCII form that hosts arrive in ("xn--" + Punycode of each such label).
The rules are sorted bytewise and stored as one block of NUL-ended texts plus the offset of each,
so the program finds a rule by binary search without reading any file at run time.
"""
import sys


def ascii_form(rule):
    labels = []
    for label in rule.split("."):
        if label.isascii():
            labels.append(label)
        else:
            labels.append("xn--" + label.encode("punycode").decode("ascii"))
    return ".".join(labels)


def read_rules(path):
    rules = set()
    with open(path, encoding="utf-8") as source:
        for line in source:
            # A rule is the text up to the first white space; comments begin with "//".
            words = line.split()
            if not words or words[0].startswith("//"):
                continue
            rule = words[0].lower()
            rules.add(rule)
            prefix = "!" if rule.startswith("!") else ""
            rules.add(prefix + ascii_form(rule[len(prefix):]))
    if len(rules) < 1000:
        sys.exit("MakePublicSuffixTable: %s holds only %d rules; not a public suffix list" % (path, len(rules)))
    return sorted(rule.encode("utf-8") for rule in rules)


def c_text(data):
    # Octal escapes are always three digits long, so no following character is read into one.
    return "".join(chr(b) if 0x20 <= b < 0x7F and chr(b) not in "\"\\?" else "\\%03o" % b for b in data)


def write_table(rules, source_path, out_path):
    offsets = []
    at = 0
    for rule in rules:
        offsets.append(at)
        at += len(rule) + 1
    lines = [
        "// Made at build time from %s by MakePublicSuffixTable.py." % source_path,
        "// %d rules, sorted bytewise, each ended by a NUL." % len(rules),
        "static const char kPublicSuffixRules[] =",
    ]
    chunk = ""
    for rule in rules:
        chunk += c_text(rule) + "\\000"
        if len(chunk) > 90:
            lines.append('    "%s"' % chunk)
            chunk = ""
    if chunk:
        lines.append('    "%s"' % chunk)
    lines[-1] += ";"
    lines.append("static const unsigned int kPublicSuffixRuleStart[] = {")
    for i in range(0, len(offsets), 12):
        lines.append("    " + ", ".join(str(o) for o in offsets[i:i + 12]) + ",")
    lines.append("};")
    with open(out_path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write_table(read_rules(sys.argv[1]), sys.argv[1], sys.argv[2])


if __name__ == "__main__":
    main()
