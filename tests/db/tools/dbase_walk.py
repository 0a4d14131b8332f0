#!/usr/bin/env python3
"""An independent reader of dBASE III tables and NDX index files, written from the published
file layouts only (no code of ours). Prints what it reads so that a test can compare:

  dbase_walk.py table FILE FIELD   -> one line per record: "<recno>\t<deleted>\t<field hex>"
  dbase_walk.py index FILE         -> the header, then "<key hex>\t<recno>" in key order
"""
import struct
import sys


def read_table(path, field_name):
    data = open(path, 'rb').read()
    version = data[0]
    count, hlen, rlen = struct.unpack('<IHH', data[4:12])
    assert version in (0x03, 0x1A), version
    fields, pos, offset = {}, 32, 1
    while data[pos] != 0x0D:
        d = data[pos:pos + 32]
        name = d[:11].split(b'\0')[0].decode('ascii')
        assert chr(d[11]) == 'C'
        fields[name] = (offset, d[16])
        offset += d[16]
        pos += 32
    assert pos == hlen - 1, (pos, hlen)
    assert offset == rlen, (offset, rlen)
    assert len(data) == hlen + count * rlen + 1 and data[-1] == 0x1A
    start, width = fields[field_name]
    for n in range(1, count + 1):
        rec = data[hlen + (n - 1) * rlen: hlen + n * rlen]
        print('%d\t%d\t%s' % (n, rec[0] != 0x20, rec[start:start + width].hex()))


def read_index(path):
    data = open(path, 'rb').read()
    root, next_free = struct.unpack('<II', data[0:8])
    key_len, per_page, key_type, entry = struct.unpack('<HHHH', data[12:20])
    expr = data[24:512].split(b'\0')[0].decode('ascii')
    assert key_type == 0 and entry == (key_len + 3) // 4 * 4 + 8 and per_page == 508 // entry
    assert len(data) == 512 * next_free, (len(data), next_free)
    print('header\t%s\t%d\t%d' % (expr.strip(), key_len, per_page))
    seen = set()

    def walk(page):
        assert 0 < page < next_free and page not in seen, page
        seen.add(page)
        p = data[512 * page: 512 * (page + 1)]
        n = struct.unpack('<H', p[0:2])[0]
        assert n <= per_page
        leaf = struct.unpack('<I', p[4:8])[0] == 0
        for i in range(n):
            child, recno = struct.unpack('<II', p[4 + i * entry: 12 + i * entry])
            key = p[12 + i * entry: 12 + i * entry + key_len]
            if leaf:
                print('%s\t%d' % (key.hex(), recno))
            else:
                walk(child)
        if not leaf:
            walk(struct.unpack('<I', p[4 + n * entry: 8 + n * entry])[0])

    walk(root)


if __name__ == '__main__':
    if sys.argv[1] == 'table':
        read_table(sys.argv[2], sys.argv[3])
    else:
        read_index(sys.argv[2])
