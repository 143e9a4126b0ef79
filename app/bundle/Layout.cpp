// zentho-bundle layout SRC OUT VERSION: lays a folder of resources out as a package or CDN tree by resource
// id. Every file of SRC (by its relative path, the resource name) goes to OUT/<id[0]>/<id> with id = the MD5
// of the name; OUT/ver_data.dat is the zlib-compressed list ("id,ck,len,tp" records joined by "|") and
// OUT/ver_data.info is "<MD5 of ver_data.dat>,VERSION". ".lua" files are LUA entries, scrambled with the
// Lua key as the client reads them; ".vexa3d" files UI; the rest DATA. `ck` is the MD5 of the stored bytes.
// Options `--down PREFIX` (repeatable) make the ".vexa3d" files whose name starts with PREFIX UI_DOWM
// entries: background downloads that the hot update leaves out.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/bundle/Layout.h"
#include "assets/AssetLoader2.h"
#include "foundation/CommonUtil.h"

namespace fs = std::filesystem;
using Zentho::util::CommonUtil;

namespace {
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
bool WriteAll(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}
}  // namespace

int RunLayout(int argc, char** argv) {
    std::vector<std::string> down;
    for (int i = 4; i < argc; i += 2) {
        if (std::string(argv[i]) != "--down" || i + 1 >= argc || !*argv[i + 1]) {
            argc = 0;
            break;
        }
        down.emplace_back(argv[i + 1]);
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: zentho-bundle layout SRC OUT VERSION [--down PREFIX]...\n");
        return 2;
    }
    const fs::path src = argv[1], out = argv[2];
    const std::string version = argv[3];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        std::fprintf(stderr, "zentho-bundle layout: %s is no folder\n", argv[1]);
        return 2;
    }
    if (version.size() < 10 || version.find_first_of(",|\n") != std::string::npos) {
        std::fprintf(
            stderr,
            "zentho-bundle layout: the version wants at least 10 characters and no , | or line feed\n");
        return 2;
    }
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(src))
        if (e.is_regular_file()) names.push_back(fs::relative(e.path(), src).generic_string());
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& name : names) {
        std::string bytes = ReadAll(src / name);
        const std::string id = CommonUtil::Md5Sum(std::string_view(name));
        const std::string ext = fs::path(name).extension().string();
        const bool background = std::any_of(down.begin(), down.end(), [&](const std::string& prefix) {
            return name.compare(0, prefix.size(), prefix) == 0;
        });
        const int tp = ext == ".lua" ? 2 : ext == ".vexa3d" ? (background ? 7 : 3) : 1;
        if (tp == 2)
            Zentho::Sys::AssetLoader2::XorLua(
                std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()),
                Zentho::Sys::AssetLoader2::luaEncryptKey);
        if (!WriteAll(out / id.substr(0, 1) / id, bytes)) {
            std::fprintf(stderr, "zentho-bundle layout: cannot write %s\n", (out / id).c_str());
            return 1;
        }
        if (!list.empty()) list += "|";
        list += id + "," + CommonUtil::Md5Sum(std::string_view(bytes)) + "," + std::to_string(bytes.size()) +
                "," + std::to_string(tp);
        std::printf("%s %s\n", id.c_str(), name.c_str());
    }
    uLongf n = compressBound(static_cast<uLong>(list.size()));
    std::string dat(n, '\0');
    if (compress(reinterpret_cast<Bytef*>(dat.data()), &n, reinterpret_cast<const Bytef*>(list.data()),
                 static_cast<uLong>(list.size())) != Z_OK) {
        std::fprintf(stderr, "zentho-bundle layout: compress failed\n");
        return 1;
    }
    dat.resize(n);
    if (!WriteAll(out / "ver_data.dat", dat) ||
        !WriteAll(out / "ver_data.info", CommonUtil::Md5Sum(std::string_view(dat)) + "," + version)) {
        std::fprintf(stderr, "zentho-bundle layout: cannot write the version files\n");
        return 1;
    }
    return 0;
}
