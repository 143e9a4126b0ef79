// Fixtures of the zip and unpack tests (beside the utility tests' temporary folder and log capture): archives
// written by python's zipfile, python scripts whose output is read back, and the bus events the code under
// test queued.
#pragma once

#include <unistd.h>

#include <any>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../foundation/UtilsTestSupport.h"
#include "runtime/CSEventTool.h"

namespace zip_test {

using utils_test::LogCapture;
using utils_test::ReadFile;
using utils_test::TempDir;
using utils_test::WriteFile;

// Runs a python script with the arguments (single-quoted) and returns what it printed.
inline std::string Python(const std::string& dir, const std::string& script,
                          const std::vector<std::string>& args) {
    const std::string file = dir + "/script.py";
    WriteFile(file, script);
    std::string cmd = "python3 '" + file + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (::pclose(p) != 0) out += "<python failed>";
    }
    return out;
}

// An archive written by python: entries "name=content" given one per argument; a name ending in "/" is a
// folder; stored (not deflated) entries keep an empty file's compressed size at 0. With `gb2312` the names
// are stored in that encoding without the UTF-8 flag.
inline void MakeZip(const std::string& dir, const std::string& zip, const std::vector<std::string>& entries,
                    bool gb2312 = false) {
    std::vector<std::string> args{zip};
    args.insert(args.end(), entries.begin(), entries.end());
    Python(dir,
           std::string("import sys, zipfile\n") +
               (gb2312 ? "zipfile.ZipInfo._encodeFilenameFlags = lambda self: "
                         "(self.filename.encode('gb2312'), self.flag_bits)\n"
                       : "") +
               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
               "    for e in sys.argv[2:]:\n"
               "        n, _, c = e.partition('=')\n"
               "        z.writestr(n, c)\n",
           args);
}

// Records every event of the given names that the main-thread queue delivers.
class EventLog {
  public:
    struct Event {
        std::string type;
        ObjectArray args;
    };
    explicit EventLog(std::vector<std::string> types) : types_(std::move(types)) {
        for (const auto& t : types_)
            ids_.push_back(CSEventTool::Add(t, CSEventTool::EventBack([this, t](const ObjectArray& a) {
                                                events.push_back({t, a});
                                            })));
    }
    ~EventLog() {
        for (size_t i = 0; i < types_.size(); ++i) CSEventTool::Remove(types_[i], ids_[i]);
    }
    void Pump() {
        while (CSEventTool::QueuedCount() > 0) CSEventTool::OnUpdate();
    }
    std::vector<Event> events;

  private:
    std::vector<std::string> types_;
    std::vector<double> ids_;
};

}  // namespace zip_test
