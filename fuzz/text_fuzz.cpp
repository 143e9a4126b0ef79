// UTF-16 / byte-order-mark text decoding: the input is read as a file in every encoding the file helpers
// know, and run through the UTF-8/UTF-16 converters. Nothing may crash or read out of bounds.
#include <cstdint>
#include <string>

#include "FuzzTemp.h"
#include "foundation/FileManager.h"
#include "foundation/Utf16Text.h"

using Tools::Encoding;
using Tools::FileManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzzkit::WriteInput("text.txt", data, size);
    for (Encoding e : {Encoding::Default, Encoding::UTF8, Encoding::UTF8BOM, Encoding::Unicode,
                       Encoding::BigEndianUnicode})
        FileManager::ReadFileTextByEncode(file, e);
    FileManager::ReadFileText(file, true);
    FileManager::ReadFileText(file, false);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string clean = Zentho::util::SanitizeUtf8(bytes);
    Zentho::util::Utf16ToUtf8(Zentho::util::Utf8ToUtf16(clean));
    Zentho::util::Utf16Length(clean);
    Zentho::util::Utf8ToUtf16(bytes);
    return 0;
}
