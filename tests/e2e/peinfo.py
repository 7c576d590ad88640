"""Reads the resources of a Windows program from outside, for the tests: a reader of its own, written from
the PE/COFF layout, so that what VelsPack writes is not only checked by VelsPack's own reader."""
import struct

RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24


def resources(data):
    """{(type, name): bytes} of every resource (the first language of each), types and names as ints or
    upper-case strings."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B, "not PE32+"
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    table = optional + optional_size
    for i in range(sections):
        _, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if rva == rsrc_rva:
            section = data[raw:raw + raw_size]
            break
    else:
        raise AssertionError("no resource section")

    def name(field):
        if field & 0x80000000:
            at = field & 0x7FFFFFFF
            length = struct.unpack_from("<H", section, at)[0]
            return section[at + 2:at + 2 + 2 * length].decode("utf-16-le")
        return field

    def entries(at):
        named, numbered = struct.unpack_from("<HH", section, at + 12)
        for k in range(named + numbered):
            field, target = struct.unpack_from("<II", section, at + 16 + 8 * k)
            yield name(field), target

    found = {}
    for type_, type_table in entries(0):
        for res, name_table in entries(type_table & 0x7FFFFFFF):
            _, data_entry = next(entries(name_table & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", section, data_entry)
            found[(type_, res)] = section[rva - rsrc_rva:rva - rsrc_rva + size]
    return found


def version_strings(resource):
    """The StringFileInfo strings of a version resource, and the fixed file version as "a.b.c.d"."""
    strings = {}

    def walk(block, path):
        length, value_length, kind = struct.unpack_from("<HHH", block, 0)
        end = 6
        while block[end:end + 2] != b"\0\0":
            end += 2
        key = block[6:end].decode("utf-16-le")
        at = (end + 2 + 3) // 4 * 4
        value_bytes = value_length * 2 if kind == 1 else value_length
        value = block[at:at + value_bytes]
        if path.endswith("/StringFileInfo/040904B0"):
            strings[key] = value.decode("utf-16-le").rstrip("\0")
        if key == "VS_VERSION_INFO":
            ms, ls = struct.unpack_from("<II", value, 8)
            strings["<fixed>"] = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        at = (at + value_bytes + 3) // 4 * 4
        while at < length:
            child = struct.unpack_from("<H", block, at)[0]
            walk(block[at:at + child], path + "/" + key)
            at = (at + child + 3) // 4 * 4

    walk(resource, "")
    return strings
