#!/usr/bin/env python3
"""Writes the sample data folder of the map editor: the configuration set "common", a few unit templates,
a brush and the land tiles, the decoration catalogue and layout, and the saved 100 x 100 map "sample". The files are written from their
layouts with struct and zlib, not by the editor. Run once from this folder; the output is committed."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
W = H = 100
RW, RH = W + 8, H + 8
MAX_INDEX = RW * RH + RW


def index(x, y):
    if 0 <= x < W and 0 <= y < H:
        return x + y * W
    return (x + 4) + RW * (y + 4) + MAX_INDEX


def i32(v):
    return struct.pack('<i', v)


def u8(v):
    return struct.pack('<B', v)


def text(s):
    b = s.encode('utf-8')
    return struct.pack('<H', len(b)) + b + b'\0'


def put(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, str):
        data = data.encode('utf-8')
    with open(path, 'wb') as f:
        f.write(data)


def png(width, height, rgba):
    """One colour, or a function (x, y) -> RGBA for each pixel (y = 0 the top row)."""
    pixel = rgba if callable(rgba) else (lambda x, y: rgba)
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def points(ps):
    return '[' + ','.join('{"x":%d,"y":%d}' % p for p in ps) + ']'


def config_set():
    head = 'header\ncomment\ncolumns\n'
    put('MapEditor/MapsConfig/common/resConfig.csv',
        head + '101,101,open space,0,0,open\n1,1,farm,1,0,farm\n2,2,wood,1,0,wood\n201,201,fort,1,0,fort\n')
    put('MapEditor/MapsConfig/common/resLib.csv', head + '1,1,1,20\n1,2,2,20\n')
    put('MapEditor/MapsConfig/common/bornPointRes.csv', head + '1,1,2\n2,1,2\n')


def templates():
    base = ('"name":"%s","unitType":%d,"idName":"%s","imgName":"%s","selectPoints":%s,"selectPointsOnMap":%s,'
            '"minX":0,"minY":0')
    foot = points([(0, 0), (1, 0)])
    put('Res/MapConfig/unit/building/zhucheng.txt',
        '{"offsetX":0,"offsetY":0,"scaleX":1,"scaleY":1,"configId":"1","width":2,"height":1,"center":{"x":0,"y":0},'
        + base % ('zhucheng', 1, 'zhucheng', 'zhucheng', foot, foot) + '}')
    one = points([(0, 0)])
    put('Res/MapConfig/unit/hill/hill1.txt',
        '{"offsetX":0,"offsetY":0,"scaleX":1,"scaleY":1,"size":1,"landType":1,"width":1,"height":1,'
        '"center":{"x":0,"y":0},' + base % ('hill1', 3, 'hill1', 'hill1', one, one) + '}')
    put('Res/MapConfig/unit/dock/dock1.txt',
        '{"width":2,"height":1,"configId":"0","name":"dock1","idName":"dock1","center":{"x":0,"y":0},'
        '"selectPoints":%s,"selectPointsOnMap":%s,"riverPoints":%s,"riverPointsOnMap":%s,'
        '"imgName1":"dock1","imgName2":"","offsetX1":0,"offsetY1":0,"scaleX1":1,"scaleY1":1,'
        '"offsetX2":0,"offsetY2":0,"scaleX2":1,"scaleY2":1}' % (one, one, points([(1, 0)]), points([(1, 0)])))


def pictures():
    # Brush 0: a round dab, opaque inside its radius, fading over its last pixel.
    size = 16

    def dab(x, y):
        d = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5
        return (255, 255, 255, max(0, min(255, int(round((size / 2 - d) * 255)))))
    put('MapEditor/EditorResources/brush/brush0.png', png(size, size, dab))
    # The four land layers' tiles. The reader tells the format by content, so PNG bytes serve under the
    # ".jpg" names the editor looks for.
    for n, rgb in ((1, (150, 120, 80)), (2, (70, 140, 60)), (3, (60, 90, 170)), (4, (200, 200, 190))):
        put('Res/rawtexture/lands/land%d.jpg' % n, png(8, 8, rgb + (255,)))


def decorations():
    put('Res/MapConfig/unit/decorate/decorate.txt',
        '{"data":[{"id":1,"folder":"tree","name":"tree1","path":"decorate/tree1"},'
        '{"id":2,"folder":"stone","name":"stone1","path":"decorate/stone1"}]}')
    layer = '%d:{"layerId":%d,"width":10,"height":10,"tilingX":116,"tilingY":58,"itemDataList":%s}'
    items = ('[{"decorateId":1,"posX":20,"posY":10,"angle":0,"scale":1,"mirror":1},'
             '{"decorateId":2,"posX":60,"posY":30,"angle":15,"scale":0.8,"mirror":-1}]')
    put('ToolConfig/LandDecorateConfig.txt',
        '{"layers":{' + ','.join([layer % (0, 0, items), layer % (1, 1, 'null'), layer % (2, 2, 'null')]) + '}}')


def sample():
    m = 'MapEditor/MapsConfig/client/sample/sample'
    hills = {(40, 40): 'hill1', (41, 40): 'hill1'}
    res = {(10, 10): 1, (12, 10): 2, (14, 10): 201, (16, 12): 1}
    river = {(x, 30) for x in range(55, 70)}
    road = {(x, 50) for x in range(20, 30)}
    body = i32(W) + i32(H) + u8(1)
    river_entries, road_entries, edge_entries = [], [], []
    for y in range(-4, H + 4):
        for x in range(-4, W + 4):
            inside = 0 <= x < W and 0 <= y < H
            state = 1 if inside else 0
            county = (1 if x < 50 else 2) if inside else 0
            rec = u8(state) + u8(county) + u8(1)
            if (x, y) in hills:
                rec += u8(3) + text(hills[(x, y)])
            elif (x, y) in river:
                rec += u8(2)
            elif (x, y) in res:
                rec += u8(1) + u8(res[(x, y)])
            else:
                rec += u8(0)
            body += rec
            if (x, y) in river:
                river_entries.append(i32(index(x, y)) + bytes([3, 3, 12, 12]))
            if (x, y) in road:
                road_entries.append(i32(index(x, y)) + u8(1) + u8(0) + u8(0))
    put(m + '.bytes', body)
    put(m + '_river.bytes', i32(len(river_entries)) + b''.join(river_entries))
    put(m + '_road.bytes', i32(len(road_entries)) + b''.join(road_entries))
    put(m + '_landEdge.bytes', i32(len(edge_entries)) + b''.join(edge_entries))
    put(m + '_land.png', png(RW, RH, (255, 0, 0, 255)))
    put(m + '_area.txt',
        '{"bigareas":{1:{"id":1,"name":"north","smallAreas":{'
        '1:{"bigAreaId":1,"id":1,"name":"west","r":0.8,"g":0.2,"b":0.2,"a":1},'
        '2:{"bigAreaId":1,"id":2,"name":"east","r":0.2,"g":0.2,"b":0.8,"a":1}}}}}')
    building = '{"id":1,"configId":"1001","x":20,"y":20,"area":%s,"idName":"zhucheng"}' % points([(20, 20), (21, 20)])
    spare = '{"id":2,"configId":"0","x":24,"y":20,"area":%s,"idName":"zhucheng"}' % points([(24, 20), (25, 20)])
    # The pier in odd column 61 and the template's even centre: its river offset (1, 0) lands one row lower,
    # on river cell (62, 30).
    dock = '{"id":1,"configId":"2001","x":61,"y":29,"area":%s,"river":%s,"idName":"dock1"}' % (
        points([(61, 29)]), points([(62, 30)]))
    put(m + '_building.txt', '{"buildingDict":{%d:%s,%d:%s},"dockDict":{%d:%s}}' % (
        index(20, 20), building, index(24, 20), spare, index(61, 29), dock))
    # World positions (hundredths) of the centres of cells (20, 10) and (60, 30) in the editor's projection
    # (cell outline 3.18 x 1.6): both in decoration block 0.
    decos = [(1, 1573, -2390, 0, 100), (2, 4720, -7171, 1500, 80)]
    put(m + '_decorate.bytes', i32(len(decos)) + b''.join(b''.join(i32(v) for v in d) for d in decos))

    def mp(x, y):
        return '{"index":%d,"x":%d,"y":%d}' % (index(x, y), x, y)
    put(m + '_yijun.txt',
        '{"data":[{"configId":1,"pos":%s,"radius":3,"buildings":[{"pos":%s,"buildingType":9,"buildingLevel":1}],'
        '"stayPoints":[{"pos":%s,"dir":2,"level":1}],"patrolList":[{"id":1,"pointList":[{"id":1,"pos":%s},'
        '{"id":2,"pos":%s}],"level":1}],"modelName":"yijunjidi"}]}' % (
            mp(80, 80), mp(81, 80), mp(80, 81), mp(78, 80), mp(82, 80)))
    put(m + '_save.txt',
        '{"bornPointSpaceX":7,"bornPointSpaceY":7,"bornAreaStr":"1:1,2","secBornPointSpaceX":3,'
        '"secBornPointSpaceY":4,"secBornAreaStr":"1:1,2","resConfigName":"common"}')


if __name__ == '__main__':
    config_set()
    templates()
    pictures()
    decorations()
    sample()
