#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: a few small files
each, made here so they can be remade. Pictures other than PNG come from ImageMagick and
exiftool when they are installed (the committed ones stay otherwise)."""
import os, shutil, struct, subprocess, tempfile, zlib

root = os.path.dirname(os.path.abspath(__file__))

def put(target, name, data):
    folder = os.path.join(root, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data.encode('latin-1') if isinstance(data, str) else data)

def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

def png(width, height, colour, depth=8, rows=None, text=(), interlace=0, extra=b''):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if rows is None:
        row = bytes((x * 37) & 0xFF for x in range((width * channels * depth + 7) // 8))
        rows = b''.join(bytes([y % 5]) + row for y in range(height))
    out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, interlace))
    for kind, body in text:
        out += chunk(kind, body)
    out += extra + chunk(b'IDAT', zlib.compress(rows, 1)) + chunk(b'IEND', b'')
    return out

URI = b'file:///pictures/Holiday%201.jpg'
keys = [(b'tEXt', b'Thumb::URI\0' + URI), (b'tEXt', b'Thumb::MTime\0' + b'1234567890'),
        (b'tEXt', b'Thumb::Size\0' + b'4096'), (b'tEXt', b'Thumb::Image::Width\0' + b'640'),
        (b'tEXt', b'Thumb::Image::Height\0' + b'480')]

# The thumbnail PNG reader: every colour type, the text chunk kinds, a split IDAT.
t = 'thumbnail_png_fuzz'
put(t, 'rgb', png(4, 3, 2, text=keys[:2]))
put(t, 'rgba-sub', png(3, 2, 6, rows=b''.join(b'\x01' + bytes(range(12)) for _ in range(2))))
put(t, 'grey-paeth', png(5, 2, 0, rows=b'\x04\x10\x20\x30\x40\x50' * 2))
put(t, 'grey-alpha-avg', png(2, 2, 4, rows=b'\x03\x01\x02\x03\x04' * 2))
put(t, 'palette', png(2, 2, 3, extra=chunk(b'PLTE', b'\xff\0\0\0\xff\0')))
put(t, 'rgb16', png(1, 1, 2, depth=16))
put(t, 'interlaced', png(2, 2, 2, interlace=1))
put(t, 'ztxt-itxt', png(1, 1, 0, text=[(b'zTXt', b'Comment\0\0' + zlib.compress(b'packed')),
                                       (b'iTXt', b'Title\0\1\0en\0Titel\0' + zlib.compress('Sommer \u00e9'.encode())),
                                       (b'tRNS', b'\0\1')]))
rows = b'\x02' + b'\x01\x02\x03' * 2
packed = zlib.compress(rows + rows)
split = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0)) + \
    chunk(b'IDAT', packed[:5]) + chunk(b'IDAT', packed[5:]) + chunk(b'IEND', b'')
put(t, 'split-idat', split)
# Findings kept as seeds: a header declaring 16384 x 16384 RGBA over a few bytes of data.
put(t, 'oversized-rgba', b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16384, 16384, 8, 6, 0, 0, 0)) +
    chunk(b'IDAT', zlib.compress(b'\0' * 100)) + chunk(b'IEND', b''))

# The cache keys: odd first byte plants a thumbnail, even one escapes a path.
t = 'thumbnail_cache_fuzz'
put(t, 'thumb-valid', b'\x01' + png(4, 4, 2, text=keys))
put(t, 'thumb-large-moved', b'\x07' + png(2, 2, 6, text=keys[:3]))
put(t, 'thumb-stale', b'\x01' + png(2, 2, 2, text=[(b'tEXt', b'Thumb::URI\0' + URI), (b'tEXt', b'Thumb::MTime\0 12')]))
put(t, 'thumb-itxt-keys', b'\x05' + png(1, 1, 0, text=[(b'iTXt', b'Thumb::URI\0\0\0\0\0' + URI),
                                                       (b'zTXt', b'Thumb::MTime\0\0' + zlib.compress(b'1234567890'))]))
# A thumbnail stamped one second later than the picture: taken for that time only.
put(t, 'thumb-next-second', b'\x01' + png(2, 2, 2, text=[(b'tEXt', b'Thumb::URI\0' + URI), (b'tEXt', b'Thumb::MTime\0' + b'1234567891')]))
put(t, 'path-plain', b'\x00/home/u/Pictures/a.jpg')
put(t, 'path-odd', b'\x02/tmp/a b%c#d?e[f]\xc3\xa9\xff\x01~.png')

# The picture readers: first byte picks the extension (0 jpg, 1 png, 2 gif, 3 bmp, 4 webp, 5 jpeg,
# 6 heic, 7 avif, 8 jxl, 9 tif, 10 dng).
t = 'picture_reader_fuzz'
put(t, 'png', b'\x01' + png(3, 2, 2))
put(t, 'png-as-jpg', b'\x00' + png(2, 2, 6))
# A finding kept as a seed: a 4 x 3 frame on a 14852 x 3 logical screen.
put(t, 'gif-wide-screen', b'\x02GIF89a\x04\x3a\x03\x00\xf1\x00\x00\xff\x00\x00\x00\x00\xff\x80\x00\x80\x00\x00\x00'
    b'\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02\x05\x84\x21\x29\xc1\x51\x00\x3b')
tools = shutil.which('convert') and shutil.which('exiftool')
if tools:
    with tempfile.TemporaryDirectory() as tmp:
        def make(name, spec, ext, *more):
            path = os.path.join(tmp, name + '.' + ext)
            subprocess.run(['convert', '-size', spec, 'gradient:red-blue', *more, path], check=True)
            return path
        def read(path):
            with open(path, 'rb') as f:
                return f.read()
        jpg = make('o6', '6x4', 'jpg', '-quality', '30', '-strip')
        subprocess.run(['exiftool', '-q', '-overwrite_original', '-Orientation#=6', jpg], check=True)
        put(t, 'jpeg-exif-rotated', b'\x00' + read(jpg))
        put(t, 'jpeg-progressive', b'\x00' + read(make('p', '5x3', 'jpg', '-interlace', 'JPEG', '-quality', '20', '-strip')))
        put(t, 'gif', b'\x02' + read(make('g', '4x3', 'gif', '-colors', '4')))
        put(t, 'bmp', b'\x03' + read(make('b', '3x2', 'bmp', '-type', 'TrueColor')))
        put(t, 'webp-lossy', b'\x04' + read(make('w', '4x4', 'webp', '-quality', '10')))
        put(t, 'webp-lossless', b'\x04' + read(make('wl', '3x3', 'webp', '-define', 'webp:lossless=true')))
        # The formats read by their own libraries: 6 heic, 7 avif, 8 jxl, 9 tif, 10 dng.
        def encoded(name, command, spec='8x6'):
            src = make(name + '-src', spec, 'png')
            out = os.path.join(tmp, name)
            if not shutil.which(command[0]):
                return None
            subprocess.run([a.replace('IN', src).replace('OUT', out) for a in command], check=True, capture_output=True)
            return read(out)
        heic = encoded('h.heic', ['heif-enc', '-q', '10', '-o', 'OUT', 'IN'])
        avif = encoded('a.avif', ['avifenc', '-s', '10', 'IN', 'OUT'])
        jxl = encoded('j.jxl', ['cjxl', 'IN', 'OUT', '-q', '30', '--quiet'])
        tif = read(make('t', '5x4', 'tif', '-compress', 'lzw'))
        dng = make('d', '6x4', 'tif')
        subprocess.run(['exiftool', '-q', '-overwrite_original', '-DNGVersion=1.4.0.0', '-Orientation#=8', dng], check=True)
        dng = read(dng)
        for byte, name, data in ((6, 'heic', heic), (7, 'avif', avif), (8, 'jxl', jxl), (9, 'tiff', tif), (10, 'dng', dng)):
            if data:
                put(t, name, bytes([byte]) + data)
                put('picture_headers_fuzz', name, data)
        # Six times larger than the box the first byte picks (16): decoded by the reduced-size
        # decoder of HEIF's codecs.
        for byte, name, command in ((6, 'heic-reduced', ['heif-enc', '-q', '10', '-o', 'OUT', 'IN']),
                                    (7, 'avif-reduced', ['avifenc', '-s', '10', 'IN', 'OUT'])):
            data = encoded(name + '.' + name[:4], command, '96x72')
            if data:
                put(t, name, bytes([byte]) + data)
        for name in ('jpeg-exif-rotated', 'png', 'gif-wide-screen', 'webp-lossy', 'webp-lossless', 'bmp'):
            with open(os.path.join(root, 'corpus', t, name), 'rb') as f:
                put('picture_headers_fuzz', name, f.read()[1:])
        icc = make('icc', '3x2', 'jpg', '-strip', '-profile', '/usr/share/color/icc/colord/sRGB.icc') \
            if os.path.exists('/usr/share/color/icc/colord/sRGB.icc') else None
        if icc:
            put('picture_headers_fuzz', 'jpeg-icc', read(icc))

# The collection document: header, categories, relative and Windows-form entries.
t = 'collection_fuzz'
put(t, 'relative', '\x03[Header]\r\nTitle=Holiday\r\nAuthor=u\r\n[Categories]\r\nCount=2\r\n1=Beach\r\n2=Town\r\n'
    '[Cat_Beach]\r\nCount=3\r\n1=Sub/a.jpg\r\n2=../up/b.jpg\r\n3=/abs/c.jpg\r\n'
    '[CRC_Beach]\r\nCount=3\r\n1=0000ABCD\r\n2=\r\n3=12345678\r\n[Check_Beach]\r\nCount=3\r\n1=42\r\n2=-1\r\n3=7\r\n'
    '[Properties_Beach]\r\nSubject=Sea\r\nURL=http://x\r\n[Notes_Beach]\r\nCount=1\r\n1=note\r\n')
put(t, 'windows', '\x01[Header]\r\nTitle=W\r\n[Header_Notes]\r\nCount=1\r\n1=n\r\n[Categories]\r\nCount=1\r\n1=Win\r\n'
    '[Cat_Win]\r\nCount=4\r\n1=C:\\Pictures\\a.jpg\r\n2=..\\b.jpg\r\n3=\\\\server\\share\\c.jpg\r\n4=.\\d\\..\\e.jpg\r\n'
    '[CHECK_Win]\r\nCount=9\r\n1=1\r\n')
put(t, 'not-a-collection', '\x00just text\r\n')

# Set and BrowseAdd files: first byte 0 set, 1 BrowseAdd; 2 imports, 4 relative entries.
t = 'sets_fuzz'
put(t, 'set', '\x02[Header]\r\nTitle=Summer\r\nAuthor=Generated from Kalmora Collection\r\n'
    '[Files]\r\nCount=4\r\n1=/etc/hostname|Fit||\r\n2=a.jpg|Fit||\r\n3= b c.jpg |Centre||\r\n4=no bar\r\n')
put(t, 'set-relative', '\x06[Files]\r\nCount=2\r\n1=/etc/passwd|Fit||\r\n2=./a.jpg|Fit||\r\n')
put(t, 'browseadd', '\x03[Images]\r\nCount=3\r\n1=/etc/hostname\r\n2=a.jpg\r\n3=missing.jpg\r\n')

# The tag file and the favourites of the settings file.
t = 'tags_fuzz'
put(t, 'tags', '\x00[TagRegistry]\r\nCount=3\r\n1=Family\r\n2=family\r\n3=Sea\r\n'
    '[Tag_Family]\r\nCount=2\r\n1=/p/a.jpg\r\n2=/p/b.jpg\r\n[Tag_Sea]\r\nCount=2\r\n1=/p/b.jpg\r\n2= /p/c.jpg \r\n'
    '[Favorites]\r\nCount=2\r\n1=/pictures/Summer/\r\n2=/p/\r\n')
put(t, 'tidy', '\x01[TagRegistry]\r\nCount=1\r\n1=A\r\n[Tag_A]\r\nCount=4\r\n1=/x/1.jpg\r\n2=/x/2.jpg\r\n3=/x/3.jpg\r\n4=\r\n')
put(t, 'move', '\x06[TagRegistry]\r\nCount=2\r\n1=A\r\n2=B\r\n[Tag_A]\r\nCount=2\r\n1=/x/1.jpg\r\n2=/moved/6.jpg\r\n'
    '[tag_b]\r\nCount=1\r\n1=/x/1.jpg\r\n')

# Text lists.
t = 'text_list_fuzz'
put(t, 'crlf', '/home/u/a.jpg\r\n/home/u/b c.jpg\r\n')
put(t, 'mixed', '  /a\t\r\r\n\n\x01/b\x00c\x7f\n/last')

# The rename journal.
t = 'rename_journal_fuzz'
put(t, 'finished', 'KalmoraRenameJournal 1\nR/a/x.jpg\0/a/y.jpg\0R/a/1\0/a/2\0FE')
put(t, 'cut-short', 'KalmoraRenameJournal 1\nR/a/x.jpg\0/a/y.jpg\0R/a/half')
put(t, 'damaged', 'KalmoraRenameJournal 1\nFFR\0\0Q')
