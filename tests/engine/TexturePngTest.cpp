/*
 * Checks PNG encoding against a decoder that shares no code with the engine, and checks the pixel
 * cap on loading. The first test fills a texture, encodes it, lets a Python script unpack the file
 * into raw RGBA bytes and compares these with bytes built straight from the source pixels; then
 * the engine loads its own file again. The second test changes the texture cap and the log sink,
 * both of which are global, and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "tests/engine/TempDir.h"

namespace {

using namespace Engine;

// An independent PNG reader: checks signature, chunk CRCs, header and the zlib stream, undoes every
// row filter the format allows and writes the RGBA rows (top first) as raw bytes.
constexpr const char* kDecoder = R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
pos, idat, ihdr, types = 8, b'', None, []
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos + 4])
    kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
    crc, = struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])
    assert zlib.crc32(kind + body) == crc, 'crc of %r' % kind
    types.append(kind)
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    pos += 12 + n
assert types[0] == b'IHDR' and types[-1] == b'IEND' and pos == len(data), types
w, h, depth, color, comp, filt, lace = ihdr
assert (depth, color, comp, filt, lace) == (8, 6, 0, 0, 0), ihdr
raw, stride, out, prev = zlib.decompress(idat), w * 4, bytearray(), bytearray(w * 4)
assert len(raw) == h * (stride + 1), 'length'
for y in range(h):
    f, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = row[i - 4] if i >= 4 else 0
        b, c = prev[i], prev[i - 4] if i >= 4 else 0
        if f == 1: row[i] = (row[i] + a) & 255
        elif f == 2: row[i] = (row[i] + b) & 255
        elif f == 3: row[i] = (row[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        else: assert f == 0, 'filter %d' % f
    out += row
    prev = row
open(sys.argv[2], 'wb').write(struct.pack('>II', w, h) + bytes(out))
)";

// Reads the whole file unchanged. A file that cannot be opened gives an empty vector, which then
// fails the comparison instead of throwing.
std::vector<std::uint8_t> Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TexturePng, EncodesAStandardLosslessPictureThatLoadsBackEqual) {
    Engine::testing::TempDir dir;
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(dir.path() / "decode.py") << kDecoder;
    struct Case {
        int w, h;
    };
    // One pixel, a picture taller than wide, and rows long enough for the deflate to find runs.
    for (Case c : {Case{1, 1}, Case{3, 7}, Case{300, 40}}) {
        auto tex = Texture::Create(c.w, c.h);
        std::vector<Color32> px;
        // Mixes a repeated colour with changing ones, and varies alpha so that a lost or
        // premultiplied channel shows up. For i = 7 the pixel is (7, 1, 248, 100); for i = 10 it
        // is the fixed (10, 20, 30, 40).
        for (int i = 0; i < c.w * c.h; ++i)
            px.push_back(i % 5 == 0 ? Color32{10, 20, 30, 40}
                                    : Color32{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7),
                                              static_cast<std::uint8_t>(255 - i % 256),
                                              static_cast<std::uint8_t>(i % 3 * 100)});
        ASSERT_TRUE(tex->SetPixels32(px));
        std::vector<std::uint8_t> png = tex->EncodeToPNG();
        std::ofstream(dir.path() / "p.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::string cmd = "python3 '" + (dir.path() / "decode.py").string() + "' '" +
                          (dir.path() / "p.png").string() + "' '" + (dir.path() / "raw").string() + "'";
        // A failed assert in the script ends Python with a non-zero status, so a bad signature,
        // CRC, header or length stops the test here. It needs python3 on the path.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.w << "x" << c.h;

        // The engine keeps the bottom row first; the file starts at the top.
        std::vector<std::uint8_t> want;
        // Width and height as four big-endian bytes, the same prefix the script writes with '>II'.
        // A width of 300 becomes 0, 0, 1, 44.
        for (int v : {c.w, c.h})
            for (int shift = 24; shift >= 0; shift -= 8)
                want.push_back(static_cast<std::uint8_t>(v >> shift));
        for (int y = c.h - 1; y >= 0; --y)
            for (int x = 0; x < c.w; ++x) {
                // In the 3x7 case the first pixel expected is px[18], the start of row 6.
                Color32 p = px[static_cast<std::size_t>(y) * c.w + x];
                want.insert(want.end(), {p.r, p.g, p.b, p.a});
            }
        EXPECT_EQ(Slurp(dir.path() / "raw"), want) << c.w << "x" << c.h;

        // Starts at a size none of the cases uses, so the size checks prove that LoadImage takes
        // over the picture's dimensions.
        auto back = Texture::Create(2, 2);
        ASSERT_TRUE(back->LoadImage(png));
        EXPECT_EQ(back->width(), c.w);
        EXPECT_EQ(back->height(), c.h);
        EXPECT_EQ(back->pixels(), px);
    }
}

}  // namespace

namespace {

TEST(TexturePng, AnImageAboveTheSizeCapIsRefusedBeforeDecoding) {
    std::vector<std::string> errors;
    // Keeps errors alone, so messages of other levels cannot upset the count of one checked below.
    Engine::Log::SetSink([&](Engine::LogType t, std::string_view m, std::string_view) {
        if (t == Engine::LogType::Error) errors.emplace_back(m);
    });
    // A PNG signature and an IHDR claiming 12000 x 12000 RGBA, with no pixel data behind it.
    std::vector<std::uint8_t> header = {137,  80,   78,  71,  13,  10, 26, 10,   0,    0, 0,
                                        13,   'I',  'H', 'D', 'R', 0,  0,  0x2e, 0xe0, 0, 0,
                                        0x2e, 0xe0, 8,   6,   0,   0,  0,  0,    0,    0, 0};
    // Six pixels: one too many for a cap of 5 and exactly allowed by a cap of 6, which pins the
    // limit as inclusive.
    auto png = Engine::Texture::Create(3, 2)->EncodeToPNG();
    // The first row runs under this cap as it stands, so it relies on the cap being below the
    // 144,000,000 pixels the header claims.
    const auto saved = Engine::Texture::maxImagePixels();
    struct Case {
        const std::vector<std::uint8_t>* bytes;
        std::uint64_t cap;
        bool loads;
        const char* logged;
    } cases[] = {
        {&header, saved, false, "image of 12000x12000 refused"},
        {&png, 5, false, "image of 3x2 refused: above 5 pixels"},
        {&png, 6, true, nullptr},
    };
    for (const auto& c : cases) {
        errors.clear();
        Engine::Texture::SetMaxImagePixels(c.cap);
        auto t = Engine::Texture::Create(1, 1);
        EXPECT_EQ(t->LoadImage(*c.bytes), c.loads) << c.cap;
        if (c.logged) {
            ASSERT_EQ(errors.size(), 1u) << c.cap;
            EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
            EXPECT_EQ(t->width(), 1);  // untouched
        } else {
            // The texture began 1 pixel wide, so 3 shows that the picture really replaced it.
            EXPECT_EQ(t->width(), 3);
        }
    }
    Engine::Texture::SetMaxImagePixels(saved);
    Engine::Log::ResetSink();
}

}  // namespace
