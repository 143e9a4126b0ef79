// Checks that every share of the catalogue runs over its own records: the records of one folder, the
// listed keys, the schema rules of a record, the state of a new record, and libprotobuf as the oracle
// (the oracle needs ZENTHO_CATALOGUE_DESC and libprotobuf; link zentho_proto_core).
//   for (const MessageDesc* d : RecordsIn("world")) ExpectSchemaRules(*d);
//   ExpectOracleAgrees(SharedOracle(), filledRecord);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "proto/core/CommandFactory.h"
#include "tests/proto/ProtoOracle.h"
#include "tests/proto/ProtoTestUtil.h"

namespace Zentho::proto::test {

inline bool InFolder(const MessageDesc& d, std::string_view folder) {
    const std::string_view file(d.file);
    return file.size() > folder.size() && file.starts_with(folder) && file[folder.size()] == '/';
}

// Messages and structures declared in the .proto files of one folder ("world", "events"), in catalogue order.
inline std::vector<const MessageDesc*> RecordsIn(std::string_view folder) {
    std::vector<const MessageDesc*> out;
    for (const MessageDesc& d : Catalogue().messages)
        if (InFolder(d, folder)) out.push_back(&d);
    return out;
}

inline std::vector<const MessageDesc*> MessagesIn(std::string_view folder) {
    std::vector<const MessageDesc*> out;
    for (const MessageDesc* d : RecordsIn(folder))
        if (d->registered()) out.push_back(d);
    return out;
}

// Per command group of a folder: how many messages it registers and its lowest and highest byParam. Each
// message must come from its group's own file, "<folder>/cmd_NNN.proto".
struct GroupTally {
    uint32_t messages = 0;
    uint32_t firstParam = 256;
    uint32_t lastParam = 0;
    bool operator==(const GroupTally&) const = default;
};

inline std::map<uint32_t, GroupTally> TallyGroups(std::string_view folder) {
    std::map<uint32_t, GroupTally> out;
    for (const MessageDesc* d : MessagesIn(folder)) {
        char file[48];
        std::snprintf(file, sizeof file, "%.*s/cmd_%03u.proto", static_cast<int>(folder.size()),
                      folder.data(), d->type());
        EXPECT_STREQ(d->file, file) << d->name;
        GroupTally& g = out[d->type()];
        ++g.messages;
        g.firstParam = std::min(g.firstParam, d->subtype());
        g.lastParam = std::max(g.lastParam, d->subtype());
    }
    return out;
}

struct ListedKey {
    uint32_t byCmd = 0;
    uint32_t byParam = 0;
    std::string name;
};

// The keys of tests/proto/catalogue_keys.txt ("byCmd byParam name" a line), in file order.
inline std::vector<ListedKey> ListedKeys() {
    std::vector<ListedKey> keys;
    std::ifstream in(std::string(ZENTHO_SOURCE_DIR) + "/tests/proto/catalogue_keys.txt");
    EXPECT_TRUE(in.good()) << "tests/proto/catalogue_keys.txt";
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        ListedKey k;
        if (fields >> k.byCmd >> k.byParam >> k.name) keys.push_back(std::move(k));
    }
    return keys;
}

// What `folder` must register, from the list alone: the listed keys of every group whose file is
// "proto/<folder>/cmd_NNN.proto", tallied per group as TallyGroups tallies the registry.
inline std::map<uint32_t, GroupTally> ListedGroups(std::string_view folder) {
    std::map<uint32_t, GroupTally> out;
    for (const ListedKey& k : ListedKeys()) {
        char file[48];
        std::snprintf(file, sizeof file, "%.*s/cmd_%03u.proto", static_cast<int>(folder.size()),
                      folder.data(), k.byCmd);
        if (!std::filesystem::exists(std::filesystem::path(ZENTHO_SOURCE_DIR) / "proto" / file)) continue;
        GroupTally& g = out[k.byCmd];
        ++g.messages;
        g.firstParam = std::min(g.firstParam, k.byParam);
        g.lastParam = std::max(g.lastParam, k.byParam);
    }
    return out;
}

inline uint32_t ListedCount(const std::map<uint32_t, GroupTally>& groups) {
    uint32_t n = 0;
    for (const auto& [byCmd, g] : groups) n += g.messages;
    return n;
}

// How many records (messages and structures) the .proto files of proto/<folder> declare: the catalogue
// holds each of them.
inline size_t DeclaredRecords(std::string_view folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ZENTHO_SOURCE_DIR) /
                                                             "proto" / std::string(folder))) {
        if (e.path().extension() != ".proto") continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("message ", 0) == 0) ++n;
    }
    return n;
}

// Every listed key of the given groups resolves to the class of that name, declared in `folder`; returns
// how many keys were checked.
template <class Groups>
uint32_t ExpectListedKeysResolve(std::string_view folder, const Groups& groups) {
    uint32_t seen = 0;
    for (const ListedKey& k : ListedKeys()) {
        if (!groups.contains(k.byCmd)) continue;
        ++seen;
        const MessageDesc* d = Cmd::CommandFactory::getType(k.byCmd, k.byParam);
        if (!d) {
            ADD_FAILURE() << k.byCmd << "/" << k.byParam << " " << k.name << " is not registered";
            continue;
        }
        EXPECT_EQ(std::string_view(d->name), k.name) << k.byCmd << "/" << k.byParam;
        EXPECT_EQ(d->key, k.byCmd * 256 + k.byParam) << k.name;
        EXPECT_TRUE(InFolder(*d, folder)) << k.name << " comes from " << d->file;
    }
    return seen;
}

// A message opens with byCmd, byParam and dwTimestamp (uint32, defaulting to its key and 0); tags run
// 1, 2, 3 ... without gaps; no other field has a default; only number lists are packed, and all of them;
// a sub-record is a structure, never a registered message.
inline void ExpectSchemaRules(const MessageDesc& d) {
    SCOPED_TRACE(d.name);
    auto fields = d.fieldList();
    if (d.registered()) {
        ASSERT_GE(fields.size(), 3u);
        const char* header[] = {"byCmd", "byParam", "dwTimestamp"};
        const uint64_t defaults[] = {d.type(), d.subtype(), 0};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(fields[i].name, header[i]);
            EXPECT_EQ(fields[i].kind, FieldKind::UInt32) << header[i];
            EXPECT_EQ(fields[i].defaultNumber, defaults[i]) << header[i];
        }
    }
    uint32_t tag = 1;
    for (const FieldDesc& f : fields) {
        EXPECT_EQ(f.tag, tag++) << f.name;
        if (f.tag > 3 || !d.registered()) {
            EXPECT_EQ(f.defaultNumber, 0u) << f.name;
        }
        const bool numberList = f.repeated && (f.kind == FieldKind::UInt32 || f.kind == FieldKind::UInt64);
        EXPECT_EQ(f.packed, numberList) << f.name;
        if (f.repeated) {
            EXPECT_TRUE(numberList || f.kind == FieldKind::Message) << f.name;
        }
        if (f.kind == FieldKind::Message) {
            ASSERT_NE(f.message, nullptr) << f.name;
            EXPECT_FALSE(f.message->registered()) << f.name << " nests a message";
        }
    }
}

// A new record holds its key and nothing else: no sub-records or bytes, empty strings and lists, numbers
// at their defaults. It encodes to an empty body, and the empty body decodes to an equal record.
inline void ExpectFreshRecord(const MessageDesc& d) {
    SCOPED_TRACE(d.name);
    Record fresh(d);
    for (const FieldDesc& f : d.fieldList()) {
        if (f.repeated) {
            if (f.kind == FieldKind::Message)
                EXPECT_TRUE(fresh.getRecords(f).empty()) << f.name;
            else
                EXPECT_TRUE(fresh.getNumbers(f).empty()) << f.name;
        } else if (f.kind == FieldKind::Message) {
            EXPECT_EQ(fresh.getRecord(f), nullptr) << f.name;
        } else if (f.kind == FieldKind::Bytes) {
            EXPECT_EQ(fresh.getBytes(f), nullptr) << f.name;
        } else if (f.kind == FieldKind::String) {
            EXPECT_EQ(fresh.getString(f), "") << f.name;
        } else {
            EXPECT_EQ(fresh.getNumber(f), f.tag <= 2 && d.registered() ? f.defaultNumber : 0u) << f.name;
        }
    }
    if (d.registered()) {
        EXPECT_EQ(fresh.getUInt32("byCmd"), d.type());
        EXPECT_EQ(fresh.getUInt32("byParam"), d.subtype());
        EXPECT_EQ(fresh.getUInt32("dwTimestamp"), 0u);
    }
    EXPECT_EQ(Encode(fresh), "");

    DecodeError err = DecodeError::None;
    auto back = Decode(d, std::string_view{}, &err);
    ASSERT_TRUE(back.has_value()) << ToString(err);
    EXPECT_TRUE(*back == fresh);
    if (d.registered()) {
        EXPECT_EQ(back->getUInt32("byCmd"), d.type());
        EXPECT_EQ(back->getUInt32("byParam"), d.subtype());
    }
}

// libprotobuf's dynamic messages over the catalogue's descriptor set, loaded once per test program.
inline Oracle& SharedOracle() {
    static Oracle oracle(ZENTHO_CATALOGUE_DESC);
    return oracle;
}

// Both directions on a record whose every value is off its default: libprotobuf parses our body to the same
// values and writes it back byte for byte, and we read its body back to the same values and record.
inline void ExpectOracleAgrees(Oracle& oracle, const Record& ours) {
    SCOPED_TRACE(ours.name());
    const std::string body = Encode(ours);
    auto theirs = oracle.New(ours.name());
    ASSERT_NE(theirs, nullptr) << "not in the descriptor set";
    ASSERT_TRUE(theirs->ParseFromString(body)) << "libprotobuf refused our body";
    EXPECT_TRUE(SameValues(ours, *theirs));

    std::string back;
    ASSERT_TRUE(theirs->SerializeToString(&back));
    EXPECT_EQ(ToHex(back), ToHex(body));
    DecodeError err = DecodeError::None;
    auto again = Decode(ours.desc(), back, &err);
    ASSERT_TRUE(again.has_value()) << ToString(err);
    EXPECT_TRUE(SameValues(*again, *theirs));
    EXPECT_TRUE(*again == ours);
}

// ExpectOracleAgrees on every record of a folder, each filled with every field set down two levels
// (seeds counting up from `seed`); returns how many .proto files the records came from.
inline size_t ExpectOracleAgreesOnFolder(std::string_view folder, uint64_t seed) {
    Oracle& oracle = SharedOracle();
    if (!oracle.ok()) {
        ADD_FAILURE() << "descriptor set " << ZENTHO_CATALOGUE_DESC;
        return 0;
    }
    std::set<std::string_view> files;
    for (const MessageDesc* d : RecordsIn(folder)) {
        files.insert(d->file);
        Record ours(*d);
        Fill(ours, seed++, 2);
        ExpectOracleAgrees(oracle, ours);
    }
    return files.size();
}

// One body read by both sides (unpacked lists, empty packed runs, unknown fields): the same values, and
// the same bytes when each writes it back. Returns our record for further checks.
inline std::optional<Record> ExpectBothSidesRead(Oracle& oracle, std::string_view record,
                                                 const std::string& body) {
    SCOPED_TRACE(record);
    auto theirs = oracle.New(record);
    if (!theirs) {
        ADD_FAILURE() << "not in the descriptor set";
        return std::nullopt;
    }
    EXPECT_TRUE(theirs->ParseFromString(body)) << "libprotobuf refused the body";
    DecodeError err = DecodeError::None;
    auto ours = Decode(Desc(record), body, &err);
    if (!ours) {
        ADD_FAILURE() << "our decoder refused the body: " << ToString(err);
        return std::nullopt;
    }
    EXPECT_TRUE(SameValues(*ours, *theirs));
    std::string theirBody;
    theirs->SerializeToString(&theirBody);
    EXPECT_EQ(ToHex(Encode(*ours)), ToHex(theirBody));
    return ours;
}

// A value-set constant by set and name, as the catalogue spells them; null when absent.
inline const ValueConst* FindConst(std::string_view set, std::string_view name) {
    for (const ValueConst& v : Catalogue().values)
        if (set == v.set && name == v.name) return &v;
    return nullptr;
}

struct ConstCase {
    const char* set;
    const char* name;
    int32_t value;
};

inline void ExpectConstants(std::initializer_list<ConstCase> cases) {
    for (const ConstCase& c : cases) {
        const ValueConst* v = FindConst(c.set, c.name);
        if (!v) {
            ADD_FAILURE() << c.set << "." << c.name << " is missing";
            continue;
        }
        EXPECT_EQ(v->value, c.value) << c.set << "." << c.name;
    }
}

// The shape of one field: tag, kind, list-ness, and for a sub-record the structure it holds (null: not
// checked for sub-records; other kinds must hold none). Packing follows from the kind.
struct FieldShape {
    const char* record;
    const char* field;
    uint32_t tag;
    FieldKind kind;
    bool repeated;
    const char* element = nullptr;
};

inline void ExpectFieldShape(const FieldShape& s) {
    SCOPED_TRACE(std::string(s.record) + "." + s.field);
    const FieldDesc* f = Desc(s.record).findField(s.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->tag, s.tag);
    EXPECT_EQ(f->kind, s.kind);
    EXPECT_EQ(f->repeated, s.repeated);
    EXPECT_EQ(f->packed, s.repeated && s.kind != FieldKind::Message);
    if (s.element) {
        ASSERT_NE(f->message, nullptr);
        EXPECT_STREQ(f->message->name, s.element);
    } else if (s.kind != FieldKind::Message) {
        EXPECT_EQ(f->message, nullptr);
    }
}

}  // namespace Zentho::proto::test
