#!/usr/bin/env python3
"""Writes the small site of the page-archive tests into <docroot>/archive-site/ (served by the
locations in nginx/locations/archive-site.conf):

  sjis.html          a Japanese page in Shift_JIS, the character set in the Content-Type header
  utf8/index.html    the same page in UTF-8, the character set only in a meta element, and a
                     base element that points one folder up
  frame.html         the page of the inline frame, with an image of its own
  css/main.css       imports more.css and has a background image; more.css has another one
  js/app.js          a script
  img/*.png          solid colours (red, blue, green, yellow, purple, an orange icon), and two
                     images that exist but that the page only mentions in a comment and a script
  (img/missing.png does not exist)

and the pages at the archive's bounds (made here, never kept in git):

  bounds/self.html   refers to itself in every way it can
  bounds/many.html   10,000 different images
  bounds/huge.html   a 100 MB image (a sparse file) beside a small one

  make_site.py <docroot>
"""
import os
import struct
import sys
import zlib


def png(width, height, rgb):
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


IMAGES = {
    "red.png": (160, 100, (255, 0, 0)),
    "blue.png": (160, 100, (0, 0, 255)),
    "green.png": (40, 40, (0, 200, 0)),
    "yellow.png": (16, 16, (255, 255, 0)),
    "purple.png": (120, 60, (128, 0, 128)),
    "icon.png": (16, 16, (255, 128, 0)),
    "commented.png": (8, 8, (1, 2, 3)),
    "in-script.png": (8, 8, (4, 5, 6)),
}

# The page; {head} takes what differs between the two variants.
PAGE = """<!DOCTYPE html>
<html><head>
{head}<title>日本語のテストページ</title>
<link rel="stylesheet" href="css/main.css">
<link rel="icon" href="img/icon.png">
<script src="js/app.js"></script>
<script>var s = "<img src='img/in-script.png'>";</script>
<style>h1 {{ border-bottom: 4px solid #000; }}</style>
</head>
<body>
<h1>保存のテスト：日本語の見出し</h1>
<p>このページは画像と枠を含みます。</p>
<img src="img/red.png" width="160" height="100" alt="赤">
<img src='img/blue.png' width=160 height=100 alt=青>
<IMG SRC=img/red.png>
<img src="./img/../img/red.png#again">
<!-- <img src="img/commented.png"> -->
<div class="box">箱</div>
<div style="width:60px;height:60px;background:url('img/green.png')"></div>
<img src="img/missing.png" alt="ない画像">
<img src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==" alt="">
<a href="javascript:void(0)">スクリプトのリンク</a> <a href="other.html">ほかのページ</a>
<iframe src="frame.html" width="300" height="120"></iframe>
</body></html>
"""

FRAME = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>枠</title></head>
<body><p>枠の中の文章</p><img src="img/purple.png" width="120" height="60"></body></html>
"""

MAIN_CSS = """@import url("more.css");
body { background: #ffffff url(../img/yellow.png) repeat-x; }
"""

MORE_CSS = """/* url(../img/commented.png) is only a comment */
.box { width: 200px; height: 60px; background-image: url( "../img/green.png" ); }
"""

APP_JS = "window.archiveScript = 'loaded';\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_site(site):
    for name, (width, height, rgb) in IMAGES.items():
        write(os.path.join(site, "img", name), png(width, height, rgb))
    write(os.path.join(site, "sjis.html"), PAGE.format(head="").encode("shift_jis"))
    utf8_head = '<meta charset="utf-8">\n<base href="../">\n'
    write(os.path.join(site, "utf8", "index.html"), PAGE.format(head=utf8_head).encode("utf-8"))
    write(os.path.join(site, "frame.html"), FRAME.encode("utf-8"))
    write(os.path.join(site, "css", "main.css"), MAIN_CSS.encode("ascii"))
    write(os.path.join(site, "css", "more.css"), MORE_CSS.encode("ascii"))
    write(os.path.join(site, "js", "app.js"), APP_JS.encode("ascii"))


def make_bounds(site):
    bounds = os.path.join(site, "bounds")
    self_refs = ['<img src="self.html">', '<img src="self.html#top">', '<iframe src="self.html"></iframe>',
                 '<frame src="./self.html">', '<link rel="stylesheet" href="self.html">',
                 '<img src="../bounds/self.html">', '<div style="background:url(self.html)"></div>']
    write(os.path.join(bounds, "self.html"),
          ("<html><body><p>self</p>" + "".join(self_refs) + "</body></html>").encode("ascii"))
    many = "".join('<img src="../img/red.png?n=%d">\n' % i for i in range(10000))
    write(os.path.join(bounds, "many.html"), ("<html><body>" + many + "</body></html>").encode("ascii"))
    write(os.path.join(bounds, "huge.html"),
          b'<html><body><img src="huge.bin"><img src="../img/blue.png"></body></html>')
    with open(os.path.join(bounds, "huge.bin"), "wb") as f:
        f.truncate(100 * 1024 * 1024)  # sparse: no disk space, no time


def main():
    site = os.path.join(sys.argv[1], "archive-site")
    make_site(site)
    make_bounds(site)


if __name__ == "__main__":
    main()
