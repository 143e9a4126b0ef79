#pragma once
// The editor's JSON dialect: compact objects whose members follow the record's fields, dictionaries whose
// int keys are bare numbers ({12:{"id":12}}), null for a missing text, point or list. Standard parsers
// refuse the bare keys, hence this reader and writer. The writer escapes '"', '\' and control characters
// (other bytes pass unchanged); floats are the shortest text of at most 7 significant digits that reads
// back to the same float. The reader also takes escapes and exponents, ignores unknown members and fails
// cleanly on truncated or malformed text. Main thread; no shared state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "mapgrid/GridPoint.h"

namespace VorlinMapEditor {

class JsonWriter {
  public:
    JsonWriter() { out_.reserve(512); }  // one template's text without regrowing
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member name inside an object.
    void Key(std::string_view name);
    // A bare int key of a dictionary.
    void IntKey(std::int64_t key);
    void Int(std::int64_t v);
    void Float(float v);
    void Bool(bool v);
    void Null();
    void String(std::string_view s);
    void String(const std::optional<std::string>& s);
    void Point(const GridPoint& p);
    void Points(const std::optional<std::vector<GridPoint>>& list);

    const std::string& str() const { return out_; }
    std::string Take() { return std::move(out_); }

    static void AppendFloat(std::string& out, float v);

  private:
    void Separator();
    static bool NoEscape(std::string_view s);
    void AppendQuoted(std::string_view s, std::string_view after);
    std::string out_;
    // One flag per open container: 1 once it holds an entry (a comma goes before the next). A short
    // string holds the usual few levels without allocating.
    std::string hasEntry_;
    bool afterKey_ = false;
};

class JsonValue {
  public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    struct Member;

    Type type = Type::Null;
    bool boolean = false;
    std::string text;  // string contents, or the number's own text
    std::vector<JsonValue> items;
    std::vector<Member> members;

    bool IsNull() const { return type == Type::Null; }
    // The member named `name` (string key), or null when there is none.
    const JsonValue* Get(std::string_view name) const;

    // Typed reads: none when the value is not of that form (a non-number, a fraction for an int, a value
    // outside int32).
    std::optional<std::int32_t> AsInt() const;
    std::optional<float> AsFloat() const;
    std::optional<std::string> AsString() const;
    std::optional<GridPoint> AsPoint() const;
    std::optional<std::vector<GridPoint>> AsPoints() const;
};

struct JsonValue::Member {
    JsonValue key;  // a string, or a number for a bare int key
    JsonValue value;
};

struct JsonParseResult {
    std::optional<JsonValue> value;
    std::string error;  // what went wrong and at which byte
};

JsonParseResult ParseJson(std::string_view text);

// While one is open, a field reader that meets a member of another form (or a number out of its type's
// range) logs an error line naming the scope's `where` and the member; nested scopes take the innermost.
// A strict scope (the map files) also counts null in a field that takes none, logs nothing and keeps the
// first member for the caller's failure.
class FieldErrorScope {
  public:
    explicit FieldErrorScope(std::string where, bool strict = false);
    ~FieldErrorScope();
    FieldErrorScope(const FieldErrorScope&) = delete;
    FieldErrorScope& operator=(const FieldErrorScope&) = delete;
    // Logs "配置字段错误:" + where + " " + member; nothing while no scope is open.
    static void Report(std::string_view member);
    std::int32_t count() const { return count_; }
    const std::string& first() const { return first_; }
    static bool Strict() { return current_ && current_->strict_; }

  private:
    std::string where_;
    std::string first_;
    bool strict_ = false;
    FieldErrorScope* outer_;
    std::int32_t count_ = 0;
    static inline thread_local FieldErrorScope* current_ = nullptr;
};

// Field readers: leave the field as it is when the member is missing or of another form (reported to an
// open FieldErrorScope; null is no error).
void ReadField(const JsonValue& obj, std::string_view name, std::int32_t& field);
void ReadField(const JsonValue& obj, std::string_view name, float& field);
void ReadField(const JsonValue& obj, std::string_view name, bool& field);
void ReadField(const JsonValue& obj, std::string_view name, std::optional<std::string>& field);
void ReadField(const JsonValue& obj, std::string_view name, std::string& field);
void ReadField(const JsonValue& obj, std::string_view name, GridPoint& field);
void ReadField(const JsonValue& obj, std::string_view name, std::optional<GridPoint>& field);
void ReadField(const JsonValue& obj, std::string_view name, std::optional<std::vector<GridPoint>>& field);

// One member of a record's JSON form: its name and how it is written and read. A record lists its members
// once, in file order, in a table both directions walk, so that a member cannot be written and not read,
// or read under another name.
template <class R>
struct JsonField {
    const char* name;
    void (*write)(JsonWriter& w, const R& r);
    void (*read)(const JsonValue& obj, std::string_view name, R& r);
};

inline void WriteJsonValue(JsonWriter& w, std::int32_t v) {
    w.Int(v);
}
inline void WriteJsonValue(JsonWriter& w, float v) {
    w.Float(v);
}
inline void WriteJsonValue(JsonWriter& w, bool v) {
    w.Bool(v);
}
inline void WriteJsonValue(JsonWriter& w, const std::string& v) {
    w.String(std::string_view(v));
}
inline void WriteJsonValue(JsonWriter& w, const std::optional<std::string>& v) {
    w.String(v);
}
inline void WriteJsonValue(JsonWriter& w, const GridPoint& v) {
    w.Point(v);
}
inline void WriteJsonValue(JsonWriter& w, const std::optional<GridPoint>& v) {
    if (v)
        w.Point(*v);
    else
        w.Null();
}
inline void WriteJsonValue(JsonWriter& w, const std::optional<std::vector<GridPoint>>& v) {
    w.Points(v);
}

// The table entry of a plain member: written and read by its type's writer and ReadField.
template <class R, auto Member>
constexpr JsonField<R> JsonMember(const char* name) {
    return {name, [](JsonWriter& w, const R& r) { WriteJsonValue(w, r.*Member); },
            [](const JsonValue& obj, std::string_view n, R& r) { ReadField(obj, n, r.*Member); }};
}
// A member whose JSON name is its own name.
#define ZENTHO_JSON_MEMBER(R, member) JsonMember<R, &R::member>(#member)

// Writes each field as a member of the open object; `after(i)` runs once field i is written.
template <class R, std::size_t N, class After>
void WriteJsonFields(JsonWriter& w, const JsonField<R> (&fields)[N], const std::type_identity_t<R>& r,
                     After after) {
    for (std::size_t i = 0; i < N; ++i) {
        w.Key(fields[i].name);
        fields[i].write(w, r);
        after(i);
    }
}
template <class R, std::size_t N>
void WriteJsonFields(JsonWriter& w, const JsonField<R> (&fields)[N], const std::type_identity_t<R>& r) {
    WriteJsonFields(w, fields, r, [](std::size_t) {});
}
template <class R, std::size_t N>
void ReadJsonFields(const JsonValue& obj, const JsonField<R> (&fields)[N], std::type_identity_t<R>& r) {
    for (const JsonField<R>& f : fields) f.read(obj, f.name, r);
}
// The same in a strict scope: a member of another form, out of its type's range or null where the field
// takes none answers false with `where()` + "." + the member (or the member alone) in `error`.
template <class R, std::size_t N, class Where>
bool ReadJsonFieldsStrict(const JsonValue& obj, const JsonField<R> (&fields)[N], std::type_identity_t<R>& r,
                          std::string& error, Where where) {
    FieldErrorScope scope({}, true);
    ReadJsonFields(obj, fields, r);
    if (scope.count() == 0) return true;
    std::string at = where();
    error = at.empty() ? scope.first() : at + "." + scope.first();
    return false;
}

}  // namespace VorlinMapEditor
