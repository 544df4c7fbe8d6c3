#!/usr/bin/python3
"""Reads an AAF file through olefile, an outside reader of compound files, and checks its
stored-object structure: the root's class id is the AAF kind, every properties stream parses to
its end, every strong reference and index entry names a storage that exists, every weak
reference names a path of the referenced-properties table, and no storage or stream is left
unreached. Then prints the composition as JSON.

    aaf_check.py FILE                     check and print the composition
    aaf_check.py FILE --essence NAME OUT  also write the essence of the source NAME to OUT
"""
import json
import struct
import sys

import olefile

AAF_KIND = "42464141-000D-4D4F-060E-2B34010101FF"

SF_DATA = 0x82
SF_DATA_STREAM = 0x42
SF_STRONG = 0x22
SF_STRONG_VECTOR = 0x32
SF_STRONG_SET = 0x3A
SF_WEAK = 0x02
SF_WEAK_VECTOR = 0x12
SF_WEAK_SET = 0x1A


def baseline(item):
    return "0D010101-0101-%04X-060E-2B3402060101" % (item << 8)


CLASSES = {baseline(0x09): "Filler", baseline(0x0A): "OperationGroup", baseline(0x0F): "Sequence",
           baseline(0x11): "SourceClip", baseline(0x17): "Transition", baseline(0x35): "CompositionMob",
           baseline(0x36): "MasterMob", baseline(0x37): "SourceMob", baseline(0x2C): "WAVEDescriptor",
           baseline(0x3D): "ConstantValue", baseline(0x2F): "Header", baseline(0x18): "ContentStorage",
           baseline(0x23): "EssenceData", baseline(0x3B): "TimelineMobSlot", baseline(0x30): "Identification"}


class Bad(Exception):
    pass


def text(value):
    if len(value) % 2 or value[-2:] != b"\0\0":
        raise Bad("a text without its terminating zero")
    return value[:-2].decode("utf-16-le")


def u16(b, at=0):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at=0):
    return struct.unpack_from("<I", b, at)[0]


def i32(b, at=0):
    return struct.unpack_from("<i", b, at)[0]


def i64(b, at=0):
    return struct.unpack_from("<q", b, at)[0]


class Reader:
    def __init__(self, path):
        self.ole = olefile.OleFileIO(path)
        self.reached = set()
        self.paths = []
        self.weak_refs = []  # (tag, key property, key) of every weak reference read

    def stream(self, path):
        if self.ole.get_type(path) != olefile.STGTY_STREAM:
            raise Bad("no stream %s" % "/".join(path))
        self.reached.add(tuple(path))
        return self.ole.openstream(path).read()

    def storage(self, path):
        if path and self.ole.get_type(path) != olefile.STGTY_STORAGE:
            raise Bad("no storage %s" % "/".join(path))
        self.reached.add(tuple(path))

    def referenced(self):
        data = self.stream(["referenced properties"])
        if len(data) < 7 or data[0] != 0x4C:
            raise Bad("the referenced-properties table does not parse")
        count, pids = u16(data, 1), u32(data, 3)
        if len(data) != 7 + 2 * pids:
            raise Bad("the referenced-properties table has the wrong size")
        path = []
        for i in range(pids):
            pid = u16(data, 7 + 2 * i)
            if pid == 0:
                self.paths.append(path)
                path = []
            else:
                path.append(pid)
        if path or len(self.paths) != count:
            raise Bad("the referenced-properties table does not end its paths")

    def weak(self, value):
        if len(value) < 5:
            raise Bad("a short weak reference")
        tag, key_pid, size = u16(value), u16(value, 2), value[4]
        if tag >= len(self.paths) or len(value) != 5 + size:
            raise Bad("a weak reference to no known path")
        self.weak_refs.append((tag, key_pid, value[5:]))
        return value[5:]

    def object(self, path):
        """The object in the storage at path: its class and its properties by id."""
        self.storage(path)
        data = self.stream(path + ["properties"])
        if len(data) < 4 or data[0] != 0x4C or data[1] != 0x20:
            raise Bad("a properties stream with a wrong header in %s" % "/".join(path))
        count = u16(data, 2)
        at = 4 + 6 * count
        if at > len(data):
            raise Bad("a properties stream shorter than its entries in %s" % "/".join(path))
        obj = {"class": self.ole.getclsid(path) if path else self.ole.root.clsid, "props": {}}
        for i in range(count):
            pid, form, length = struct.unpack_from("<HHH", data, 4 + 6 * i)
            value = data[at:at + length]
            if len(value) != length:
                raise Bad("a property value past the stream's end in %s" % "/".join(path))
            at += length
            obj["props"][pid] = self.value(path, form, value)
        if at != len(data):
            raise Bad("bytes after the last value in %s" % "/".join(path))
        return obj

    def value(self, path, form, value):
        if form == SF_DATA:
            return value
        if form == SF_STRONG:
            return self.object(path + [text(value)])
        if form in (SF_STRONG_VECTOR, SF_STRONG_SET):
            name = text(value)
            index = self.stream(path + [name + " index"])
            count = u32(index)
            at = 12
            key_size = 0
            if form == SF_STRONG_SET:
                key_size = index[14]
                at = 15
            elements = []
            for _ in range(count):
                if at + 4 > len(index):
                    raise Bad("an index shorter than its count: %s" % name)
                key = u32(index, at)
                at += 4 + (4 + key_size if form == SF_STRONG_SET else 0)
                elements.append(self.object(path + ["%s{%x}" % (name, key)]))
            if at != len(index):
                raise Bad("bytes after the last index entry: %s" % name)
            return elements
        if form == SF_WEAK:
            return ("weak", self.weak(value))
        if form in (SF_WEAK_VECTOR, SF_WEAK_SET):
            index = self.stream(path + [text(value) + " index"])
            count, size = u32(index), index[8]
            if u16(index, 4) >= len(self.paths) or len(index) != 9 + count * size:
                raise Bad("a weak-reference index that does not parse")
            keys = [index[9 + i * size:9 + (i + 1) * size] for i in range(count)]
            self.weak_refs.extend((u16(index, 4), u16(index, 6), key) for key in keys)
            return ("weak", keys)
        if form == SF_DATA_STREAM:
            if not value or value[0] != 0x4C:
                raise Bad("a data stream without its byte order")
            name = text(value[1:])
            return ("stream", path + [name], len(self.stream(path + [name])))
        raise Bad("unknown stored form %#x" % form)

    def read(self):
        if self.ole.root.clsid != AAF_KIND:
            raise Bad("the root's class id %s is not the AAF kind" % self.ole.root.clsid)
        self.referenced()
        root = self.object([])
        for entry in self.ole.listdir(streams=True, storages=True):
            if tuple(entry) not in self.reached:
                raise Bad("%s is reached by no reference" % "/".join(entry))
        self.resolve(root)
        return root

    def resolve(self, root):
        """Every weak reference names an element of the set its path leads to."""
        for tag, key_pid, key in self.weak_refs:
            target = root
            for pid in self.paths[tag][:-1]:
                target = target["props"].get(pid) if isinstance(target, dict) else None
            elements = target["props"].get(self.paths[tag][-1]) if isinstance(target, dict) else None
            if not isinstance(elements, list) or not any(e["props"].get(key_pid) == key for e in elements):
                raise Bad("a weak reference along %s to no element" % self.paths[tag])


def kind(obj):
    return CLASSES.get(obj["class"], obj["class"])


def rational(b):
    return [i32(b), i32(b, 4)]


def constant(group):
    params = group["props"].get(0x0B03, [])
    if len(params) != 1 or kind(params[0]) != "ConstantValue":
        raise Bad("an operation without its constant value")
    value = params[0]["props"][0x4D01]
    return rational(value[17:25])


def composition(root):
    header = root["props"][0x0002]
    content = header["props"][0x3B03]
    ident = header["props"][0x3B06][0]["props"]
    mobs = content["props"][0x1901]
    essence = {}
    for data in content["props"].get(0x1902, []):
        essence[data["props"][0x2701]] = data["props"][0x2702]
    files, masters, out = {}, {}, {"sources": [], "tracks": []}
    for mob in mobs:
        if kind(mob) == "SourceMob":
            files[mob["props"][0x4401]] = mob
    for mob in mobs:
        if kind(mob) != "MasterMob":
            continue
        name = text(mob["props"][0x4402])
        clip = mob["props"][0x4403][0]["props"][0x4803]
        file = files[clip["props"][0x1101]]
        descriptor = file["props"][0x4701]
        stream = essence.get(file["props"][0x4401])
        masters[mob["props"][0x4401]] = name
        out["sources"].append({"name": name, "rate": rational(descriptor["props"][0x3001])[0],
                               "frames": i64(descriptor["props"][0x3002]),
                               "essence": stream[2] if stream else 0})
        out.setdefault("streams", {})[name] = stream[1] if stream else None
    comp = [m for m in mobs if kind(m) == "CompositionMob"]
    if len(comp) != 1:
        raise Bad("not one composition mob")
    out["composition"] = text(comp[0]["props"][0x4402])
    for slot in comp[0]["props"][0x4403]:
        pan = slot["props"][0x4803]
        sequence = pan["props"][0x0B02][0]
        track = {"name": text(slot["props"][0x4802]), "pan": constant(pan), "clips": [],
                 "length": i64(sequence["props"][0x0202])}
        at = 0
        for component in sequence["props"][0x1001]:
            length = i64(component["props"][0x0202])
            what = kind(component)
            if what == "Transition":
                track["clips"].append({"transition": length})
                at -= length
                continue
            if what == "OperationGroup":
                source = component["props"][0x0B02][0]["props"]
                track["clips"].append({
                    "start": at, "length": length, "offset": i64(source[0x1201]),
                    "fadeIn": i64(source[0x1202]) if 0x1202 in source else 0,
                    "fadeOut": i64(source[0x1204]) if 0x1204 in source else 0,
                    "gain": constant(component), "source": masters[source[0x1101]]})
            elif what != "Filler":
                raise Bad("a %s in a track's sequence" % what)
            at += length
        if at != track["length"]:
            raise Bad("a sequence whose length is not the sum of its parts")
        out["tracks"].append(track)
    out["identification"] = {"company": text(ident[0x3C01]), "product": text(ident[0x3C02]),
                             "platform": text(ident[0x3C08])}
    return out


def main():
    try:
        reader = Reader(sys.argv[1])
        result = composition(reader.read())
    except (Bad, KeyError, IndexError, struct.error, OSError) as error:
        print("aaf_check: %s" % error, file=sys.stderr)
        return 1
    streams = result.pop("streams", {})
    if len(sys.argv) == 5 and sys.argv[2] == "--essence":
        path = streams.get(sys.argv[3])
        if not path:
            print("aaf_check: no essence for %s" % sys.argv[3], file=sys.stderr)
            return 1
        with open(sys.argv[4], "wb") as out:
            out.write(reader.ole.openstream(path).read())
    print(json.dumps(result, sort_keys=True, separators=(",", ":")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
