"""A small ADIF (.adi) reader of the suite's own, to read what the program exported the way another
logger would: a header ended by <EOH> (when the file does not start with a tag), then records of
<NAME:LENGTH[:TYPE]>DATA fields, each ended by <EOR>. Names are case-insensitive; lengths count
bytes of the UTF-8 text."""

import re

_TAG = re.compile(rb"<([A-Za-z][A-Za-z0-9_]*)(?::(\d+)(?::([A-Za-z]))?)?>")


class AdifError(ValueError):
    pass


def read(data):
    """(header, records): dicts of upper-case field names to text. Raises AdifError when a
    length runs past the end or a field lies outside a record."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    header, records, fields = {}, [], {}
    in_header = not data.lstrip().startswith(b"<")
    pos = 0
    while True:
        match = _TAG.search(data, pos)
        if match is None:
            break
        name = match.group(1).decode("ascii").upper()
        length = match.group(2)
        pos = match.end()
        if length is None:
            if name == "EOH":
                if not in_header:
                    raise AdifError("<EOH> without a header")
                header, fields, in_header = fields, {}, False
            elif name == "EOR":
                if in_header:
                    raise AdifError("<EOR> inside the header")
                records.append(fields)
                fields = {}
            continue
        end = pos + int(length)
        if end > len(data):
            raise AdifError("%s runs past the end of the file" % name)
        fields[name] = data[pos:end].decode("utf-8")
        pos = end
    if fields:
        raise AdifError("the file ends inside a record: %r" % fields)
    if in_header:
        raise AdifError("a header without <EOH>")
    return header, records
