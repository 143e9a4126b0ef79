#pragma once
// Names a script may hand a file road that must be refused: ".." at every position of one to four parts
// (so a rule that looks only at the first part fails), with either separator, and the absolute forms. Each
// name that climbs out leads to "secret.txt" beside the folder it is read from when the folder is two deep.

#include <string>
#include <vector>

namespace zentho_test {

inline std::vector<std::string> ClimbingNames() {
    std::vector<std::string> out;
    for (const char* sep : {"/", "\\"}) {
        for (int parts = 1; parts <= 4; ++parts)
            for (int at = 0; at < parts; ++at) {
                std::string name;
                for (int i = 0; i < parts; ++i) {
                    if (i) name += sep;
                    name += i == at ? ".." : "d";
                }
                out.push_back(name);
            }
        // Climbing out for real, from every depth: "../../secret.txt", "d/../../../secret.txt", ...
        for (int down = 0; down <= 2; ++down) {
            std::string name;
            for (int i = 0; i < down; ++i) name += std::string("d") + sep;
            for (int i = 0; i < down + 2; ++i) name += std::string("..") + sep;
            out.push_back(name + "secret.txt");
        }
        out.push_back(std::string("ui") + sep + ".." + sep + ".." + sep + "x");
        out.push_back(std::string("a") + sep + "..");
    }
    for (const char* abs : {"/etc/passwd", "\\etc\\passwd", "C:secret.txt", "C:\\secret.txt", ""})
        out.push_back(abs);
    out.push_back(std::string("d/x\0y", 5));
    return out;
}

}  // namespace zentho_test
