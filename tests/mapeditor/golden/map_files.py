#!/usr/bin/env python3
"""Writes the expected bytes of the editor's map files for the fixture map of MapFilesTest.cpp, straight
from the file layouts with struct, into the folder given as the first argument."""
import os
import struct
import sys

W = H = 50
RW, RH = W + 8, H + 8
MAX_INDEX = RW * RH + RW


def index(x, y):
    if 0 <= x < W and 0 <= y < H:
        return x + y * W
    return (x + 4) + RW * (y + 4) + MAX_INDEX


def i32(v):
    return struct.pack('<i', v)


def u8(v):
    return struct.pack('<B', v & 0xFF)


def text(s):
    b = s.encode('utf-8')
    return struct.pack('<H', len(b)) + b + b'\0'


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def hundredths(v):
    import math
    return int(math.floor(f32(f32(v) * f32(100.0))))


# The fixture: (x, y) -> fields; every other cell is plain land type 1.
cells = {
    (0, 0): dict(state=1, county=2),
    (1, 0): dict(res=5),
    (2, 0): dict(hill='h1'),
    (3, 0): dict(river=True, riverTypes=[1, 2, 3, 4]),
    (4, 0): dict(road=(7, 1, 0)),
    (5, 0): dict(land=2, mask=(2, [5, 6, 7, 8])),
    (6, 0): dict(res=201),
    (7, 0): dict(hill='', res=9),
    (8, 0): dict(res=4, road=(3, 0, 1)),
    (-1, -1): dict(land=3),
}


def record(x, y, with_road):
    c = cells.get((x, y), {})
    out = u8(c.get('state', 0)) + u8(c.get('county', 0)) + u8(c.get('land', 1))
    if 'hill' in c:
        return out + u8(3) + text(c['hill'])
    if c.get('river'):
        return out + u8(2)
    if 'res' in c:
        return out + u8(1) + u8(c['res'])
    if with_road and 'road' in c:
        return out + u8(4)
    return out + u8(0)


def put(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def save_set(out):
    body = i32(W) + i32(H) + u8(1)
    river, road, edge = [], [], []
    for y in range(-4, H + 4):
        for x in range(-4, W + 4):
            body += record(x, y, False)
            c = cells.get((x, y), {})
            if c.get('river'):
                river.append(i32(index(x, y)) + b''.join(u8(t) for t in c['riverTypes']))
            if 'mask' in c:
                edge.append(i32(index(x, y)) + u8(c['mask'][0]) + b''.join(u8(t) for t in c['mask'][1]))
            if 'road' in c:
                pic, mx, my = c['road']
                road.append(i32(index(x, y)) + u8(pic) + u8(mx) + u8(my))
    put(out, 'm.bytes', body)
    put(out, 'm_river.bytes', i32(len(river)) + b''.join(river))
    put(out, 'm_road.bytes', i32(len(road)) + b''.join(road))
    put(out, 'm_landEdge.bytes', i32(len(edge)) + b''.join(edge))
    deco = [(3, 1.239, -0.001, 0.5, 1.0)]
    put(out, 'm_decorate.bytes', i32(len(deco)) + b''.join(
        i32(d[0]) + b''.join(i32(hundredths(v)) for v in d[1:]) for d in deco))


def client(out):
    put(out, 'm.bytes', i32(W) + i32(H) + i32(50))
    mx, my = W // 50, H // 50

    def bounds(c, size, maxc):
        if c == -1:
            return -4, 0
        if c == maxc:
            return size, size + 4
        return 50 * c, min(size, 50 * c + 50)
    for cx in range(-1, mx + 1):
        for cy in range(-1, my + 1):
            x0, x1 = bounds(cx, W, mx)
            y0, y1 = bounds(cy, H, my)
            data = i32(x0) + i32(x1) + i32(y0) + i32(y1)
            for y in range(y0, y1):
                for x in range(x0, x1):
                    data += record(x, y, True)
            put(out, 'm_%d.bytes' % index(cx, cy), data)


def server(out):
    base = i32(W) + i32(H)
    forts = []
    for y in range(H):
        for x in range(W):
            c = cells.get((x, y), {})
            if 'hill' in c:
                kind, value = 3, 0
            elif c.get('river'):
                kind, value = 2, 0
            elif c.get('res') == 201:
                kind, value = 0, 101
                forts.append(i32(x) + i32(y))
            elif 'res' in c:
                kind, value = 1, c['res']
            else:
                kind, value = 0, 101
            base += u8(c.get('state', 0)) + u8(c.get('county', 0)) + u8(kind) + u8(value)
    put(out, 'Server.bytes', base)
    put(out, 'Server_fort.bytes', i32(len(forts)) + b''.join(forts))
    # Building "12" at (10, 10) over (10, 10), (11, 10); the "0" building is left out.
    put(out, 'Server_building.bytes', i32(10) + i32(10) + i32(12) + i32(2) + i32(10) + i32(10) + i32(11) + i32(10))
    put(out, 'Server_dock.bytes', i32(30) + i32(30) + i32(5) + u8(1) + i32(30) + i32(30) + u8(1) + i32(31) + i32(30))
    # Areas met in the order (1,2), (3,1), (1,5): state 1 holds county 2's point then county 5's.
    born = u8(2)
    born += u8(1) + i32(2) + i32(1) + i32(1) + u8(2) + i32(1) + i32(1) + i32(2) + i32(1) + i32(7) + i32(7) + u8(0)
    born += u8(3) + i32(1) + i32(5) + i32(5) + u8(0)
    put(out, 'Server_BornPoint.bytes', born)
    camp = i32(1) + i32(3) + i32(40) + i32(40) + i32(2)
    camp += i32(1) + i32(9) + i32(1) + i32(41) + i32(40)
    camp += i32(1) + i32(42) + i32(40) + i32(3) + i32(2)
    camp += i32(1) + i32(2) + i32(43) + i32(40) + i32(44) + i32(40) + i32(1)
    put(out, 'Server_yijun.bytes', camp)


if __name__ == '__main__':
    root = sys.argv[1]
    save_set(os.path.join(root, 'save'))
    client(os.path.join(root, 'client'))
    server(os.path.join(root, 'server'))
