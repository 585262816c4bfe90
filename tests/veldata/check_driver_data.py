#!/usr/bin/env python3
"""Runs the driver data builder and checks its file with the independent decoder.

Usage: check_driver_data.py VELDATA DECODER WORKDIR
"""

import json
import os
import subprocess
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def main(veldata, decoder, workdir):
    # The program's interface.
    check(run(veldata, "--help").returncode == 0, "--help exits 0")
    listed = run(veldata, "--list")
    check(listed.returncode == 0 and "vel-laser" in listed.stdout.split(), "--list names vel-laser")
    for args in ([], ["-o"], ["--model", "no-such-model", "-o", "x.dat"], ["--bogus"]):
        result = run(veldata, *args)
        check(result.returncode == 2 and "veldata:" in result.stderr,
              "usage error %s exits 2 with a message" % args)
    unwritable = run(veldata, "-o", os.path.join(workdir, "no-such-dir", "x.dat"))
    check(unwritable.returncode == 1 and "cannot write" in unwritable.stderr,
          "an unwritable file exits 1")

    path = os.path.join(workdir, "vel-laser.dat")
    written = run(veldata, "--model", "vel-laser", "-o", path)
    check(written.returncode == 0, "the program writes the model")
    if written.returncode != 0:
        return
    decoded = run(sys.executable, decoder, path, "--json")
    check(decoded.returncode == 0, "the decoder reads the file: " + decoded.stderr.strip())
    if decoded.returncode != 0:
        return
    check(run(sys.executable, decoder, path).returncode == 0, "the decoder prints the tree")
    check_tree(json.loads(decoded.stdout))


def index_nodes(node, table):
    if isinstance(node, dict):
        if "index" in node and "class" in node:
            table[node["index"]] = node
        for value in node.values():
            index_nodes(value, table)
    elif isinstance(node, list):
        for value in node:
            index_nodes(value, table)


def check_tree(root):
    table = {}
    index_nodes(root, table)

    def resolve(node):
        while isinstance(node, dict) and "ref" in node:
            node = table[node["ref"]]
        if isinstance(node, dict) and node.get("class") == "GCountedPtr":
            return resolve(node["target"])
        return node

    def kids(node):
        node = resolve(node)
        if node is None:
            return []
        if "child_list" in node:
            return [resolve(c) for c in resolve(node["child_list"])["children"]]
        return [resolve(c) for c in node.get("children", [])]

    def find(node, key):
        """Depth first over children and options, the node itself first."""
        node = resolve(node)
        if node is None:
            return None
        if node.get("key") == key:
            return node
        for child in kids(node) + [resolve(o["object"]) for o in node.get("options", [])]:
            hit = find(child, key)
            if hit is not None:
                return hit
        return None

    check(root["class"] == "MPersistentComposite", "the file holds a persistent composite")
    parts = kids(root)
    check([p["key"] for p in parts] == [353, 191, 84], "parts 353, 191 and 84 in this order")
    head, media_map, tray_map = parts
    check(head["class"] == "GPeripheralComposite", "part 353 is a peripheral composite")
    printers = [p for p in kids(head) if p["key"] == 76]
    check(len(printers) == 1 and kids(head)[-1] is printers[0], "the printer (76) ends the chain")
    filters = kids(head)[:-1]
    check([f["class"] for f in filters] ==
          ["GScalePageFilter", "GFitToSizeFilter", "GWatermarkFilter", "GBookletFilter",
           "GNupFilter"],
          "the page filters: scale-page, fit-to-size, watermark, booklet, and n-up just ahead of "
          "the printer")
    printer = printers[0]
    check(printer["class"] == "GPrinter", "the printer is a GPrinter")
    check([c["key"] for c in kids(printer)] == [106, 101], "the printer holds 106 and 101")
    check([c["class"] for c in kids(printer)] == ["GPJL", "GKestrix"],
          "the envelope is a GPJL and the back end a GKestrix")
    check(kids(printer)[1]["name"] == "PCLXL", "the back end's language name")
    check(media_map["class"] == "GResourceMappingList" and len(kids(media_map)) == 24,
          "24 media mappings")
    check(tray_map["class"] == "GResourceMappingList" and len(kids(tray_map)) == 14,
          "14 tray mappings")
    check(any(m["item_id"] == 19 and m["devmode_id"] == 7 for m in kids(tray_map)),
          "automatic selection (19) maps to the automatic DEVMODE bin (7)")
    check(sorted(m["devmode_id"] for m in kids(media_map)) ==
          [1, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 19, 20, 27, 28, 31, 32, 34, 36, 37, 38,
           65],
          "the mapped DEVMODE papers")

    configuration = resolve(printer["own_configuration"])
    check(configuration["class"] == "GConfiguration", "the printer's configuration")
    pool = find(configuration, 189)
    check(pool is not None and pool["class"] == "GMediaPool", "189 is the media pool")
    media = kids(pool)
    check(len(media) == 27 * 6 and all(m["class"] == "GMedia" for m in media), "162 media")
    check(sorted({m["paper_id"] for m in media} - {17384, 17385, 121}) ==
          [1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 25, 27, 39, 40, 41, 42, 43,
           44], "the papers the option rules know by id")
    names = {m["name"]: m["paper_id"] for m in media}
    check(names.get("MaxSize") == 17384 and names.get("MinSize") == 17385, "MaxSize and MinSize")
    check({(m["orientation"], tuple(m["resolution"])) for m in media} ==
          {(o, r) for o in (0, 90) for r in ((300, 300), (600, 600), (1200, 600))},
          "each paper at two orientations and three resolutions")
    group = find(configuration, 228)
    check(group is not None, "the device group 228")
    for key, cls in ((202, "GRangeAttribute"), (204, "GValueAttribute"), (226, "GValueAttribute"),
                     (231, "GValueAttribute"), (90, "GAttributeComposite")):
        found = find(group, key)
        check(found is not None and found["class"] == cls, "228 holds %d as %s" % (key, cls))
    devices = kids(find(group, 90))
    check([(d["device_type"], d["installed"]) for d in devices] ==
          [(0, 1), (0, 0), (0, 0), (0, 1), (0, 1)] + [(0, 0)] * 5 + [(1, 0)],
          "ten tray devices and one accessory")
    # The input accessories are named as the Configure tab stores them, each with the trays it
    # gives (a device is installed when its name equals the stored accessory).
    given = {d["name"]: sorted(resolve(t)["tray_id"] for o in d["options"] for t in kids(o["object"]))
             for d in devices[:-1]}
    check({name: given.get(name) for name in ("X5101", "X5102", "FEEDSPIRE 3-BIN", "FEEDSPIRE 4-BIN",
                                              "FEEDSPIRE 6-BIN", "FEEDSPIRE 7-BIN")} ==
          {"X5101": [13], "X5102": [13, 20], "FEEDSPIRE 3-BIN": [13, 20, 21],
           "FEEDSPIRE 4-BIN": [13, 20, 21, 22], "FEEDSPIRE 6-BIN": [13] + list(range(20, 25)),
           "FEEDSPIRE 7-BIN": [13] + list(range(20, 26))},
          "each input accessory under its configuration string with the trays it gives")
    check(sorted(set(t for trays in given.values() for t in trays)) ==
          [1, 3, 5, 6, 13, 18, 19] + list(range(20, 26)),
          "trays 1, 3, 5, 6, 13, 18, 19 and 20 to 25 in the devices")
    sources = find(configuration, 81)
    check(sources is not None and sources["class"] == "GEnumAttribute" and
          [c["value"] for c in kids(sources)] ==
          [19, 6, 18, 1, 3, 13, 20, 21, 22, 23, 24, 25, 26, 5],
          "81 lists the paper sources with automatic selection")
    resolutions = kids(find(configuration, 206))
    check([[find(g, k)["value"] for k in (322, 323, 324)] for g in resolutions] ==
          [[300, 300, 1], [600, 600, 1], [1200, 600, 1]], "the resolution groups")
    copies = find(configuration, 199)
    check(copies is not None and (copies["min"], copies["max"]) == (1, 999), "the copies range")
    check(find(configuration, 339) is not None, "the option flag 339")
    text = find(configuration, 401)
    check(text is not None and text["value"] == "velres", "the configuration text")
    duplex = find(configuration, 203)
    check(duplex is not None and (duplex["min"], duplex["max"]) == (0, 2), "the duplex range 203")
    orientations = find(configuration, 205)
    check(orientations is not None and len(kids(orientations)) == 4, "205 allows four orientations")
    part = find(configuration, 359)
    check(part is not None and find(part, 276) is not None, "the document part 359 holds 276")
    # What the Configure tab reads: the work space's range is the first 202 of the configuration,
    # the device group keeps the update's result, the default settings hold the device part.
    work_space = find(configuration, 202)
    check(work_space is not None and (work_space["min"], work_space["max"]) == (100, 2000),
          "the work-space range 202 comes before the device group's memory range")
    status = find(group, 313)
    check(status is not None and status["value"] == 0, "228 holds the update's result 313")
    for key, values in ((211, list(range(8))), (212, [0, 2, 3, 4]), (214, list(range(7)))):
        offered = find(configuration, key)
        check(offered is not None and [c["value"] for c in kids(offered)] == values,
              "%d lists the offered indices" % key)
    device_part = find(part, 365) if part is not None else None
    check(device_part is not None and find(device_part, 307)["value"] == 414 and
          find(device_part, 235) is not None, "the default settings hold the device part 365")
    # The property pages' choices stand where the job reads them: the paper choices in the job
    # options 364, the document-level ones in the document group of the page state (the settings'
    # 362), none of them loose in the document part.
    options = find(part, 364) if part is not None else None
    check(options is not None and
          [find(options, k)["value"] if find(options, k) else None
           for k in (258, 261, 262, 263, 264, 293)] == [6, "", "", 6, 0, 0],
          "364 holds the paper sources and types, their switch and 293")
    check(part is not None and
          all(c["key"] not in (248, 261, 262, 263, 264) for c in kids(part)),
          "no page choice stands loose in the document part")
    state = resolve(printer["own_page_state"])
    document = find(state, 246) if state is not None else None
    page = find(state, 256) if state is not None else None
    choices = {240: "", 248: 1, 250: 4, 251: 1, 252: 0, 269: 100, 270: 0, 271: 0, 272: 1, 277: 1,
               278: 0, 279: 0, 280: 1, 282: "", 284: "", 287: 0, 288: 0}
    check(document is not None and
          {k: find(document, k)["value"] if find(document, k) else None for k in choices} ==
          choices, "the document group 246 holds the document-level choices")
    resolution = find(document, 249) if document is not None else None
    check(resolution is not None and
          [find(resolution, k)["value"] for k in (322, 323, 324)] == [600, 600, 1],
          "the document group holds the resolution group 249 with its mode 324")
    nup = find(document, 328) if document is not None else None
    check(nup is not None and [find(nup, k)["value"] for k in (266, 267, 268)] == [1, 0, 0],
          "the document group holds the n-up group 328")
    check(document is not None and find(document, 258) is None and page is not None and
          kids(page) == [], "the tray is the job options' only; the page group starts empty")
    check({m["item_id"]: m["string_id"] for m in kids(tray_map)
           if m["item_id"] in (1, 5, 6, 13)} == {6: 10501, 1: 10502, 13: 10511, 5: 10505},
          "trays 1, 2, 3 and the envelope feeder are named by the resource module's strings")
    module = find(configuration, 402)
    check(module is not None and module["value"] == "velres", "402 names the resource module")
    caps = find(configuration, 112)
    bit_sets = [find(caps, k) for k in (126, 127)] if caps is not None else [None, None]
    check(all(b is not None and b["class"] == "GBinaryData" for b in bit_sets) and
          [b["bytes"] for b in bit_sets] == ["08", "703b00"],
          "112 holds the text capability bit sets 126 and 127")
    language = resolve(kids(printer)[1]["own_configuration"])
    check(find(language, 202) is not None and find(language, 317) is not None,
          "the language configuration holds 202 and 317")
    sources = find(language, 85)
    check(sources is not None and sources["class"] == "MAssociationList" and
          sorted((a["key_object"]["value"], a["value_object"]["value"]) for a in kids(sources)) ==
          [(1, 4), (3, 7), (5, 6), (6, 3), (13, 5), (18, 2), (19, 1)] +
          [(20 + i, 8 + i) for i in range(7)], "85 maps every tray to a media source")
    names = find(language, 192)
    check(names is not None and
          sorted((a["key_object"]["value"], a["value_object"]["text"]) for a in kids(names)) ==
          [(1, "LETTER"), (6, "LEGAL"), (7, "EXEC"), (8, "COM10"), (9, "MONARCH"), (10, "DL"),
           (11, "C5"), (12, "B5"), (13, "COM9"), (14, "C6"), (15, "COM6"), (17, "STATEMENT"),
           (21, "LEDGER"), (22, "A3"), (23, "A4"), (25, "A5"), (27, "JISB5"), (40, "JISB4")],
          "192 names the mapped papers")
    matrices = find(language, 329)
    check(matrices is not None and [m["id"] for m in kids(matrices)] == [300, 600, 1200],
          "329 holds a dither matrix per horizontal resolution")
    envelope = resolve(kids(printer)[0]["own_configuration"])
    check(find(envelope, 192) is not None, "the envelope's configuration holds 192")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(*sys.argv[1:])
    print("%d failed" % len(failures) if failures else "driver data checks passed")
    sys.exit(1 if failures else 0)
