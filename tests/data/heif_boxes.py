"""Reads and writes the boxes of HEIF and AVIF files, for make_corpus.sh: the items of a file that
libheif's heif-enc wrote, changed and written again, so the corpus has grids, derivations and
bitstreams no encoder here writes."""
import struct

def box(kind, payload):
    return struct.pack('>I', 8 + len(payload)) + kind + payload

def full(kind, version, flags, payload):
    return box(kind, struct.pack('>I', version << 24 | flags) + payload)

def children(data):
    """(kind, payload) of the boxes laid end to end in data."""
    out, at = [], 0
    while at < len(data):
        size, kind = struct.unpack('>I4s', data[at:at + 8])
        out.append((kind, data[at + 8:at + size]))
        at += size
    return out

def child(data, kind):
    return next(p for k, p in children(data) if k == kind)

class Item:
    def __init__(self, kind, props=(), data=b'', in_idat=False):
        self.kind, self.props, self.data, self.in_idat = kind, list(props), data, in_idat

def read_heif(path):
    """The items of a file libheif's heif-enc wrote: {id: Item}, primary; properties kept as whole boxes."""
    data = open(path, 'rb').read()
    meta = child(data, b'meta')[4:]
    items = {}
    for kind, infe in children(child(meta, b'iinf')[6:]):
        item_id, _, item_type = struct.unpack('>HH4s', infe[4:12])
        items[item_id] = Item(item_type)
    iprp = child(meta, b'iprp')
    props = [struct.pack('>I', 8 + len(p)) + k + p for k, p in children(child(iprp, b'ipco'))]
    ipma = child(iprp, b'ipma')
    flags = struct.unpack('>I', ipma[:4])[0] & 1
    count, at = struct.unpack('>I', ipma[4:8])[0], 8
    for _ in range(count):
        item_id, n = struct.unpack('>HB', ipma[at:at + 3])
        at += 3
        for _ in range(n):
            if flags:
                index = struct.unpack('>H', ipma[at:at + 2])[0] & 0x7FFF
                at += 2
            else:
                index = ipma[at] & 0x7F
                at += 1
            items[item_id].props.append(props[index - 1])
    iloc = child(meta, b'iloc')
    version = iloc[0]

    def number(at, size):
        return int.from_bytes(iloc[at:at + size], 'big'), at + size
    offset_size, length_size, base_size = iloc[4] >> 4, iloc[4] & 15, iloc[5] >> 4
    count, at = struct.unpack('>H', iloc[6:8])[0], 8
    for _ in range(count):
        item_id, at = number(at, 2)
        method = 0
        if version >= 1:
            method, at = number(at, 2)
            method &= 15
        at += 2
        base, at = number(at, base_size)
        extents, at = number(at, 2)
        chunks = []
        for _ in range(extents):
            offset, at = number(at, offset_size)
            length, at = number(at, length_size)
            chunks.append((base + offset, length))
        source = child(meta, b'idat') if method == 1 else data
        items[item_id].data = b''.join(source[o:o + n] for o, n in chunks)
        items[item_id].in_idat = method == 1
    primary = struct.unpack('>H', child(meta, b'pitm')[4:6])[0]
    refs = []
    iref = [p for k, p in children(meta) if k == b'iref']
    if iref:
        for kind, ref in children(iref[0][4:]):
            source, n = struct.unpack('>HH', ref[:4])
            refs.append((kind, source, list(struct.unpack('>%dH' % n, ref[4:4 + 2 * n]))))
    return items, primary, refs

def ispe(width, height):
    return full(b'ispe', 0, 0, struct.pack('>II', width, height))

def grid_data(rows, columns, width, height):
    wide = width > 65535 or height > 65535
    return struct.pack('>BBBB', 0, 1 if wide else 0, rows - 1, columns - 1) + \
        struct.pack('>II' if wide else '>HH', width, height)

def write_heif(path, brand, items, primary, refs):
    """items: {id: Item}; refs: [(kind, from, [to])]. Identical data is stored once."""
    ids = sorted(items)
    props, prop_index = [], {}
    for i in ids:
        for p in items[i].props:
            if p not in prop_index:
                props.append(p)
                prop_index[p] = len(props)
    wide_ids = max(ids) > 65535
    idw = 'I' if wide_ids else 'H'
    iinf = full(b'iinf', 1 if wide_ids else 0, 0,
                struct.pack('>' + ('I' if wide_ids else 'H'), len(ids)) +
                b''.join(full(b'infe', 3 if wide_ids else 2, 0,
                              struct.pack('>' + idw + 'H4s', i, 0, items[i].kind) + b'\0') for i in ids))
    ipma_entries = b''.join(struct.pack('>' + idw + 'B', i, len(items[i].props)) +
                            b''.join(struct.pack('>H', 0x8000 | prop_index[p]) for p in items[i].props)
                            for i in ids if items[i].props)
    ipma = full(b'ipma', 1 if wide_ids else 0, 1,
                struct.pack('>I', sum(1 for i in ids if items[i].props)) + ipma_entries)
    iprp = box(b'iprp', box(b'ipco', b''.join(props)) + ipma)
    iref = full(b'iref', 1 if wide_ids else 0, 0, b''.join(
        box(kind, struct.pack('>' + idw + 'H', source, len(to)) + struct.pack('>%d%s' % (len(to), idw), *to))
        for kind, source, to in refs)) if refs else b''
    idat, mdat, placed = b'', b'', {}
    where = {}
    for i in ids:
        item = items[i]
        if item.in_idat:
            where[i] = (1, len(idat), len(item.data))
            idat += item.data
        else:
            if item.data not in placed:
                placed[item.data] = len(mdat)
                mdat += item.data
            where[i] = (0, placed[item.data], len(item.data))
    ftyp = box(b'ftyp', brand + b'\0\0\0\0' + b'mif1' + brand + b'miaf')
    def meta(mdat_start):
        assert not wide_ids
        iloc = full(b'iloc', 1, 0, struct.pack('>BBH', 0x44, 0, len(ids)) + b''.join(
            struct.pack('>HHHHII', i, where[i][0], 0, 1,
                        where[i][1] + (mdat_start if where[i][0] == 0 else 0), where[i][2]) for i in ids))
        return full(b'meta', 0, 0, full(b'hdlr', 0, 0, b'\0\0\0\0pict' + b'\0' * 13) +
                    full(b'pitm', 0, 0, struct.pack('>H', primary)) + iinf + iref + iprp + iloc +
                    (box(b'idat', idat) if idat else b''))
    start = len(ftyp) + len(meta(0)) + 8
    open(path, 'wb').write(ftyp + meta(start) + box(b'mdat', mdat))

def obus(data):
    """(header bytes, payload) of each OBU, all with size fields."""
    out, at = [], 0
    while at < len(data):
        header = data[at]
        head_len = 2 if header & 4 else 1
        head = data[at:at + head_len]
        at += head_len
        size, shift = 0, 0
        while True:
            byte = data[at]
            at += 1
            size |= (byte & 127) << shift
            shift += 7
            if not byte & 128:
                break
        out.append((head, data[at:at + size]))
        at += size
    return out

def leb128(value):
    out = b''
    while True:
        byte = value & 127
        value >>= 7
        out += bytes([byte | (128 if value else 0)])
        if not value:
            return out

def resized_sequence_header(payload, width, height):
    """The sequence header OBU payload declaring width x height as its largest frame."""
    bits = ''.join(format(b, '08b') for b in payload)
    at = 0
    def take(n):
        nonlocal at
        value = int(bits[at:at + n], 2) if n else 0
        at += n
        return value
    take(3); take(1)
    if take(1):  # reduced still picture header
        take(5)
    else:
        assert not take(1), 'timing info'
        initial_delay = take(1)
        for _ in range(take(5) + 1):
            take(12)
            if take(5) > 7:
                take(1)
            if initial_delay and take(1):
                take(4)
    start = at
    width_bits, height_bits = take(4) + 1, take(4) + 1
    take(width_bits); take(height_bits)
    rest = bits[at:].rstrip('0')[:-1]  # without the trailing one and its padding
    new = bits[:start] + format(15, '04b') + format(15, '04b') + format(width - 1, '016b') + \
        format(height - 1, '016b') + rest + '1'
    new += '0' * (-len(new) % 8)
    return bytes(int(new[i:i + 8], 2) for i in range(0, len(new), 8))

def with_frame_size(data, width, height):
    """OBUs with each sequence header declaring width x height."""
    out = b''
    for head, payload in obus(data):
        if (head[0] >> 3) & 15 == 1:
            payload = resized_sequence_header(payload, width, height)
        out += bytes([head[0] | 2]) + head[1:] + leb128(len(payload)) + payload
    return out
