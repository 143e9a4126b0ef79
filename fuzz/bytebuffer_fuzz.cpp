// The script-side byte reader over outside bytes: the first byte's bits pick a run of reads, the rest is the
// buffer. A read past the end throws; nothing else may go wrong.
#include <cstdint>
#include <exception>
#include <vector>

#include "runtime/lua/ByteBuffer.h"

using ZenthoBind::ByteBuffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t plan = data[0];
    ByteBuffer buf(std::vector<uint8_t>(data + 1, data + size));
    for (int step = 0; step < 64; ++step) {
        try {
            switch ((plan + step * 3 + (step < static_cast<int>(size) ? data[step % size] : 0)) % 8) {
                case 0:
                    (void)buf.ReadByte();
                    break;
                case 1:
                    (void)buf.ReadShort();
                    break;
                case 2:
                    (void)buf.ReadInt();
                    break;
                case 3:
                    (void)buf.ReadLong();
                    break;
                case 4:
                    (void)buf.ReadFloat();
                    break;
                case 5:
                    (void)buf.ReadDouble();
                    break;
                case 6:
                    (void)buf.ReadString();
                    break;
                case 7:
                    (void)buf.ReadBytes();
                    break;
            }
        } catch (const std::exception&) {
            break;
        }
    }
    try {
        (void)buf.ToBytes();
        buf.Close();
        (void)buf.ReadByte();
    } catch (const std::exception&) {
    }
    return 0;
}
