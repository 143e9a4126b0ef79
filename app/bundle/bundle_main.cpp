// zentho-bundle: builds bundles and their manifest from a JSON description, or lays out a resource tree.
//   zentho-bundle DESCRIPTION.json OUT_DIR
//   zentho-bundle layout SRC OUT VERSION [--down PREFIX]...
// Asset files named in the description are read relative to the description's folder.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/bundle/Layout.h"
#include "engine/resources/BundleBuilder.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "layout") return RunLayout(argc - 1, argv + 1);
    if (argc != 3) {
        std::cerr
            << "usage: zentho-bundle DESCRIPTION.json OUT_DIR\n       zentho-bundle layout SRC OUT VERSION "
               "[--down PREFIX]...\n";
        return 2;
    }
    std::filesystem::path desc = argv[1];
    std::ifstream in(desc, std::ios::binary);
    if (!in) {
        std::cerr << "zentho-bundle: cannot read " << desc << "\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!Engine::BundleBuilder::BuildFromJson(text, desc.parent_path(), argv[2], &error)) {
        std::cerr << "zentho-bundle: " << error << "\n";
        return 1;
    }
    return 0;
}
