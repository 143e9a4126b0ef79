// Drives the byte-buffer readers and writers with a script taken from the input: the first half chooses
// operations, the second half is the buffer. Short reads must answer their zero values and keep the
// position; the position/end/capacity invariant must hold after every step.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/BitStream.h"
#include "foundation/ByteArray.h"

namespace {
// Aborts instead of using assert, so a failed check still ends the run in a build with NDEBUG, and
// the fuzzer keeps the input.
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An odd size gives the spare byte to the buffer: 5 bytes make 2 operations and a 3-byte
    // buffer. With 0 or 1 byte no step runs.
    const size_t half = size / 2;
    const uint8_t* ops = data;
    std::vector<uint8_t> buf(data + half, data + size);
    Zentho::util::ByteArray b(buf);
    BitStream bs;
    bs.SetBytes(buf);
    for (size_t i = 0; i < half; ++i) {
        // Both values must be taken before the switch, because the short-read checks compare the
        // state after a read with them.
        const int before = b.position();
        const int remaining = b.size();
        // One byte carries both the operation and its argument: the remainder by 20 picks the
        // case, the quotient (0 to 12) is a length or count. Byte 232 gives case 12 with argument
        // 11.
        switch (ops[i] % 20) {
            case 0:
                (void)b.readByte();
                break;
            case 1:
                (void)b.readShort();
                break;
            case 2:
                (void)b.readUnsignedShort();
                break;
            case 3:
                // The || skips the read when 4 or more bytes remain, so this step exercises only
                // the short read: with 3 left it must return 0 and not move.
                Check(remaining >= 4 || (b.readInt() == 0 && b.position() == before));
                break;
            case 4:
                (void)b.readUnsignedInt();
                break;
            case 5:
                Check(remaining >= 8 || (b.readUnsignedLong() == 0 && b.position() == before));
                break;
            case 6:
                (void)b.readFloat();
                break;
            case 7:
                (void)b.readUTF();
                break;
            case 8:
                (void)b.readUTFBytes(ops[i] / 20);
                break;
            case 9:
                b.rearrange();
                break;
            case 10:
                // The cast selects the overload of write; the next case sends the same value
                // through the 64-bit one.
                b.write(static_cast<int32_t>(ops[i]));
                break;
            case 11:
                b.write(static_cast<uint64_t>(ops[i]));
                break;
            case 12:
                b.writeString("text", ops[i] / 20);
                break;
            case 13:
                b.write(std::vector<uint8_t>(ops[i] / 20, 7));
                break;
            case 14:
                (void)bs.ReadByte();
                break;
            case 15:
                (void)bs.ReadUShort();
                break;
            case 16:
                (void)bs.ReadInt();
                break;
            case 17:
                (void)bs.ReadString();
                break;
            case 18:
                (void)bs.IsEOF();
                break;
            case 19:
                b.reset();
                break;
        }
        // Checked inside the loop, so a failure points to the operation just run.
        Check(0 <= b.position() && b.position() <= b.end() && b.end() <= b.capacity());
    }
    return 0;
}
