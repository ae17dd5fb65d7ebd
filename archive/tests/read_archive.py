#!/usr/bin/env python3
"""Reads a page archive back with Python's email package and compares it with the site it came
from: the page is the first part and keeps its character set, every expected part is there
exactly once under its absolute URL and nothing else is, and each part decodes to the very
bytes the server has in its document root.

  read_archive.py ARCHIVE --docroot DIR --page URL --charset NAME --parts PART_URL...
                  [--page-change SERVED STORED]
--page-change names the one change the archive makes to the page (a relative base written out).
Exits 1 with one line per fault.
"""
import argparse
import email
import sys
from urllib.parse import urlsplit

TEXT_TYPES = ("text/", "application/javascript")


def served_bytes(docroot, url):
    path = urlsplit(url).path
    with open(docroot + path, "rb") as f:
        return f.read()


def check(args):
    faults = []
    raw = open(args.archive, "rb").read()
    if any(b >= 0x80 for b in raw):
        faults.append("the archive holds unencoded 8-bit bytes")
    message = email.message_from_bytes(raw)
    if message.get_content_type() != "multipart/related":
        return ["top-level type is %s, not multipart/related" % message.get_content_type()]
    parts = message.get_payload()
    locations = [part.get("Content-Location", "") for part in parts]
    if not parts or locations[0] != args.page:
        faults.append("the first part is %r, not the page %r" % (locations[:1], args.page))
    else:
        page_type = parts[0].get("Content-Type", "")
        if parts[0].get_content_type() != "text/html" or \
                (parts[0].get_content_charset() or "").lower() != args.charset.lower():
            faults.append("the page's Content-Type %r lost text/html or the charset %s" % (page_type, args.charset))
    for location in set(locations):
        if locations.count(location) > 1:
            faults.append("%s is in the archive %d times" % (location, locations.count(location)))
    expected = {args.page, *args.parts}
    for missing in sorted(expected - set(locations)):
        faults.append("missing part %s" % missing)
    for extra in sorted(set(locations) - expected):
        faults.append("unexpected part %s" % extra)
    for part, location in zip(parts, locations):
        if location not in expected:
            continue
        encoding = part.get("Content-Transfer-Encoding", "").lower()
        is_text = part.get_content_type().startswith(TEXT_TYPES)
        if encoding != ("quoted-printable" if is_text else "base64"):
            faults.append("%s (%s) is encoded as %r" % (location, part.get_content_type(), encoding))
        want = served_bytes(args.docroot, location)
        if location == args.page and args.page_change:
            served, stored = (text.encode("utf-8") for text in args.page_change)
            if served not in want:
                faults.append("the served page lacks %r" % served)
            want = want.replace(served, stored, 1)
        if part.get_payload(decode=True) != want:
            faults.append("%s does not decode to the served file" % location)
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("--docroot", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--charset", required=True)
    parser.add_argument("--parts", nargs="+", default=[])
    parser.add_argument("--page-change", nargs=2)
    args = parser.parse_args()
    faults = check(args)
    for fault in faults:
        print("read_archive: %s: %s" % (args.archive, fault))
    if not faults:
        print("read_archive: %s: %d parts, each once, each as served" % (args.archive, len(args.parts) + 1))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
