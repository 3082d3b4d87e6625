"""Independent reader of keyed archives for the archive tests (Python's plistlib).

  check_archive.py decode FILE        prints the archived value as JSON
  check_archive.py compare FILE OTHER prints "same" when both archives are equal property lists
"""
import json
import plistlib
import sys


def load(path):
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    assert archive["$archiver"] == "NSKeyedArchiver", archive["$archiver"]
    assert archive["$version"] == 100000, archive["$version"]
    assert archive["$objects"][0] == "$null"
    assert isinstance(archive["$top"]["root"], plistlib.UID)
    return archive


def resolve(objects, uid):
    assert isinstance(uid, plistlib.UID), uid
    if uid.data == 0:
        return None
    value = objects[uid.data]
    if isinstance(value, dict):
        entry = objects[value["$class"].data]
        name = entry["$classname"]
        assert entry["$classes"] == [name, "NSObject"], entry
        if name == "NSArray":
            return [resolve(objects, item) for item in value["NS.objects"]]
        if name == "NSDictionary":
            keys = [resolve(objects, key) for key in value["NS.keys"]]
            values = [resolve(objects, item) for item in value["NS.objects"]]
            return dict(zip(keys, values))
        if name == "NSDate":
            return "NSDate:%.3f" % value["NS.time"]
        if name == "NSNull":
            return "NSNull"
        raise AssertionError("unexpected class " + name)
    if isinstance(value, bytes):
        return "data:" + value.hex()
    return value


def main():
    if sys.argv[1] == "decode":
        archive = load(sys.argv[2])
        print(json.dumps(resolve(archive["$objects"], archive["$top"]["root"])))
    elif sys.argv[1] == "compare":
        print("same" if load(sys.argv[2]) == load(sys.argv[3]) else "different")


main()
