/*
 * Writes JSON text piece by piece into one string, and reads JSON text back into a tree of values
 * from which typed fields are filled. The writer trusts the order of its calls: a value follows
 * each key, and each Begin has its End. The parser descends recursively, stops at the first error
 * and keeps numbers as text, so their range is judged only when a field asks for an int or a
 * float. Fields that are absent or refused keep what they held, and refusals go to the innermost
 * open error scope, which logs or just counts them.
 */
#include "mapeditor/core/files/EditorJson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/Log.h"
#include "foundation/OutsideText.h"

namespace VorlinMapEditor {

// ---- writer ----

void JsonWriter::Separator() {
    // A value right after its key belongs to that member, so it takes no comma; the comma check
    // was done when the key was written. The flag is used up here, so the next key or item is
    // separated again.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The top of the stack tells whether the innermost open container already has an entry. For
    // [1,2] it is 0 at the 1 and 1 at the 2, so only the 2 gets a comma. At the top level the
    // stack is empty and nothing is put between values.
    if (!hasEntry_.empty()) {
        if (hasEntry_.back()) out_ += ',';
        hasEntry_.back() = 1;
    }
}

void JsonWriter::BeginObject() {
    Separator();
    out_ += '{';
    // Pushed after Separator, which must still mark the entry in the enclosing container, not in
    // this new one.
    hasEntry_.push_back(0);
}

void JsonWriter::EndObject() {
    out_ += '}';
    // Needs a matching BeginObject: popping an empty stack is undefined. The enclosing container
    // was already marked as having an entry when this one began.
    hasEntry_.pop_back();
}

void JsonWriter::BeginArray() {
    Separator();
    out_ += '[';
    hasEntry_.push_back(0);
}

void JsonWriter::EndArray() {
    out_ += ']';
    hasEntry_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
    // Member names are nearly always plain: quote, name, quote and colon in one append.
    if (NoEscape(name)) {
        Separator();
        AppendQuoted(name, ":");
    } else {
        // String runs Separator itself, so this branch must not call it too, or a second comma
        // would follow the first.
        String(name);
        out_ += ':';
    }
    afterKey_ = true;
}

// The key goes out without quotes, as in {5:"a"}, which standard JSON does not allow; the parser
// below accepts such keys.
void JsonWriter::IntKey(std::int64_t key) {
    Int(key);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::Int(std::int64_t v) {
    Separator();
    // The longest int64 text is 20 characters with its sign, so the conversion cannot run out of
    // room.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

// Writes the shortest digits first in scientific form, then lays them out again as plain or
// exponent notation. 1234.5 gives "1.2345e+03", so digits 12345 and exponent 3, and comes out as
// 1234.5; 0.000001 comes out as 1E-6.
void JsonWriter::AppendFloat(std::string& out, float v) {
    if (!std::isfinite(v)) {
        // JSON has no form for these; the editor's bars never produce them.
        out += "null";
        return;
    }
    // Zero is settled here with its sign, so the loop below sees only nonzero values, and a failed
    // read-back, which leaves 0, can never pass for a match.
    if (v == 0) {
        out += std::signbit(v) ? "-0" : "0";
        return;
    }
    // Fewest significant digits (1..7) that read back to the same float; 7 when none does. to_chars and
    // from_chars ignore the locale, so the point stays ".".
    char digits[32];
    int len = 0;
    // p counts the digits after the point, so p + 1 significant digits are tried. 0.1f already
    // matches at p = 0 as "1e-01".
    for (int p = 0; p < 7; ++p) {
        auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::scientific, p);
        len = static_cast<int>(r.ptr - digits);
        float back = 0;
        std::from_chars(digits, r.ptr, back);
        if (back == v) break;
    }
    // digits: [-]d[.ddd]e[+-]XX
    std::string_view s(digits, static_cast<std::size_t>(len));
    bool neg = s[0] == '-';
    if (neg) s.remove_prefix(1);
    std::size_t e = s.find('e');
    int exp = 0;
    {
        std::string_view es = s.substr(e + 1);
        // from_chars takes a minus sign but no plus, so "+03" would otherwise leave the exponent
        // at 0.
        if (!es.empty() && es[0] == '+') es.remove_prefix(1);
        std::from_chars(es.data(), es.data() + es.size(), exp);
    }
    // The bare digits without the point; trailing zeros go too, since the exponent alone fixes the
    // magnitude.
    std::string mant;
    for (char c : s.substr(0, e))
        if (c != '.') mant += c;
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    if (neg) out += '-';
    int n = static_cast<int>(mant.size());
    // Plain notation for exponents -5 to 14, so 0.00001 is written out while 1e15 becomes 1E+15.
    if (exp >= -5 && exp < 15) {
        if (exp < 0) {
            out += "0.";
            // The first digit stands at place -exp after the point: for exp = -3 two zeros go
            // before it, giving 0.00ddd.
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += mant;
        } else if (exp + 1 >= n) {
            // All digits lie before the point, so it is left out and zeros fill up: 1500 has
            // digits 15 and exponent 3, and gets 4 - 2 = 2 zeros.
            out += mant;
            out.append(static_cast<std::size_t>(exp + 1 - n), '0');
        } else {
            out.append(mant, 0, static_cast<std::size_t>(exp + 1));
            out += '.';
            out.append(mant, static_cast<std::size_t>(exp + 1));
        }
    } else {
        out += mant[0];
        if (n > 1) {
            out += '.';
            out.append(mant, 1);
        }
        out += 'E';
        out += exp < 0 ? '-' : '+';
        out += std::to_string(std::abs(exp));
    }
}

void JsonWriter::Float(float v) {
    Separator();
    AppendFloat(out_, v);
}

void JsonWriter::Bool(bool v) {
    Separator();
    out_ += v ? "true" : "false";
}

void JsonWriter::Null() {
    Separator();
    out_ += "null";
}

bool JsonWriter::NoEscape(std::string_view s) {
    for (char ch : s) {
        // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
        // and count as control characters. As it is they need no escape.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\' || c < 0x20) return false;
    }
    return true;
}

// Grows the buffer once and fills it in place. The caller must have run Separator and checked the
// text with NoEscape, as nothing is escaped here.
void JsonWriter::AppendQuoted(std::string_view s, std::string_view after) {
    const std::size_t at = out_.size();
    out_.resize(at + s.size() + 2 + after.size());
    char* p = out_.data() + at;
    *p++ = '"';
    std::memcpy(p, s.data(), s.size());
    p += s.size();
    *p++ = '"';
    if (!after.empty()) std::memcpy(p, after.data(), after.size());
}

void JsonWriter::String(std::string_view s) {
    Separator();
    if (NoEscape(s)) {
        AppendQuoted(s, {});
        return;
    }
    out_ += '"';
    // Start of the stretch not yet copied. Plain characters are appended in one go when an escape
    // or the end is met: for a"b the run "a" is copied, then the escaped quote, then the run "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c != '"' && c != '\\' && c >= 0x20) continue;
        out_.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out_ += buf;
            }
        }
    }
    out_.append(s.substr(run));
    out_ += '"';
}

// An unset text is written as null, a set but empty one as "". The view has to be named outright,
// since a std::string converts equally well to both overloads.
void JsonWriter::String(const std::optional<std::string>& s) {
    if (s)
        String(std::string_view(*s));
    else
        Null();
}

void JsonWriter::Point(const GridPoint& p) {
    BeginObject();
    Key("x");
    Int(p.x);
    Key("y");
    Int(p.y);
    EndObject();
}

// An unset list becomes null and an empty one [], so the two stay distinct when read back.
void JsonWriter::Points(const std::optional<std::vector<GridPoint>>& list) {
    if (!list) {
        Null();
        return;
    }
    BeginArray();
    for (const GridPoint& p : *list) Point(p);
    EndArray();
}

// ---- reader ----

namespace {

// Bounds the recursion, so deeply nested text ends in an error and not in an exhausted call stack.
// The outermost value has depth 0.
constexpr int kMaxDepth = 200;

class Parser {
  public:
    explicit Parser(std::string_view t) : t_(t) {}

    JsonParseResult Run() {
        JsonParseResult r;
        JsonValue v;
        SkipWs();
        if (!Value(v, 0)) {
            // The position is where parsing stopped; for a duplicate member that is just past the
            // closing brace of its object.
            r.error = error_ + " at byte " + std::to_string(pos_);
            return r;
        }
        SkipWs();
        // Only blanks may follow the value: "{} x" is refused as a whole, and the value already
        // parsed is not handed out.
        if (pos_ != t_.size()) {
            r.error = "text after the value at byte " + std::to_string(pos_);
            return r;
        }
        r.value = std::move(v);
        return r;
    }

  private:
    bool Fail(std::string_view what) {
        // Keeps the first message. It returns false so that callers can report and leave in one
        // statement.
        if (error_.empty()) error_ = what;
        return false;
    }
    void SkipWs() {
        while (pos_ < t_.size() &&
               (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\n' || t_[pos_] == '\r'))
            ++pos_;
    }
    bool Literal(std::string_view word) {
        // substr is cut at the end of the text, so a truncated "tru" compares unequal without
        // reading past it. Letters after the word, as in "nullx", are left for the caller, who
        // finds no separator there.
        if (t_.substr(pos_, word.size()) != word) return Fail("unknown word");
        pos_ += word.size();
        return true;
    }

    bool Value(JsonValue& v, int depth) {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (pos_ >= t_.size()) return Fail("text ends where a value should be");
        char c = t_[pos_];
        switch (c) {
            case '{':
                return Object(v, depth);
            case '[':
                return Array(v, depth);
            case '"':
                v.type = JsonValue::Type::String;
                return String(v.text);
            case 't':
                v.type = JsonValue::Type::Bool;
                v.boolean = true;
                return Literal("true");
            case 'f':
                v.type = JsonValue::Type::Bool;
                v.boolean = false;
                return Literal("false");
            case 'n':
                v.type = JsonValue::Type::Null;
                return Literal("null");
            default:
                if (c == '-' || (c >= '0' && c <= '9')) return Number(v);
                return Fail("unexpected character");
        }
    }

    // Checks the form only and stores the characters as written. Leading zeros pass, so 007 is
    // accepted as a number.
    bool Number(JsonValue& v) {
        std::size_t start = pos_;
        if (t_[pos_] == '-') ++pos_;
        std::size_t digits = pos_;
        while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
        if (pos_ == digits) return Fail("number without digits");
        if (pos_ < t_.size() && t_[pos_] == '.') {
            ++pos_;
            std::size_t f = pos_;
            while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
            if (pos_ == f) return Fail("number without digits after the point");
        }
        if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
            std::size_t e = pos_;
            while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
            if (pos_ == e) return Fail("exponent without digits");
        }
        v.type = JsonValue::Type::Number;
        v.text.assign(t_.substr(start, pos_ - start));
        return true;
    }

    // Packs the code point into one to four UTF-8 bytes, six bits in each byte after the first:
    // 0x4E2D becomes E4 B8 AD.
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool Hex4(std::uint32_t& cp) {
        // Checked once for all four digits, so the loop can read without further bounds checks.
        if (pos_ + 4 > t_.size()) return Fail("text ends inside an escape");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char h = t_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return true;
    }

    // Expects to stand on the opening quote. Stretches between escapes are copied whole; raw
    // control characters and bytes from 0x80 up are taken as they are.
    bool String(std::string& out) {
        ++pos_;  // opening quote
        out.clear();
        std::size_t run = pos_;
        while (true) {
            if (pos_ >= t_.size()) return Fail("text ends inside a string");
            char c = t_[pos_];
            if (c == '"') {
                out.append(t_.substr(run, pos_ - run));
                ++pos_;
                return true;
            }
            if (c != '\\') {
                ++pos_;
                continue;
            }
            out.append(t_.substr(run, pos_ - run));
            ++pos_;
            if (pos_ >= t_.size()) return Fail("text ends inside an escape");
            char e = t_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::uint32_t cp;
                    if (!Hex4(cp)) return false;
                    // Code points above 0xFFFF come as two escapes, each half giving ten bits.
                    // D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The two must be
                    // joined before encoding, as UTF-8 has no form for the halves.
                    if (cp >= 0xD800 && cp < 0xDC00 && t_.substr(pos_, 2) == "\\u") {
                        pos_ += 2;
                        std::uint32_t lo;
                        if (!Hex4(lo)) return false;
                        if (lo >= 0xDC00 && lo < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        else
                            return Fail("unpaired surrogate");
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    return Fail("unknown escape");
            }
            run = pos_;
        }
    }

    bool Array(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Array;
        ++pos_;
        SkipWs();
        // The empty list is settled before the loop, which always expects a value; so after a
        // comma a ']' is an error and [1,] is refused.
        if (pos_ < t_.size() && t_[pos_] == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            SkipWs();
            if (v.items.empty()) v.items.reserve(8);
            v.items.emplace_back();
            // The reference to the new item stays good during the call, because nested values grow
            // their own lists and not this one.
            if (!Value(v.items.back(), depth + 1)) return false;
            SkipWs();
            if (pos_ >= t_.size()) return Fail("text ends inside a list");
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (t_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return Fail("expected ',' or ']'");
        }
    }

    bool Object(JsonValue& v, int depth) {
        v.type = JsonValue::Type::Object;
        ++pos_;
        SkipWs();
        if (pos_ < t_.size() && t_[pos_] == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            SkipWs();
            if (pos_ >= t_.size()) return Fail("text ends inside an object");
            // Fewer moves while the members come in: a record at the top, a point or so below it.
            if (v.members.empty()) v.members.reserve(depth == 0 ? 16 : 4);
            v.members.emplace_back();
            JsonValue::Member& m = v.members.back();
            char c = t_[pos_];
            if (c == '"') {
                m.key.type = JsonValue::Type::String;
                if (!String(m.key.text)) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!Number(m.key)) return false;
            } else {
                return Fail("expected a member name");
            }
            SkipWs();
            if (pos_ >= t_.size() || t_[pos_] != ':') return Fail("expected ':'");
            ++pos_;
            SkipWs();
            if (!Value(m.value, depth + 1)) return false;
            SkipWs();
            if (pos_ >= t_.size()) return Fail("text ends inside an object");
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (t_[pos_] == '}') {
                ++pos_;
                return Unique(v);
            }
            return Fail("expected ',' or '}'");
        }
    }

    // Two members of one name: whichever a reader took, the other would be lost.
    bool Unique(const JsonValue& v) {
        const auto& ms = v.members;
        const JsonValue::Member* twice = nullptr;
        // Small objects are compared pair by pair, at most 120 comparisons and no allocation;
        // larger ones are sorted so the cost does not grow with the square of the size.
        if (ms.size() <= 16) {
            for (std::size_t i = 0; !twice && i < ms.size(); ++i)
                for (std::size_t j = i + 1; j < ms.size(); ++j)
                    if (ms[i].key.text == ms[j].key.text) {
                        twice = &ms[j];
                        break;
                    }
        } else {
            // Views into the members' own names, valid because the members do not change while
            // they are in use. Sorting puts equal names side by side for adjacent_find.
            std::vector<std::string_view> keys;
            keys.reserve(ms.size());
            for (const auto& m : ms) keys.push_back(m.key.text);
            std::sort(keys.begin(), keys.end());
            auto at = std::adjacent_find(keys.begin(), keys.end());
            if (at != keys.end())
                for (const auto& m : ms)
                    if (m.key.text == *at) twice = &m;
        }
        if (!twice) return true;
        return Fail("duplicate member " + Zentho::util::QuoteOutside(twice->key.text));
    }

    std::string_view t_;
    // Never goes past the end of the text; the substr calls rely on that, as they throw beyond it.
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// The values hold copies of their text, so the result may outlive the input.
JsonParseResult ParseJson(std::string_view text) {
    return Parser(text).Run();
}

// Gives null when this is no object or has no such member; a member whose value is JSON null gives
// a pointer to that null value. Readers rely on the difference.
const JsonValue* JsonValue::Get(std::string_view name) const {
    if (type != Type::Object) return nullptr;
    for (const Member& m : members)
        if (m.key.type == Type::String && m.key.text == name) return &m.value;
    return nullptr;
}

std::optional<std::int32_t> JsonValue::AsInt() const {
    if (type != Type::Number) return std::nullopt;
    std::int64_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: for 1e3 the integer read stops at the "e", and the double
    // below gives 1000.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    // Exponent or fraction: accepted when it names a whole int32.
    double d = 0;
    auto rd = std::from_chars(text.data(), text.data() + text.size(), d);
    if (rd.ec != std::errc() || rd.ptr != text.data() + text.size()) return std::nullopt;
    // 1.5 fails the floor test. Both int32 limits are exact as doubles, so whatever passes the
    // range test can be cast without overflow. Integers too long for int64 also end here and are
    // refused.
    if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(d);
}

std::optional<float> JsonValue::AsFloat() const {
    if (type != Type::Number) return std::nullopt;
    float f = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), f);
    if (r.ptr != text.data() + text.size()) return std::nullopt;
    // A number outside the range of float, such as 1e40, is refused, not turned into infinity.
    if (r.ec != std::errc()) return std::nullopt;
    return f;
}

std::optional<std::string> JsonValue::AsString() const {
    if (type != Type::String) return std::nullopt;
    return text;
}

// Any object counts as a point. A missing or ill-typed coordinate keeps GridPoint's default, and
// an ill-typed one is reported as "x" or "y" in the open scope.
std::optional<GridPoint> JsonValue::AsPoint() const {
    if (type != Type::Object) return std::nullopt;
    GridPoint p;
    ReadField(*this, "x", p.x);
    ReadField(*this, "y", p.y);
    return p;
}

std::optional<std::vector<GridPoint>> JsonValue::AsPoints() const {
    if (type != Type::Array) return std::nullopt;
    std::vector<GridPoint> list;
    list.reserve(items.size());
    for (const JsonValue& i : items) {
        auto p = i.AsPoint();
        if (!p) return std::nullopt;  // an item that is no point is not read as (0, 0)
        list.push_back(*p);
    }
    return list;
}

FieldErrorScope::FieldErrorScope(std::string where, bool strict)
    : where_(std::move(where)), strict_(strict), outer_(current_) {
    // Scopes nest as a chain through outer_, so they must end in reverse order of their start;
    // reports go to the innermost one only.
    current_ = this;
}

FieldErrorScope::~FieldErrorScope() {
    current_ = outer_;
}

void FieldErrorScope::Report(std::string_view member) {
    // Without an open scope a refused field passes silently.
    if (!current_) return;
    // Only the first refused member is remembered, while the count goes on. A strict scope logs
    // nothing and leaves the result to whoever opened it.
    if (current_->count_++ == 0) current_->first_ = member;
    if (current_->strict_) return;
    Engine::Log::Error("配置字段错误:" + current_->where_ + " " + std::string(member));
}

namespace {
// The member's value, or its form reported when it is present, not null and `fits` refuses it; null is
// reported in a strict scope where the field takes none.
template <class Fits>
void Take(const JsonValue& obj, std::string_view name, Fits fits, bool nullable = false) {
    const JsonValue* v = obj.Get(name);
    // An absent member is no error, and the field keeps the value it had before the read.
    if (!v) return;
    // For null, fits is not called, so the field stays as it is. Otherwise fits both checks the
    // value and stores it: with a field of 5, the text "a" is reported and the 5 remains.
    if (v->IsNull() ? !nullable && FieldErrorScope::Strict() : !fits(*v)) FieldErrorScope::Report(name);
}
}  // namespace

void ReadField(const JsonValue& obj, std::string_view name, std::int32_t& field) {
    Take(obj, name, [&](const JsonValue& v) {
        auto i = v.AsInt();
        if (i) field = *i;
        return i.has_value();
    });
}

void ReadField(const JsonValue& obj, std::string_view name, float& field) {
    Take(obj, name, [&](const JsonValue& v) {
        auto f = v.AsFloat();
        if (f) field = *f;
        return f.has_value();
    });
}

void ReadField(const JsonValue& obj, std::string_view name, bool& field) {
    Take(obj, name, [&](const JsonValue& v) {
        // Only true and false are taken; 1 or "true" is refused.
        if (v.type == JsonValue::Type::Bool) field = v.boolean;
        return v.type == JsonValue::Type::Bool;
    });
}

void ReadField(const JsonValue& obj, std::string_view name, std::optional<std::string>& field) {
    // Null clears the field here, since Take never hands a null to the lambda; the last argument
    // then keeps a strict scope from reporting it. A value of the wrong type leaves the old text.
    if (const JsonValue* v = obj.Get(name); v && v->IsNull()) field.reset();
    Take(
        obj, name,
        [&](const JsonValue& v) {
            if (v.type == JsonValue::Type::String) field = v.text;
            return v.type == JsonValue::Type::String;
        },
        true);
}

// This field has no unset state, so null leaves the old text and is reported in a strict scope.
void ReadField(const JsonValue& obj, std::string_view name, std::string& field) {
    Take(obj, name, [&](const JsonValue& v) {
        if (v.type == JsonValue::Type::String) field = v.text;
        return v.type == JsonValue::Type::String;
    });
}

void ReadField(const JsonValue& obj, std::string_view name, GridPoint& field) {
    Take(obj, name, [&](const JsonValue& v) {
        auto p = v.AsPoint();
        // The point is replaced whole: if only "x" is given, y becomes GridPoint's default and not
        // the field's former y.
        if (p) field = *p;
        return p.has_value();
    });
}

void ReadField(const JsonValue& obj, std::string_view name, std::optional<GridPoint>& field) {
    if (const JsonValue* v = obj.Get(name); v && v->IsNull()) field.reset();
    Take(
        obj, name,
        [&](const JsonValue& v) {
            auto p = v.AsPoint();
            if (p) field = *p;
            return p.has_value();
        },
        true);
}

void ReadField(const JsonValue& obj, std::string_view name, std::optional<std::vector<GridPoint>>& field) {
    if (const JsonValue* v = obj.Get(name); v && v->IsNull()) field.reset();
    Take(
        obj, name,
        [&](const JsonValue& v) {
            auto p = v.AsPoints();
            // Assigned only when every item was a point, so a list with one bad item leaves the
            // former list untouched.
            if (p) field = std::move(*p);
            return p.has_value();
        },
        true);
}

}  // namespace VorlinMapEditor
