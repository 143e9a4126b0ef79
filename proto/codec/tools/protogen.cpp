// Build-time generator: turns the catalogue's descriptor set (protoc --include_imports) and its
// values_*.json files into C++ tables for the codec, the registry's key table and the value-set constants.
//   protogen --namespace gen --out-cpp Catalogue.cpp [--desc set.desc] [--out-values ValueSets.h]
//            [--key-table] [values_a.json ...]
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace gp = google::protobuf;

struct Field {
    std::string name;
    uint32_t tag = 0;
    std::string kind;  // UInt32 ...
    bool repeated = false;
    bool packed = false;
    uint64_t defaultNumber = 0;
    std::string defaultString;
    std::string typeName;  // full name of a message field's type
};

struct Msg {
    std::string name;
    std::string fullName;
    std::string file;
    std::vector<Field> fields;
    uint32_t key = 0;
};

int errors = 0;
void Error(const std::string& what) {
    std::cerr << "protogen: error: " << what << "\n";
    ++errors;
}
void Warn(const std::string& what) {
    std::cerr << "protogen: warning: " << what << "\n";
}

std::string CString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == ' ' || c == '_' || c == '.' || c == '/' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

const std::set<std::string>& Keywords() {
    static const std::set<std::string> k = {
        "alignas",  "alignof",   "and",      "asm",      "auto",      "bool",     "break",    "case",
        "catch",    "char",      "class",    "const",    "constexpr", "continue", "default",  "delete",
        "do",       "double",    "else",     "enum",     "explicit",  "export",   "extern",   "false",
        "float",    "for",       "friend",   "goto",     "if",        "inline",   "int",      "long",
        "mutable",  "namespace", "new",      "noexcept", "not",       "nullptr",  "operator", "or",
        "private",  "protected", "public",   "register", "return",    "short",    "signed",   "sizeof",
        "static",   "struct",    "switch",   "template", "this",      "throw",    "true",     "try",
        "typedef",  "typeid",    "typename", "union",    "unsigned",  "using",    "virtual",  "void",
        "volatile", "while",     "xor",      "NULL",     "EOF",       "TRUE",     "FALSE",    "DELETE",
        "ERROR",    "IN",        "OUT"};
    return k;
}

// C++ reserves a leading underscore with a capital and double underscores; only the constant gets a prefix.
std::string CppName(const std::string& s, const std::string& owner) {
    const bool reserved = (s.size() > 1 && s[0] == '_' && std::isupper(static_cast<unsigned char>(s[1]))) ||
                          s.find("__") != std::string::npos || Keywords().count(s) || s == owner;
    return reserved ? "k" + s : s;
}

bool ParseNumber(const std::string& text, bool isSigned, uint64_t& out) {
    try {
        size_t used = 0;
        if (isSigned) {
            const long long v = std::stoll(text, &used, 0);
            if (v < INT32_MIN || v > INT32_MAX) return false;
            out = static_cast<uint64_t>(static_cast<int64_t>(v));
        } else {
            if (!text.empty() && text[0] == '-') return false;
            out = std::stoull(text, &used, 0);
        }
        return used == text.size();
    } catch (...) {
        return false;
    }
}

void Collect(const gp::DescriptorProto& d, const std::string& prefix, const std::string& file,
             std::vector<Msg>& out) {
    Msg m;
    m.name = d.name();
    m.fullName = prefix + "." + d.name();
    m.file = file;
    for (const auto& fp : d.field()) {
        Field f;
        f.name = fp.name();
        f.tag = static_cast<uint32_t>(fp.number());
        f.repeated = fp.label() == gp::FieldDescriptorProto::LABEL_REPEATED;
        const std::string where = file + ": " + m.name + "." + f.name;
        if (fp.label() == gp::FieldDescriptorProto::LABEL_REQUIRED)
            Error(where + " is required; use optional");
        switch (fp.type()) {
            case gp::FieldDescriptorProto::TYPE_UINT32:
                f.kind = "UInt32";
                break;
            case gp::FieldDescriptorProto::TYPE_UINT64:
                f.kind = "UInt64";
                break;
            case gp::FieldDescriptorProto::TYPE_INT32:
                f.kind = "Int32";
                break;
            case gp::FieldDescriptorProto::TYPE_STRING:
                f.kind = "String";
                break;
            case gp::FieldDescriptorProto::TYPE_BYTES:
                f.kind = "Bytes";
                break;
            case gp::FieldDescriptorProto::TYPE_MESSAGE:
                f.kind = "Message";
                break;
            default:
                Error(where + " has a kind the catalogue does not use");
                continue;
        }
        const bool number = f.kind == "UInt32" || f.kind == "UInt64" || f.kind == "Int32";
        if (f.repeated && (f.kind == "String" || f.kind == "Bytes"))
            Error(where + ": repeated strings and byte strings do not occur in the catalogue");
        f.packed = f.repeated && number && fp.options().packed();
        if (f.repeated && number && !f.packed) Warn(where + " is a repeated integer without [packed = true]");
        if (f.kind == "Message") f.typeName = fp.type_name();
        if (fp.has_default_value()) {
            if (number) {
                if (!ParseNumber(fp.default_value(), f.kind == "Int32", f.defaultNumber) ||
                    (f.kind == "UInt32" && f.defaultNumber > 0xFFFFFFFFu))
                    Error(where + ": bad default " + fp.default_value());
            } else if (f.kind == "String") {
                f.defaultString = fp.default_value();
            } else {
                Error(where + ": only numbers and strings carry defaults");
            }
        }
        m.fields.push_back(std::move(f));
    }
    std::sort(m.fields.begin(), m.fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
    for (const auto& nested : d.nested_type()) Collect(nested, m.fullName, file, out);
    out.push_back(std::move(m));
}

const char* Op(const Field& f) {
    const bool number = f.kind == "UInt32" || f.kind == "UInt64" || f.kind == "Int32";
    if (f.repeated) return f.kind == "Message" ? "Records" : f.packed ? "PackedNumbers" : "Numbers";
    if (number) return "Number";
    return f.kind == "Message" ? "Record" : f.kind.c_str();
}

uint32_t WireOf(const Field& f) {
    const bool number = f.kind == "UInt32" || f.kind == "UInt64" || f.kind == "Int32";
    return number && !(f.repeated && f.packed) ? 0 : 2;
}

std::vector<uint8_t> KeyVarint(const Field& f) {
    uint64_t v = (uint64_t{f.tag} << 3) | WireOf(f);
    std::vector<uint8_t> out;
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

size_t KeySize(const Field& f) {
    return KeyVarint(f).size();
}

uint32_t KeyBytes(const Field& f) {
    const auto k = KeyVarint(f);
    uint32_t v = 0;
    for (size_t i = 0; i < k.size() && i < 4; ++i) v |= uint32_t{k[i]} << (8 * i);
    return v;
}

bool PlainNumbers(const Msg& m) {
    return std::all_of(m.fields.begin(), m.fields.end(),
                       [](const Field& f) { return std::string(Op(f)) == "Number"; });
}

// Adjacent fields with the same clean-up form one step; numbers split where zero and non-zero defaults meet.
struct Step {
    size_t first, count;
    std::string op;
    bool zero;
};
std::vector<Step> ResetPlan(const Msg& m) {
    std::vector<Step> plan;
    for (size_t k = 0; k < m.fields.size(); ++k) {
        const Field& f = m.fields[k];
        std::string op = Op(f);
        if (op == "PackedNumbers") op = "Numbers";
        const bool zero = op == "Number" && f.defaultNumber == 0;
        if (!plan.empty() && plan.back().op == op && plan.back().zero == zero)
            ++plan.back().count;
        else
            plan.push_back({k, 1, op, zero});
    }
    return plan;
}

struct Value {
    std::string set, name;
    int32_t value;
};

}  // namespace

int main(int argc, char** argv) {
    std::string descPath, outCpp, outValues, ns = "gen";
    bool keyTable = false;
    std::vector<std::string> jsons;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "protogen: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--desc")
            descPath = next();
        else if (a == "--out-cpp")
            outCpp = next();
        else if (a == "--out-values")
            outValues = next();
        else if (a == "--namespace")
            ns = next();
        else if (a == "--key-table")
            keyTable = true;
        else
            jsons.push_back(a);
    }
    if (outCpp.empty()) {
        std::cerr << "protogen: --out-cpp is required\n";
        return 2;
    }

    std::vector<Msg> msgs;
    if (!descPath.empty()) {
        std::ifstream in(descPath, std::ios::binary);
        gp::FileDescriptorSet set;
        if (!in || !set.ParseFromIstream(&in)) {
            std::cerr << "protogen: cannot read descriptor set " << descPath << "\n";
            return 1;
        }
        for (const auto& file : set.file()) {
            if (file.syntax() == "proto3") Error(file.name() + " is proto3; the catalogue is proto2");
            const std::string prefix = file.package().empty() ? "" : "." + file.package();
            for (const auto& d : file.message_type()) Collect(d, prefix, file.name(), msgs);
            if (file.enum_type_size() > 0) Error(file.name() + " declares enums; value sets are JSON files");
        }
    }

    // Names index the catalogue (Lua, tests, the registry list): each must be unique.
    std::map<std::string, size_t> byFull;
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < msgs.size(); ++i) {
        byFull[msgs[i].fullName] = i;
        if (!byName.emplace(msgs[i].name, i).second)
            Error("record " + msgs[i].name + " is defined twice (" + msgs[i].file + ", " +
                  msgs[byName[msgs[i].name]].file + ")");
    }

    std::map<uint32_t, size_t> keys;
    for (size_t i = 0; i < msgs.size(); ++i) {
        Msg& m = msgs[i];
        if (m.fields.size() < 2 || m.fields[0].tag != 1 || m.fields[1].tag != 2 ||
            m.fields[0].name != "byCmd" || m.fields[1].name != "byParam" || m.fields[0].kind != "UInt32" ||
            m.fields[1].kind != "UInt32")
            continue;
        const uint64_t c = m.fields[0].defaultNumber, p = m.fields[1].defaultNumber;
        if (c == 0 || p == 0) continue;
        if (c > 255 || p > 255) {
            Warn(m.file + ": " + m.name + " has a key beyond one byte each; not registered");
            continue;
        }
        const uint32_t key = static_cast<uint32_t>(c * 256 + p);
        auto [it, fresh] = keys.emplace(key, i);
        if (!fresh) {
            Warn(m.file + ": " + m.name + " repeats the key (" + std::to_string(c) + ", " +
                 std::to_string(p) + ") of " + msgs[it->second].name + "; not registered");
            continue;
        }
        m.key = key;
    }

    std::vector<Value> values;
    std::set<std::string> sets;
    std::sort(jsons.begin(), jsons.end());
    for (const auto& path : jsons) {
        std::ifstream in(path);
        nlohmann::ordered_json j;
        try {
            in >> j;
        } catch (const std::exception& e) {
            Error(path + ": " + e.what());
            continue;
        }
        if (!j.is_object()) {
            Error(path + ": not a JSON object");
            continue;
        }
        for (auto& [setName, consts] : j.items()) {
            if (!IsIdentifier(setName)) {
                Error(path + ": value set name " + setName + " is not an identifier");
                continue;
            }
            if (!sets.insert(setName).second) {
                Warn(path + ": value set " + setName + " is defined again; the first one is kept");
                continue;
            }
            if (!consts.is_object()) {
                Error(path + ": " + setName + " is not an object");
                continue;
            }
            for (auto& [cname, v] : consts.items()) {
                if (!IsIdentifier(cname) || !v.is_number_integer() || v.get<int64_t>() < INT32_MIN ||
                    v.get<int64_t>() > INT32_MAX) {
                    Error(path + ": " + setName + "." + cname + " is not a 32-bit constant");
                    continue;
                }
                values.push_back({setName, cname, static_cast<int32_t>(v.get<int64_t>())});
            }
        }
    }
    if (errors) return 1;
    if (msgs.size() > 65000) {
        std::cerr << "protogen: too many records\n";
        return 1;
    }

    std::ostringstream o;
    o << "// Generated by protogen from the catalogue's .proto and values files. Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n\n#include \"proto/codec/RecordReset.h\"\n#include "
         "\"proto/codec/Schema.h\"\n\n"
      << "namespace Zentho::proto::" << ns << " {\n\n";
    if (!msgs.empty()) o << "extern const MessageDesc kMessages[" << msgs.size() << "];\n\n";
    for (size_t i = 0; i < msgs.size(); ++i) {
        const Msg& m = msgs[i];
        if (m.fields.empty()) continue;
        uint32_t maxTag = m.fields.back().tag;
        if (maxTag > 8192) {
            std::cerr << "protogen: " << m.name << " uses tag " << maxTag
                      << "; the catalogue stays below 8192\n";
            return 1;
        }
        o << "const FieldDesc kF" << i << "[] = {\n";
        for (const Field& f : m.fields) {
            std::string sub = "nullptr";
            if (f.kind == "Message") {
                auto it = byFull.find(f.typeName);
                if (it == byFull.end()) {
                    std::cerr << "protogen: " << m.name << "." << f.name << ": unknown type " << f.typeName
                              << "\n";
                    return 1;
                }
                sub = "&kMessages[" + std::to_string(it->second) + "]";
            }
            o << "    {" << CString(f.name) << ", " << f.tag << ", FieldKind::" << f.kind << ", "
              << (f.repeated ? "true" : "false") << ", " << (f.packed ? "true" : "false") << ", "
              << f.defaultNumber << "ull, " << CString(f.defaultString) << ", " << f.defaultString.size()
              << ", " << sub << ", FieldOp::" << Op(f) << ", " << KeySize(f) << ", " << KeyBytes(f)
              << "u},\n";
        }
        o << "};\n";
        std::vector<int> byTag(maxTag + 1, -1);
        for (size_t k = 0; k < m.fields.size(); ++k) {
            if (byTag[m.fields[k].tag] >= 0) {
                std::cerr << "protogen: " << m.name << " uses tag " << m.fields[k].tag << " twice\n";
                return 1;
            }
            byTag[m.fields[k].tag] = static_cast<int>(k);
        }
        o << "const int16_t kT" << i << "[] = {";
        for (size_t t = 0; t < byTag.size(); ++t) o << (t ? "," : "") << byTag[t];
        o << "};\n";
        o << "const ResetStep kR" << i << "[] = {";
        const std::vector<Step> plan = ResetPlan(m);
        for (size_t k = 0; k < plan.size(); ++k)
            o << (k ? ", " : "") << "{" << plan[k].first << ", " << plan[k].count
              << ", FieldOp::" << plan[k].op << ", " << (plan[k].zero ? "true" : "false") << "}";
        o << "};\n";
        // The plan as straight-line code: no per-step dispatch when a dropped record is reset.
        o << "bool kZ" << i << "(Slot* s, size_t& b) noexcept {\n    b += sizeof(Slot) * " << m.fields.size()
          << ";\n";
        for (size_t k = 0; k < m.fields.size(); ++k) {
            const Field& f = m.fields[k];
            const std::string op = Op(f);
            const std::string at = "s[" + std::to_string(k) + "]";
            if (op == "Number")
                o << "    " << at << ".num = " << f.defaultNumber << "ull;\n";
            else if (op == "String")
                o << "    if (!RecordPool::String(" << at << ", " << CString(f.defaultString) << ", "
                  << f.defaultString.size() << ", b)) return false;\n";
            else if (op == "Bytes")
                o << "    " << at << ".bytes.reset();\n";
            else if (op == "Record")
                o << "    " << at << ".rec.reset();\n";
            else if (op == "PackedNumbers" || op == "Numbers")
                o << "    RecordPool::Numbers(" << at << ", b);\n";
            else
                o << "    RecordPool::Records(" << at << ", kMessages[" << byFull.at(f.typeName)
                  << "], b);\n";
        }
        o << "    return true;\n}\n";
    }
    o << "[[maybe_unused]] const int16_t kNoTags[] = {-1};\n\n";
    if (!msgs.empty()) {
        o << "const MessageDesc kMessages[" << msgs.size() << "] = {\n";
        for (size_t i = 0; i < msgs.size(); ++i) {
            const Msg& m = msgs[i];
            if (m.fields.empty())
                o << "    {" << CString(m.name) << ", nullptr, 0, 0, kNoTags, " << m.key << ", "
                  << CString(m.file) << ", true, nullptr, 0},\n";
            else
                o << "    {" << CString(m.name) << ", kF" << i << ", " << m.fields.size() << ", "
                  << m.fields.back().tag << ", kT" << i << ", " << m.key << ", " << CString(m.file) << ", "
                  << (PlainNumbers(m) ? "true" : "false") << ", kR" << i << ", " << ResetPlan(m).size()
                  << ", kZ" << i << "},\n";
        }
        o << "};\n";
        std::vector<size_t> order(msgs.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return msgs[a].name < msgs[b].name; });
        o << "const uint16_t kByName[] = {";
        for (size_t i = 0; i < order.size(); ++i) o << (i ? "," : "") << order[i];
        o << "};\n";
    }
    if (!values.empty()) {
        o << "const ValueConst kValues[] = {\n";
        for (const Value& v : values)
            o << "    {" << CString(v.set) << ", " << CString(v.name) << ", " << v.value << "},\n";
        o << "};\n";
    }
    o << "\nextern const CatalogueView kCatalogue;\nconst CatalogueView kCatalogue{\n";
    o << (msgs.empty() ? "    {},\n    {},\n"
                       : "    {kMessages, " + std::to_string(msgs.size()) + "},\n    {kByName, " +
                             std::to_string(msgs.size()) + "},\n");
    o << (values.empty() ? "    {},\n" : "    {kValues, " + std::to_string(values.size()) + "},\n") << "};\n";
    if (keyTable) {
        // Index + 1 of the record registered under each one-byte key pair, 0 for none; built by the compiler.
        o << "\nstruct KeyIndex {\n    uint32_t key;\n    uint16_t index;\n};\n";
        o << "constexpr KeyIndex kKeys[] = {";
        bool first = true;
        for (const auto& [key, index] : keys) {
            if (msgs[index].key != key) continue;
            o << (first ? "" : ",") << (first ? "\n    " : " ") << "{" << key << ", " << index << "}";
            first = false;
        }
        if (first) o << "{0, 0}";
        o << "};\n"
          << "constexpr std::array<uint16_t, 65536> BuildKeyTable() {\n"
          << "    std::array<uint16_t, 65536> t{};\n"
          << "    for (const KeyIndex& k : kKeys)\n"
          << "        if (k.key != 0) t[k.key] = static_cast<uint16_t>(k.index + 1);\n"
          << "    return t;\n}\n"
          << "extern const std::array<uint16_t, 65536> kKeyTable;\n"
          << "constinit const std::array<uint16_t, 65536> kKeyTable = BuildKeyTable();\n"
          << "extern const uint32_t kKeyCount;\nconst uint32_t kKeyCount = " << keys.size() << ";\n";
    }
    o << "\n}  // namespace Zentho::proto::" << ns << "\n";

    auto writeIfChanged = [](const std::string& path, const std::string& text) {
        std::ifstream old(path, std::ios::binary);
        std::stringstream cur;
        cur << old.rdbuf();
        if (old && cur.str() == text) return true;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return bool(out);
    };
    if (!writeIfChanged(outCpp, o.str())) {
        std::cerr << "protogen: cannot write " << outCpp << "\n";
        return 1;
    }

    if (!outValues.empty()) {
        std::ostringstream h;
        h << "// Generated by protogen from the catalogue's values_*.json files. Do not edit.\n"
          << "// Value sets of the protocol catalogue: public constants only, never the type of a field.\n"
          << "#pragma once\n\n#include <cstdint>\n\nnamespace ProtoCmd {\n";
        std::string current;
        for (const Value& v : values) {
            if (v.set != current) {
                if (!current.empty()) h << "};\n";
                current = v.set;
                h << "\nstruct " << CppName(v.set, "") << " {\n";
            }
            h << "    static constexpr int32_t " << CppName(v.name, v.set) << " = " << v.value << ";\n";
        }
        if (!current.empty()) h << "};\n";
        // Sets without constants still exist as names.
        h << "\n}  // namespace ProtoCmd\n";
        if (!writeIfChanged(outValues, h.str())) {
            std::cerr << "protogen: cannot write " << outValues << "\n";
            return 1;
        }
    }
    return 0;
}
