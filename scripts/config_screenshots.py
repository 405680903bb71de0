#!/usr/bin/env python3
"""Screenshots of the configuration dialog for docs/config/, taken on a private Xvfb:

    python3 scripts/config_screenshots.py [build/bin] [docs/config]

dialog-en.png, dialog-ru.png, dialog-ja.png (CurLang 0, 1, 6, three pictures listed, one of
them with a long path that shows its file name), empty-list-en.png, empty-list-ja.png (the
empty list's background picture), empty-list-hint.png (no resource archive: the drawn hint),
and not-whole-en.png, not-whole-ja.png (a settings file over the size limit: the message over
the dialog)."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xvfb_run import XvfbDisplay, product_copy, write_png  # noqa: E402

TITLES = {0: "Vuvuvoz Screen Saver", 1: "Заставка Vuvuvoz", 6: "Vuvuvoz スクリーンセーバー"}
PICTURES = ["/home/alex/Pictures/Holidays/beach.jpg", "/home/alex/Pictures/Holidays/sunset.png",
            "/home/alex/Pictures/Family/garden.tif",
            "/home/alex/Pictures/Family/2023/Summer holidays at the lake with grandparents/"
            "DSC_0042 the whole family on the jetty at sunset.jpg"]
LANGUAGES = {"en": 0, "ru": 1, "ja": 6}


def find(xd, title):
    return xd.run_tool(["xdotool", "search", "--onlyvisible", "--name", title],
                       check=False).split()


def shoot(product, out, name, language, pictures, archive=True, settings=None,
          message_at_start=False):
    """Opens the dialog and saves a picture of it, or with `message_at_start` of the message
    that comes up over it."""
    with tempfile.TemporaryDirectory() as tmp:
        saver = product_copy(tmp, product)
        if not archive:
            os.unlink(os.path.join(tmp, "DRVResource.dat"))
        registry = os.path.join(tmp, "registry")
        with open(registry, "w") as f:
            f.write('[SOFTWARE\\Qoravex\\ScreenSaver\\Vuvuvoz]\n"CurLang"=dword:%08x\n' % language)
        with open(os.path.join(tmp, "Blobs.scr.settings"), "wb") as f:
            f.write(settings if settings is not None else b"".join(
                line.encode() + b"\r\n" for line in
                ["#Picture Info _ begin"] + pictures + ["#Picture Info _ end",
                 "BlobsSpeed 60", "BlobsSize 90",
                 "ShowImages %d" % bool(pictures), "SelectCubeMap 0"]))
        with XvfbDisplay(size=(800, 640)) as xd:
            xd.env.update(BLOBS_REGISTRY_FILE=registry, GSETTINGS_BACKEND="memory",
                          NO_AT_BRIDGE="1", HOME=tmp)
            xd.start([saver, "/c"])
            xd.wait_for(lambda: find(xd, TITLES[language])[1 if message_at_start else 0:],
                        timeout=20)
            time.sleep(1.0)
            titled = [int(w) for w in find(xd, TITLES[language])]
            window = min(titled, key=lambda w: xd.geometry(w)[2] * xd.geometry(w)[3])
            if message_at_start:
                time.sleep(2.0)
            else:
                window = max(titled, key=lambda w: xd.geometry(w)[2] * xd.geometry(w)[3])
            x, y, w, h, _ = xd.geometry(window)
            width, _, rgb = xd.capture()
            crop = b"".join(rgb[(y + row) * width * 3 + x * 3:(y + row) * width * 3 + (x + w) * 3]
                            for row in range(h))
            path = os.path.join(out, name)
            write_png(path, w, h, crop)
            print(path)


def main():
    product = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
    out = sys.argv[2] if len(sys.argv) > 2 else "docs/config"
    os.makedirs(out, exist_ok=True)
    too_large = b"#Picture Info _ begin\r\n" + b"/home/alex/Pictures/x.png\r\n" * 200000
    for code, language in LANGUAGES.items():
        shoot(product, out, "dialog-%s.png" % code, language, PICTURES)
        if code != "ru":
            shoot(product, out, "not-whole-%s.png" % code, language, [], settings=too_large,
                  message_at_start=True)
    shoot(product, out, "empty-list-en.png", 0, [])
    shoot(product, out, "empty-list-ja.png", 6, [])
    shoot(product, out, "empty-list-hint.png", 0, [], archive=False)


if __name__ == "__main__":
    main()
