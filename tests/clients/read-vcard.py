#!/usr/bin/python3
"""Reads vCards the way a Python address book does (python3-vobject, with
validation) and prints what it understood: one line per property, the
property name with its parameters, a tab, and the components of its value
as a JSON list. A card ends with a line "END". Exits 1 with the parser's
message when a card does not parse or does not validate.

Properties are printed grouped by name, in the order in which a name first
occurs, each group in the order of its lines (vobject keeps no other).
"""
import base64
import json
import sys

import vobject

STRUCTURED = {
    "N": ("family", "given", "additional", "prefix", "suffix"),
    "ADR": ("box", "extended", "street", "city", "region", "code", "country"),
}
TRANSPORT = {"ENCODING", "CHARSET"}


def photo(value):
    """A photo as the hex digits of its bytes: decoded from base64 by the
    parser (2.1, 3.0) or from the data URI (4.0). vobject reads 3.0 rules
    alone and cuts a 4.0 data URI at its comma: what it kept is printed."""
    if isinstance(value, str):
        if not value.startswith("data:") or "," not in value:
            return value
        value = base64.b64decode(value.split(",", 1)[1])
    return value.hex()


def components(line):
    name = line.name.upper()
    if name == "PHOTO":
        return [photo(line.value)]
    if name in STRUCTURED:
        parts = [getattr(line.value, field) for field in STRUCTURED[name]]
    elif name == "ORG":
        parts = list(line.value)
    else:
        parts = [line.value]
    while len(parts) > 1 and parts[-1] == "":
        parts.pop()
    return parts


def parameters(line):
    params = ["type=" + p.lower() for p in line.singletonparams]
    for key, values in line.params.items():
        if key.upper() in TRANSPORT:
            continue
        for value in values:
            for item in value.split(","):
                params.append(key.lower() + "=" + item.lower())
    return sorted(params)


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as stream:
        text = stream.read()
    try:
        for card in vobject.readComponents(text, validate=True):
            for line in card.getChildren():
                print(";".join([line.name.upper()] + parameters(line)) + "\t" +
                      json.dumps(components(line), ensure_ascii=False, separators=(",", ":")))
            print("END")
    except Exception as error:  # every parser failure is the test's finding
        print("vobject: %s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
