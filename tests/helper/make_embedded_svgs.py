#!/usr/bin/env python3
"""Writes SVG logos that carry pictures inside them, into the folder given.

Pictures of hundreds of megapixels stay small files: their rows are zeros,
which deflate (PNG) or a one-pixel frame (GIF) store in a few kilobytes.
Each file is named after its case; a 40 x 40 red square outside the picture
keeps every logo drawable.
"""
import base64
import os
import struct
import sys
import urllib.parse
import zlib


def zeros_zlib(count):
    """A zlib stream of count zero bytes without compressing them all: a
    mebibyte compressed on its own ends in a full flush, after which a
    decoder needs nothing earlier, so its blocks may simply repeat."""
    unit = 1 << 20
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    blocks = z.compress(bytes(unit)) + z.flush(zlib.Z_FULL_FLUSH)
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    last = z.compress(bytes(count % unit)) + z.flush()
    # Adler-32 of zeros: the first sum stays 1, the second counts the bytes.
    adler = ((count % 65521) << 16) | 1
    return b'\x78\xda' + blocks * (count // unit) + last + struct.pack('>I', adler)


def png(width, height, rgba=(0, 0, 0, 0)):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data)))
    if any(rgba):
        body = zlib.compress((b'\0' + bytes(rgba) * width) * height, 9)
    else:
        body = zeros_zlib((1 + 4 * width) * height)
    ihdr = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', body) +
            chunk(b'IEND', b''))


def gif(width, height):
    """A logical screen of width x height holding one transparent pixel."""
    head = b'GIF89a' + struct.pack('<HHBBB', width, height, 0x80, 0, 0)
    palette = b'\0\0\0\xff\xff\xff'
    control = b'\x21\xf9\x04\x01\0\0\0\0'
    frame = b'\x2c' + struct.pack('<HHHHB', 0, 0, 1, 1, 0) + b'\x02\x02\x44\x01\0'
    return head + palette + control + frame + b'\x3b'


def svg(body, width=100, height=100):
    return ('<svg xmlns="http://www.w3.org/2000/svg" '
            'xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d">%s'
            '<rect x="50" y="50" width="40" height="40" fill="#ff0000"/></svg>'
            % (width, height, body))


def base64_url(mime, data):
    return 'data:%s;base64,%s' % (mime, base64.b64encode(data).decode())


def image(url, x=0, y=0, w=40, h=40, attr='xlink:href'):
    return '<image x="%d" y="%d" width="%d" height="%d" %s="%s"/>' % (x, y, w, h, attr, url)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    big = png(16384, 16384)   # 268 megapixels
    huge = png(30000, 30000)  # 900 megapixels
    half = png(7200, 7200)    # 52 megapixels: one fits, two do not
    nested_huge = svg(image(base64_url('image/png', big)))
    cases = {
        'png_268mp': svg(image(base64_url('image/png', big))),
        'png_900mp': svg(image(base64_url('image/png', huge))),
        'png_268mp_plain_href': svg(image(base64_url('image/png', big), attr='href')),
        'png_268mp_no_mime': svg(image('data:;base64,' + base64.b64encode(big).decode())),
        'png_268mp_percent': svg(image('data:image/png,' + urllib.parse.quote(big, safe=''))),
        # An entity in the URL: only the XML parser reads it, as a blank.
        'png_268mp_entity': svg(image(base64_url('image/png', big).replace(',', ',&#10;', 1))),
        'png_268mp_filter': svg(
            '<filter id="f"><feImage %s/></filter>'
            '<rect width="40" height="40" filter="url(#f)"/>'
            % ('xlink:href="%s"' % base64_url('image/png', big))),
        'gif_268mp_screen': svg(image(base64_url('image/gif', gif(16384, 16384)))),
        'svg_900mp_size': svg(image(base64_url(
            'image/svg+xml', svg('', 30000, 30000).encode()))),
        'svg_holding_png_268mp': svg(image(base64_url('image/svg+xml', nested_huge.encode()))),
        'two_png_52mp': svg(image(base64_url('image/png', half)) +
                            image(base64_url('image/png', half + b'\0'), y=45)),
        'small_green_png': svg(image(base64_url('image/png', png(8, 8, (0, 255, 0, 255))))),
        # One element of a document declaring 900 megapixels: only it is drawn.
        'use_in_svg_900mp': svg('<use xlink:href="%s#g"/>' % base64_url('image/svg+xml', (
            '<svg xmlns="http://www.w3.org/2000/svg" width="30000" height="30000">'
            '<rect id="g" width="40" height="40" fill="#00ff00"/></svg>').encode())),
    }
    for name, text in cases.items():
        with open(os.path.join(folder, name + '.svg'), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main(sys.argv[1])
