#!/usr/bin/env python3
"""Writes small files that ask the import helper for something too big, into
the folder given: SVG text at font sizes the text layout cannot measure (in
every way a size reaches a text), raster pictures whose headers declare over
100 megapixels (headers only: no reader gets as far as the pixels), and a PLY
model whose vertex count asks for more than the memory cap. Beside them, SVG
text that is large but still measurable. Each file is named after its case.
"""
import base64
import gzip
import os
import struct
import sys
import urllib.parse
import zlib

SVG_NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def svg(body, head='', size='width="100" height="100"'):
    return ('%s<svg %s %s>%s<rect x="50" y="50" width="40" height="40" fill="#ff0000"/></svg>'
            % (head, SVG_NS, size, body))


def data_url(mime, text):
    return 'data:%s;base64,%s' % (mime, base64.b64encode(text.encode()).decode())


def gzip_data_url(text):
    data = gzip.compress(text.encode(), mtime=0)
    return 'data:image/svg+xml;base64,%s' % base64.b64encode(data).decode()


def nest(depth, inner):
    return '<g font-size="larger">' * depth + inner + '</g>' * depth


# Text that librsvg would lay out at an unmeasurable size.
HUGE_TEXT = {
    # The reported file: a size in the attribute, bare and with units.
    'font_attr_1e9': svg('<text font-size="1e9">W</text>'),
    'font_attr_3e6': svg('<text font-size="3e6">W</text>'),
    'font_attr_2e6_dejavu': svg('<text font-family="DejaVu Sans" font-size="2e6">W</text>'),
    'font_attr_1e5in': svg('<text font-size="1e5in">W</text>'),
    'font_attr_1e400': svg('<text font-size="1e400">W</text>'),
    'font_attr_rtl': svg('<text font-size="1e9" direction="rtl" '
                         'unicode-bidi="bidi-override">WW</text>'),
    # Inline CSS, the font shorthand among it.
    'font_css_1e9px': svg('<text style="font-size:1e9px">W</text>'),
    'font_css_3e6pt': svg('<text style="fill:#000; font-size : 3e6pt !important">W</text>'),
    'font_css_shorthand': svg('<text style="font:italic bold 1e9px/1 serif">W</text>'),
    # Style sheets: a class, an element, in an at-rule, imported, linked.
    'font_sheet_class': svg('<style>.t{font-size:1e9px}</style><text class="t">W</text>'),
    'font_sheet_element': svg('<style><![CDATA[ svg > text { font-size: 4e6px } ]]></style>'
                              '<text>W</text>'),
    'font_sheet_media': svg('<style>@media all { text { font-size: 1e9px } }</style><text>W</text>'),
    'font_sheet_import': svg('<style>@import url("%s");</style><text>W</text>'
                             % data_url('text/css', 'text{font-size:1e9px}')),
    'font_sheet_pi': svg('<text>W</text>', head='<?xml-stylesheet type="text/css" href="%s"?>'
                         % ('data:text/css,' + urllib.parse.quote('text{font-size:1e9px}'))),
    # Inherited and relative sizes.
    'font_inherited_tspan': svg('<g font-size="1e9"><text><tspan>W</tspan></text></g>'),
    'font_inherited_textpath': svg('<path id="p" d="M0 50H100"/><g style="font-size:1e9px">'
                                   '<text><textPath xlink:href="#p">W</textPath></text></g>'),
    'font_em_nested': svg('<g font-size="1e4"><g font-size="1e3em"><text>W</text></g></g>'),
    'font_percent_tspan': svg('<text font-size="1000"><tspan font-size="1e6%">W</tspan></text>'),
    'font_larger_chain': svg(nest(100, '<text>W</text>')),
    # Sizes that reach the text from elsewhere.
    'font_entity': svg('<text font-size="&s;">W</text>',
                       head='<!DOCTYPE svg [<!ENTITY s "1e9">]>'),
    'font_use': svg('<defs><text id="t">W</text></defs><g font-size="1e9"><use xlink:href="#t"/></g>'),
    'font_use_data_url': svg('<g font-size="1e9"><use xlink:href="%s#t"/></g>' % data_url(
        'image/svg+xml', '<svg xmlns="http://www.w3.org/2000/svg"><text id="t">W</text></svg>')),
    'font_image_data_url': svg('<image width="40" height="40" xlink:href="%s"/>' % data_url(
        'image/svg+xml', svg('<text font-size="1e9">W</text>'))),
    'font_image_data_url_gzip': svg('<image width="40" height="40" xlink:href="%s"/>'
                                    % gzip_data_url(svg('<text font-size="1e9">W</text>'))),
}

# The same, compressed as SVGZ (librsvg reads it whatever the file's name).
HUGE_TEXT_GZIP = {'font_svgz': HUGE_TEXT['font_attr_1e9']}

# Text that is large, but measurable: drawn.
LARGE_TEXT = {
    'font_attr_40': svg('<text x="5" y="40" font-size="40">W</text>'),
    'font_viewbox_5e4': svg('<text y="60000" font-size="5e4">W</text>',
                            size='width="100" height="100" viewBox="0 0 100000 100000"'),
    'font_sheet_other_class': svg('<style>.big{font-size:1e9px}</style>'
                                  '<text class="small" y="40" font-size="40">W</text>'),
}


def png_header(width, height):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data)))
    ihdr = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'')) +
            chunk(b'IEND', b''))


def jpeg_header(width, height):
    sof = struct.pack('>BHHB', 8, height, width, 3) + b'\x01\x11\x00\x02\x11\x00\x03\x11\x00'
    return b'\xff\xd8\xff\xc0' + struct.pack('>H', len(sof) + 2) + sof + b'\xff\xd9'


def bmp_header(width, height):
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
    return b'BM' + struct.pack('<IHHI', 54, 0, 0, 54) + info


# Headers declaring over 100 megapixels, one per format the decoders know.
BIG_PICTURES = {
    'png_30000.png': png_header(30000, 30000),
    'png_16384.png': png_header(16384, 16384),
    'jpeg_30000.jpg': jpeg_header(30000, 30000),
    'gif_65535.gif': b'GIF89a' + struct.pack('<HHBBB', 65535, 65535, 0x80, 0, 0) + bytes(6) + b';',
    'bmp_20000.bmp': bmp_header(20000, 20000),
    'bmp_20000_top_down.bmp': bmp_header(20000, -20000),
    'psd_30000.psd': b'8BPS' + struct.pack('>H', 1) + bytes(6) +
                     struct.pack('>HIIHH', 3, 30000, 30000, 8, 3) + bytes(16),
    'hdr_30000.hdr': b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 30000 +X 30000\n' + bytes(16),
    'tga_65535.tga': struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 24, 0) +
                     bytes(16),
    'pnm_20000.ppm': b'P6\n20000 20000\n255\n' + bytes(16),
    'pic_65535.pic': b'\x53\x80\xf6\x34' + bytes(84) + b'PICT' + struct.pack('>HH', 65535, 65535) +
                     bytes(32),
}

# A billion vertices of 12 bytes: beyond the memory cap before any is read.
PLY_OVER_CAP = (b'ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\n'
                b'property float x\nproperty float y\nproperty float z\n'
                b'element face 1\nproperty list uchar int vertex_indices\nend_header\n' + bytes(12))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, text in list(HUGE_TEXT.items()) + list(LARGE_TEXT.items()):
        with open(os.path.join(folder, name + '.svg'), 'w') as f:
            f.write(text)
    for name, text in HUGE_TEXT_GZIP.items():
        with open(os.path.join(folder, name + '.svg'), 'wb') as f:
            f.write(gzip.compress(text.encode(), mtime=0))
    for name, data in BIG_PICTURES.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    with open(os.path.join(folder, 'vertices_over_cap.ply'), 'wb') as f:
        f.write(PLY_OVER_CAP)


if __name__ == '__main__':
    main(sys.argv[1])
