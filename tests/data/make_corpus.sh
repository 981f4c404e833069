#!/usr/bin/env bash
# Rebuilds the picture corpus in tests/data/corpus/: pictures that open and
# pictures that must be refused. The files are committed, so the tests never
# need the tools used here (ImageMagick, libheif's heif-enc, coreutils). Run
# it from anywhere:
#   tests/data/make_corpus.sh
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus"
mkdir -p "$out"
cd "$out"
rm -f -- *.bmp *.gif *.jpg *.png *.webp *.heic *.avif *.tif

# Debian's own binary, whatever else is called convert on the PATH.
im=$(command -v convert-im6.q16 || command -v convert)
magick() { "$im" "$@"; }

# A small scene with a different colour in each quadrant, so a wrong
# orientation or a swapped channel shows.
scene() {  # scene W H
    local w=$1 h=$2
    shift 2
    magick -size "${w}x${h}" xc:white \
        -fill 'rgb(255,0,0)' -draw "rectangle 0,0 $((w / 2 - 1)),$((h / 2 - 1))" \
        -fill 'rgb(0,255,0)' -draw "rectangle $((w / 2)),0 $((w - 1)),$((h / 2 - 1))" \
        -fill 'rgb(0,0,255)' -draw "rectangle 0,$((h / 2)) $((w / 2 - 1)),$((h - 1))" \
        "$@"
}
truncate_half() {  # truncate_half FILE: keeps the first half of its bytes
    local size
    size=$(stat -c %s "$1")
    head -c $((size / 2)) "$1" >"$1.part" && mv "$1.part" "$1"
}

# The photo of the end-to-end test: smooth colours, a dark square that must
# stay opaque in the face, nothing symmetric.
magick -size 640x480 gradient:'rgb(250,160,30)-rgb(120,20,140)' \
    -fill 'rgb(20,160,60)' -draw 'circle 300,250 300,120' \
    -fill 'rgb(0,0,0)' -draw 'rectangle 250,200 330,290' \
    -fill 'rgb(240,240,210)' -draw 'polygon 420,60 600,140 470,220' \
    -seed 5 -attenuate 0.1 +noise Gaussian -quality 80 JPEG:../e2e_photo.jpg

# Pictures that open.
scene 40 30 -type bilevel -compress none BMP3:bmp1.bmp
scene 40 30 -colors 16 -type palette -compress none BMP3:bmp4.bmp
# Over 16 colours, so the writer takes 8 bits a pixel.
scene 40 30 -fill 'rgb(255,255,0)' -draw 'circle 30,22 30,27' -blur 0x2 -colors 200 -type palette \
    -compress none BMP3:bmp8.bmp
scene 40 30 -type truecolor -define bmp:subtype=RGB565 BMP:bmp16.bmp
scene 40 30 -type truecolor BMP3:bmp24.bmp
scene 40 30 -alpha set -channel A -evaluate set 100% +channel -define bmp:format=bmp4 BMP:bmp32.bmp
magick -size 1x1 xc:'rgb(0,255,0)' -type truecolor BMP3:one_pixel.bmp
magick -size 1x1 xc:'rgb(0,255,0)' GIF:one_pixel.gif
scene 48 32 -colorspace Gray -strip -quality 90 JPEG:gray.jpg
scene 48 32 -colorspace CMYK -strip -quality 90 JPEG:cmyk.jpg
scene 48 32 -interlace JPEG -strip -quality 90 JPEG:progressive.jpg
scene 48 32 -strip PNG:png_named.jpg
# A phone's formats, small and lossy as phones write them.
scene 48 32 -strip PNG24:quadrants.png
magick quadrants.png -quality 80 WEBP:quadrants.webp
heif-enc -q 60 -o quadrants.heic quadrants.png >/dev/null
heif-enc -q 60 -A -o quadrants.avif quadrants.png >/dev/null
# TIFF as scanners and editors write it: 16 bits in planes, in tiles, and
# stored on its side with an orientation tag (6: turn a quarter clockwise).
scene 40 30 -depth 16 -interlace plane -compress zip TIFF:planar16.tif
scene 40 30 -alpha off -depth 8 -define tiff:tile-geometry=16x16 -compress lzw TIFF:tiled.tif
scene 40 24 -alpha off -depth 8 -orient RightTop -compress none TIFF:turned.tif
# Two frames, red then blue: the first one opens.
magick -delay 50 -size 30x20 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' -loop 0 GIF:animated.gif

# Stored 40 x 24 with the red quadrant top-left; EXIF orientation 6 asks the
# viewer to turn it a quarter clockwise, so it shows 24 x 40, red top-right.
scene 40 24 -strip -quality 90 JPEG:plain.jpg
{
    printf '\xff\xd8'
    # APP1, 34 bytes: "Exif", a little-endian TIFF header and one IFD entry,
    # Orientation (0x0112), SHORT, count 1, value 6.
    printf '\xff\xe1\x00\x22Exif\x00\x00'
    printf 'II\x2a\x00\x08\x00\x00\x00'
    printf '\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00'
    printf '\x00\x00\x00\x00'
    tail -c +3 plain.jpg
} >exif_rotated.jpg
rm plain.jpg

# Pictures that must be refused (or, where a decoder fills in what is
# missing, open at their full size).
# Noisy, so the cut falls in the scan data, not in the headers.
scene 64 48 -seed 3 +noise Gaussian -quality 90 JPEG:truncated.jpg && truncate_half truncated.jpg
scene 64 48 GIF:truncated.gif && truncate_half truncated.gif
scene 64 48 -type truecolor BMP3:truncated.bmp && truncate_half truncated.bmp
scene 64 48 -seed 3 +noise Gaussian PNG24:truncated.png && truncate_half truncated.png
scene 64 48 -seed 3 +noise Gaussian -quality 90 WEBP:truncated.webp && truncate_half truncated.webp
: >empty.jpg
magick -seed 7 -size 64x32 xc: +noise Random -depth 8 RGB:random.jpg

# Headers that claim 65535 x 65535 pixels, followed by a few bytes of data.
{
    printf 'GIF89a\xff\xff\xff\xff\x80\x00\x00'        # screen, 2-entry table
    printf '\x00\x00\x00\xff\xff\xff'                  # black, white
    printf '\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00'  # the image, as large
    printf '\x02\x02\x4c\x01\x00\x3b'                  # a little LZW data
} >huge.gif
{
    # BITMAPFILEHEADER, then a BITMAPINFOHEADER: 24 bits, uncompressed.
    printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00'
    printf '\x28\x00\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00\x01\x00\x18\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x10\x20\x30\x40\x50\x60\x70\x80\x90\xa0\xb0\xc0\xd0\xe0\xf0\x00'
} >huge.bmp

# Hostile files, for the loaders' refusals, valgrind and the open fuzz
# target's seeds: each is refused, quickly and without touching much memory.
hostile="$out/../hostile"
mkdir -p "$hostile"
rm -f -- "$hostile"/*
cd "$hostile"
# SVG under a JPEG's name: its picture names itself, a local file, a pipe (made beside it by the test that wants one).
printf '%s' "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'><image xlink:href='svg_self.jpg' width='10' height='10'/></svg>" >svg_self.jpg
printf '%s' "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='40' height='30'><image xlink:href='../corpus/bmp24.bmp' width='40' height='30'/></svg>" >svg_local.jpg
printf '%s' "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'><image xlink:href='fifo.png' width='10' height='10'/></svg>" >svg_fifo.jpg
"$im" -size 16x16 xc:'rgb(200,100,50)' -interlace JPEG -strip -quality 90 JPEG:progressive16.jpg
python3 - <<'PY'
import struct

def segments(data):
    """(marker, start, end) of each marker segment, scan data included in its SOS."""
    pos, found = 2, []
    while pos < len(data):
        marker = data[pos + 1]
        if marker == 0xD9:
            found.append((marker, pos, pos + 2))
            break
        end = pos + 2 + struct.unpack('>H', data[pos + 2:pos + 4])[0]
        if marker == 0xDA:  # the entropy-coded data runs to the next marker
            while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        found.append((marker, pos, end))
        pos = end
    return found

small = open('progressive16.jpg', 'rb').read()
# 1200 scans: the first (DC) scan again and again. libjpeg only warns.
sos = [s for s in segments(small) if s[0] == 0xDA][0]
open('many_scans.jpg', 'wb').write(small[:sos[2]] + small[sos[1]:sos[2]] * 1200 + small[sos[2]:])
# A progressive header claiming 16000 x 16000, no data to speak of: libjpeg's
# coefficients alone would take 1.5 GB.
sof = [s for s in segments(small) if s[0] == 0xC2][0]
big = bytearray(small)
struct.pack_into('>HH', big, sof[1] + 5, 16000, 16000)
open('huge_progressive.jpg', 'wb').write(bytes(big))

# Progressive grey frames of a few bytes claiming large pictures, each scan a
# pass of the decoder over every block.
def jpeg_segment(marker, payload):
    return bytes((0xFF, marker)) + struct.pack('>H', len(payload) + 2) + payload

def grey_frame(marker, width, height):
    quant = jpeg_segment(0xDB, b'\x00' + b'\x01' * 64)
    return b'\xff\xd8' + quant + jpeg_segment(marker, struct.pack('>BHHB', 8, height, width, 1) + b'\x01\x11\x00')

def grey_scan(first, last):
    return jpeg_segment(0xDA, bytes((1, 1, 0, first, last, 0)))

def stuffed(bits):
    """Entropy-coded bytes: padded with ones, an FF followed by 00."""
    bits += '1' * (-len(bits) % 8)
    out = bytearray()
    for i in range(0, len(bits), 8):
        out.append(int(bits[i:i + 8], 2))
        if out[-1] == 0xFF:
            out.append(0)
    return bytes(out)

# Arithmetic-coded, 23000 x 23000, 999 scans without data: the decoder reads
# zeros, as that coding allows.
open('empty_arithmetic_scans.jpg', 'wb').write(grey_frame(0xCA, 23000, 23000) + grey_scan(0, 0) * 999 + b'\xff\xd9')
# Huffman-coded, 13000 x 13000: 40 scans, few enough, each nothing but runs
# of 32767 empty blocks (the only code, 0, is EOB14), 106 million blocks in all.
runs = -(-(13000 // 8) ** 2 // 32767)
eob_table = jpeg_segment(0xC4, b'\x10' + bytes([1] + [0] * 15) + b'\xe0')
eob_scan = grey_scan(1, 63) + stuffed(('0' + '1' * 14) * runs)
open('end_of_band_scans.jpg', 'wb').write(grey_frame(0xC2, 13000, 13000) + eob_table + eob_scan * 40 + b'\xff\xd9')

def bmp(name, width, height, bits, compression, palette, pixels, colours_used=None):
    used = len(palette) if colours_used is None else colours_used
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(pixels), 2835, 2835, used, 0)
    header = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    open(name, 'wb').write(header + info + table + pixels)

two = [(255, 0, 0), (0, 0, 255)]
# RLE8 (compression 1): a run below the last row; a row with no end of
# the picture; a delta past the last row; a literal run past the data.
# (A run past its row's end is read: writers pad odd widths so.)
bmp('rle8_run_below_picture.bmp', 4, 2, 8, 1, two, bytes([0, 0, 0, 0, 4, 1, 0, 1]))
bmp('rle8_no_end.bmp', 4, 2, 8, 1, two, bytes([4, 1, 0, 0]))
bmp('rle8_delta_past_end.bmp', 4, 2, 8, 1, two, bytes([0, 2, 1, 9, 4, 1, 0, 1]))
bmp('rle8_literal_past_data.bmp', 4, 2, 8, 1, two, bytes([0, 40, 1, 0]))
bmp('rle4_run_below_picture.bmp', 4, 2, 4, 2, two, bytes([0, 0, 0, 0, 4, 0x01, 0, 1]))
# An index past a two-entry palette, in an uncompressed 8-bit picture.
bmp('index_past_palette.bmp', 4, 1, 8, 0, two, bytes([0, 1, 200, 255]))
# 24 bits, 8 x 8 claimed, 10 bytes of pixels.
bmp('short_pixels.bmp', 8, 8, 24, 0, [], bytes(range(10)))
PY
rm progressive16.jpg

# PNG and WebP bombs: small files whose pictures, or whose text, once cost
# gigabytes and seconds.
python3 - <<'PY'
import struct, zlib

def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

def png(width, height, rgb, before=b''):
    rows = (b'\0' + bytes(rgb) * width) * height
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', header) + before +
            png_chunk(b'IDAT', zlib.compress(rows, 9)) + png_chunk(b'IEND', b''))

# 30 zTXt chunks, each 7.9 MB of text deflated to 8 KB, before a 16 x 16
# picture: a reader that inflates text holds gigabytes.
text = png_chunk(b'zTXt', b'Comment\0\0' + zlib.compress(b'a' * 7_900_000, 9))
open('text_bomb.png', 'wb').write(png(16, 16, (200, 40, 40), text * 30))

class Bits:
    """Bits from the lowest of each byte up, as WebP's lossless format reads them."""
    def __init__(self):
        self.value, self.count = 0, 0
    def put(self, value, bits):
        self.value |= value << self.count
        self.count += bits
    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, 'little')

def uniform_lossless(width, height, argb):
    """A lossless bitstream of one colour: five codes of one symbol each, so the pixels take no bits."""
    bits = Bits()
    bits.put(0x2F, 8)
    bits.put(width - 1, 14)
    bits.put(height - 1, 14)
    bits.put(1, 1)   # alpha is used
    bits.put(0, 3)   # version
    bits.put(0, 3)   # no transform, no colour cache, one set of codes
    a, r, g, b = argb
    for value in (g, r, b, a, 0):  # green, red, blue, alpha, distance
        bits.put(0b101, 3)  # simple, one symbol, of 8 bits
        bits.put(value, 8)
    return bits.bytes()

def riff_chunk(kind, data):
    return kind + struct.pack('<I', len(data)) + data + (b'\0' if len(data) % 2 else b'')

def webp(*chunks):
    body = b'WEBP' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body

def u24(value):
    return struct.pack('<I', value)[:3]

# 16383 x 16383 of one colour in a few dozen bytes.
open('lossless_16383.webp', 'wb').write(webp(riff_chunk(b'VP8L', uniform_lossless(16383, 16383, (255, 30, 60, 90)))))
# An animation whose canvas is 16383 x 16383 around a first frame of one pixel.
frame = u24(0) + u24(0) + u24(0) + u24(0) + u24(100) + b'\0' + riff_chunk(b'VP8L', uniform_lossless(1, 1, (255, 30, 60, 90)))
open('animated_canvas_bomb.webp', 'wb').write(webp(
    riff_chunk(b'VP8X', b'\x12\0\0\0' + u24(16382) + u24(16382)),  # animation and alpha
    riff_chunk(b'ANIM', b'\0\0\0\0\0\0'),
    riff_chunk(b'ANMF', frame)))
# A TIFF of 16000 x 16000 RGBA in one strip of 1 GB, all zero, compressed
# with zstd to a few kilobytes: read a row at a time, the strip is never
# held whole beside the picture.
python3 - <<'PY'
import struct, subprocess

width = height = 16000
strip = subprocess.run('head -c %d /dev/zero | zstd -q -c' % (width * height * 4), shell=True, check=True,
                       stdout=subprocess.PIPE).stdout
SHORT, LONG = 3, 4
data_at = 8
bits_at = data_at + len(strip)
ifd_at = bits_at + 8
entries = [(256, LONG, 1, width), (257, LONG, 1, height), (258, SHORT, 4, bits_at), (259, SHORT, 1, 50000),
           (262, SHORT, 1, 2), (273, LONG, 1, data_at), (277, SHORT, 1, 4), (278, LONG, 1, height),
           (279, LONG, 1, len(strip)), (284, SHORT, 1, 1), (338, SHORT, 1, 2)]
ifd = struct.pack('<H', len(entries))
for tag, kind, count, value in entries:
    inline = struct.pack('<HH', value, 0) if kind == SHORT and count == 1 else struct.pack('<I', value)
    ifd += struct.pack('<HHI', tag, kind, count) + inline
ifd += struct.pack('<I', 0)
with open('zstd_strip_bomb.tif', 'wb') as out:
    out.write(b'II*\0' + struct.pack('<I', ifd_at) + strip + struct.pack('<4H', 8, 8, 8, 8) + ifd)
PY

# HEIF and AVIF: grids, derivations and bitstreams heif-enc does not write,
# made of its files' items (heif_boxes.py). Hostile ones once cost
# gigabytes or tens of seconds in libheif; the others open.
"$im" -size 64x64 -depth 8 xc:'rgb(200,60,30)' PNG24:tile.png
"$im" -size 512x512 -depth 8 xc:'rgb(30,60,200)' PNG24:tile512.png
heif-enc -q 50 -o tile.heic tile.png >/dev/null
heif-enc -q 50 -A -o tile.avif tile.png >/dev/null
heif-enc -q 50 -o tile512.heic tile512.png >/dev/null
quadrant=0
for colour in 'rgb(255,0,0)' 'rgb(0,255,0)' 'rgb(0,0,255)' 'rgb(255,255,255)'; do
    "$im" -size 64x64 -depth 8 xc:"$colour" PNG24:quadrant.png
    heif-enc -q 90 -p chroma=444 -o "quadrant$((quadrant++)).heic" quadrant.png >/dev/null
done
"$im" -size 48x32 -depth 8 xc:'rgb(200,60,30)' \( -size 48x32 gradient:white-black \) -alpha off -compose CopyOpacity \
    -composite PNG32:alpha.png
heif-enc -q 90 -A -o alpha.avif alpha.png >/dev/null
scene 160 120 -depth 8 PNG24:scene.png
heif-enc -q 60 -t 48 -o "$out/thumbnail.heic" scene.png >/dev/null
PYTHONPATH="$out/.." python3 - "$out" <<'PY'
import sys
from heif_boxes import Item, read_heif, write_heif, ispe, grid_data, with_frame_size

corpus = sys.argv[1]

def coded(path):
    items, primary, _ = read_heif(path)
    return items[primary]

def grid(path, brand, tile, rows, columns, width, height, grid_ispe=None):
    """A grid of rows x columns of the tile item over width x height."""
    items = {1: Item(b'grid', [ispe(*(grid_ispe or (width, height)))], grid_data(rows, columns, width, height), True)}
    for i in range(rows * columns):
        items[2 + i] = tile(i)
    write_heif(path, brand, items, 1, [(b'dimg', 1, list(range(2, 2 + rows * columns)))])

tile, tile_avif, tile512 = coded('tile.heic'), coded('tile.avif'), coded('tile512.heic')
# The canvas 23040 x 23040 (2 GB at 4 bytes a pixel) while the grid's ispe says 64 x 64.
grid('grid_23040.heic', b'heic', lambda i: tile512, 45, 45, 23040, 23040, (64, 64))
# 19,881 tiles for a 512 x 512 picture: past the items cap.
grid('tiles_19881.heic', b'heic', lambda i: tile, 141, 141, 512, 512)
grid('tiles_19881.avif', b'avif', lambda i: tile_avif, 141, 141, 512, 512)
# 1089 tiles that cover 2112 x 2112 as they should: past the cap on decoders started.
grid("tiles_1089.heic", b"heic", lambda i: tile, 33, 33, 2112, 2112)
# Tiles that leave most of the canvas uncovered.
grid('grid_uncovered.heic', b'heic', lambda i: tile, 2, 2, 200, 200)
# Two identity derivations of each other.
write_heif('iden_loop.heic', b'heic', {1: Item(b'iden', [ispe(64, 64)]), 2: Item(b'iden', [ispe(64, 64)])}, 1,
           [(b'dimg', 1, [2]), (b'dimg', 2, [1])])
# An AV1 sequence header declaring 16384 x 16384 frames under an ispe of 64 x 64.
big = coded('tile.avif')
big.data = with_frame_size(big.data, 16384, 16384)
big.props = [p[:12] + with_frame_size(p[12:], 16384, 16384) if p[4:8] == b'av1C' else p for p in big.props]
big.props = [len(p).to_bytes(4, 'big') + p[4:] for p in big.props]
write_heif('coded_16384.avif', b'avif', {1: big}, 1, [])

# A 2 x 2 grid of red, green, blue and white tiles, trimmed to 120 x 100.
quadrants = [coded('quadrant%d.heic' % i) for i in range(4)]
grid(corpus + '/grid.heic', b'heic', lambda i: quadrants[i], 2, 2, 120, 100)
# Alpha whose item has no ispe box, as older encoders wrote it.
items, primary, refs = read_heif('alpha.avif')
alpha = next(source for kind, source, to in refs if kind == b'auxl')
items[alpha].props = [p for p in items[alpha].props if p[4:8] != b'ispe']
write_heif(corpus + '/alpha_no_ispe.avif', b'avif', items, primary, refs)
PY
rm -f tile.png tile512.png tile.heic tile.avif tile512.heic quadrant.png quadrant?.heic alpha.png alpha.avif scene.png
