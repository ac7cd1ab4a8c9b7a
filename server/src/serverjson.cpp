/*
 * Converts JSON text to Value trees and back. parse() runs a recursive-descent Parser whose
 * methods share one cursor and signal failure by returning false, which passes up until the caller
 * gets none. The read accessors of Value answer a wrong type with a shared empty object, while the
 * writable ones turn the value into the wanted type. dumpTo() walks the tree recursively and
 * appends compact text to a single string.
 */
#include "serverjson.h"

#include <charconv>
#include <cmath>

namespace serverjson
{

namespace
{

// Static because operator[] returns a reference to it, which must stay valid after the call.
const Value &nullValue()
{
    static const Value v;
    return v;
}

const std::string &emptyString()
{
    static const std::string s;
    return s;
}

// The top bits go into the lead byte and six bits into each following byte: 0xE9 becomes C3 A9.
// Surrogates are not checked here; string() has already combined or refused them.
void appendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // Also checks the bounds, so a sequence cut off by the end of the text counts as invalid.
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (c < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII. They reach the
    // final return 0, as do stray continuation bytes and F5 upwards.
    if (c >= 0xC2 && c <= 0xDF) {
        return cont(1) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) {
            return 0;
        }
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) {
            return 0; // overlong or surrogate
        }
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) {
            return 0;
        }
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        // After F0, a second byte below 90 would be overlong; after F4, one from 90 up would
        // exceed 0x10FFFF.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// Each method starts at the cursor and, on success, leaves it just after what it read. After a
// failure neither the cursor nor the output is restored, so a false must end the whole parse;
// there is no backtracking.
class Parser
{
public:
    Parser(std::string_view text, int maxDepth)
        : m_s(text)
        , m_maxDepth(maxDepth)
    {
    }

    std::optional<Value> document()
    {
        Value v;
        if (!value(v, 0)) {
            return std::nullopt;
        }
        skipSpace();
        // Only blanks may follow the value, so "1 2" is refused although "1" parsed.
        if (m_i != m_s.size()) {
            return std::nullopt;
        }
        return v;
    }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r')) {
            ++m_i;
        }
    }

    // Checks no word boundary: for "truex" it succeeds, and the left-over x is then refused by
    // document(), array() or object(), which expect an end, a comma or a bracket there.
    bool literal(std::string_view word)
    {
        if (m_s.substr(m_i, word.size()) != word) {
            return false;
        }
        m_i += word.size();
        return true;
    }

    bool value(Value &out, int depth)
    {
        // The root has depth 0 and each container adds one, which bounds the recursion and so the
        // stack. With a limit of 2, "[[1]]" passes, while in "[[[1]]]" the 1 sits at depth 3 and
        // is refused.
        if (depth > m_maxDepth) {
            return false;
        }
        skipSpace();
        if (m_i >= m_s.size()) {
            return false;
        }
        switch (m_s[m_i]) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"': {
            std::string s;
            if (!string(s)) {
                return false;
            }
            out = Value(std::move(s));
            return true;
        }
        case 't':
            // Set before the word is checked, which does no harm because a false return discards
            // the whole result.
            out = Value(true);
            return literal("true");
        case 'f':
            out = Value(false);
            return literal("false");
        case 'n':
            out = Value();
            return literal("null");
        default:
            // Any other character lands here, a stray ']' or ',' included; number() refuses it for
            // want of a digit.
            return number(out);
        }
    }

    bool object(Value &out, int depth)
    {
        ++m_i;
        Object obj;
        skipSpace();
        // The empty object needs its own exit because the loop below demands a key on every pass.
        // For the same reason a trailing comma is refused: after ',' a '}' is not a key.
        if (m_i < m_s.size() && m_s[m_i] == '}') {
            ++m_i;
            out = Value(std::move(obj));
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (m_i >= m_s.size() || m_s[m_i] != '"' || !string(key)) {
                return false;
            }
            skipSpace();
            if (m_i >= m_s.size() || m_s[m_i] != ':') {
                return false;
            }
            ++m_i;
            Value v;
            if (!value(v, depth + 1)) {
                return false;
            }
            // Duplicate keys are not merged: both entries stay in order and both are dumped, but
            // operator[] and set() reach just the first.
            obj.emplace_back(std::move(key), std::move(v));
            skipSpace();
            if (m_i >= m_s.size()) {
                return false;
            }
            if (m_s[m_i] == ',') {
                ++m_i;
                continue;
            }
            if (m_s[m_i] == '}') {
                ++m_i;
                out = Value(std::move(obj));
                return true;
            }
            return false;
        }
    }

    bool array(Value &out, int depth)
    {
        ++m_i;
        Array arr;
        skipSpace();
        if (m_i < m_s.size() && m_s[m_i] == ']') {
            ++m_i;
            out = Value(std::move(arr));
            return true;
        }
        for (;;) {
            Value v;
            // A value is required after each comma, so "[1,]" fails here.
            if (!value(v, depth + 1)) {
                return false;
            }
            arr.push_back(std::move(v));
            skipSpace();
            if (m_i >= m_s.size()) {
                return false;
            }
            if (m_s[m_i] == ',') {
                ++m_i;
                continue;
            }
            if (m_s[m_i] == ']') {
                ++m_i;
                out = Value(std::move(arr));
                return true;
            }
            return false;
        }
    }

    // Takes exactly four digits of either case, the first being the highest: "00e9" gives 0xE9.
    // The length is checked up front, so the loop needs no bounds test.
    bool hex4(std::uint32_t &cp)
    {
        if (m_i + 4 > m_s.size()) {
            return false;
        }
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = m_s[m_i++];
            cp <<= 4;
            if (c >= '0' && c <= '9') {
                cp |= std::uint32_t(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                cp |= std::uint32_t(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                cp |= std::uint32_t(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool string(std::string &out)
    {
        ++m_i; // opening quote
        while (m_i < m_s.size()) {
            const char c = m_s[m_i];
            if (c == '"') {
                ++m_i;
                return true;
            }
            // Control characters must be escaped; a raw line break inside a string is refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (++m_i >= m_s.size()) {
                    return false;
                }
                // Steps past the escape letter, so that hex4() starts on the first digit.
                const char e = m_s[m_i++];
                switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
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
                    std::uint32_t cp = 0;
                    if (!hex4(cp)) {
                        return false;
                    }
                    // Characters above 0xFFFF come as two escapes. A high surrogate has to be
                    // followed directly by a low one, otherwise there is no character to encode.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (m_i + 2 > m_s.size() || m_s[m_i] != '\\' || m_s[m_i + 1] != 'u') {
                            return false;
                        }
                        m_i += 2;
                        if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            return false;
                        }
                        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        // A low surrogate with no high one before it.
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return false;
                }
                continue;
            }
            const std::size_t n = utf8SequenceLength(m_s, m_i);
            if (n == 0) {
                return false;
            }
            out.append(m_s.substr(m_i, n));
            m_i += n;
        }
        return false;
    }

    // The grammar is checked by hand first, because std::from_chars alone would also take forms
    // JSON forbids, such as leading zeros or "inf". Only the slice that passed is converted.
    bool number(Value &out)
    {
        const std::size_t start = m_i;
        bool integral = true;
        if (m_i < m_s.size() && m_s[m_i] == '-') {
            ++m_i;
        }
        auto digits = [&] {
            const std::size_t from = m_i;
            while (m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9') {
                ++m_i;
            }
            return m_i - from;
        };
        const std::size_t intStart = m_i;
        const std::size_t intDigits = digits();
        // "0" and "0.5" pass; "-" has no digits and "01" has a leading zero, so both fail.
        if (intDigits == 0 || (intDigits > 1 && m_s[intStart] == '0')) {
            return false;
        }
        if (m_i < m_s.size() && m_s[m_i] == '.') {
            ++m_i;
            integral = false;
            if (digits() == 0) {
                return false;
            }
        }
        if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) {
            ++m_i;
            integral = false;
            if (m_i < m_s.size() && (m_s[m_i] == '+' || m_s[m_i] == '-')) {
                ++m_i;
            }
            if (digits() == 0) {
                return false;
            }
        }
        const char *first = m_s.data() + start;
        const char *last = m_s.data() + m_i;
        // Text without a fraction or exponent becomes an integer if it fits 64 bits.
        // 9223372036854775808 is one too large, so it falls through and is kept as a double, with
        // possible loss of digits. "1.0" is a double from the start.
        if (integral) {
            std::int64_t i = 0;
            const auto r = std::from_chars(first, last, i);
            if (r.ec == std::errc() && r.ptr == last) {
                out = Value(i);
                return true;
            }
        }
        double d = 0;
        const auto r = std::from_chars(first, last, d);
        if (r.ptr != last || !std::isfinite(d)) {
            return false;
        }
        out = Value(d);
        return true;
    }

    std::string_view m_s;
    // Index of the next unread byte. It never exceeds m_s.size(), which keeps the substr() calls
    // from throwing.
    std::size_t m_i = 0;
    int m_maxDepth;
};

void dumpString(std::string &out, const std::string &s)
{
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

// Integers beyond 2^53 may be rounded. Strings are not converted, so "12" in quotes gives the
// fallback.
double Value::toDouble(double fallback) const
{
    if (isInteger()) {
        return double(std::get<std::int64_t>(m_v));
    }
    if (std::holds_alternative<double>(m_v)) {
        return std::get<double>(m_v);
    }
    return fallback;
}

// The reference points into this value or to the shared empty string; do not keep it past a change
// to the value.
const std::string &Value::toString() const
{
    return isString() ? std::get<std::string>(m_v) : emptyString();
}

// A wrong type reads as an empty array, so a caller can loop without testing the type first.
const Array &Value::array() const
{
    static const Array empty;
    return isArray() ? std::get<Array>(m_v) : empty;
}

const Object &Value::object() const
{
    static const Object empty;
    return isObject() ? std::get<Object>(m_v) : empty;
}

// Overwrites whatever else was held. Overload choice depends on constness, so even a mere read
// through a non-const Value comes here and can erase a string or number; read through a const
// reference instead.
Array &Value::array()
{
    if (!isArray()) {
        m_v = Array();
    }
    return std::get<Array>(m_v);
}

Object &Value::object()
{
    if (!isObject()) {
        m_v = Object();
    }
    return std::get<Object>(m_v);
}

// Searches in order and returns the first match. A missing key or a value that is no object gives
// null, so lookups can be chained; use contains() to tell a missing key from a stored null.
const Value &Value::operator[](std::string_view key) const
{
    for (const auto &[k, v] : object()) {
        if (k == key) {
            return v;
        }
    }
    return nullValue();
}

bool Value::contains(std::string_view key) const
{
    for (const auto &entry : object()) {
        if (entry.first == key) {
            return true;
        }
    }
    return false;
}

// An existing key is replaced in place and keeps its position; a new one goes to the end. Called
// on a value that is not an object, it first discards the content and starts an empty object.
// Returns itself for chaining.
Value &Value::set(std::string_view key, Value value)
{
    auto &obj = object();
    for (auto &[k, v] : obj) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    obj.emplace_back(std::string(key), std::move(value));
    return *this;
}

std::string Value::dump() const
{
    std::string out;
    dumpTo(out);
    return out;
}

// Appends to the caller's string, so nested values need no temporary strings. Object members come
// out in stored order.
void Value::dumpTo(std::string &out) const
{
    std::visit(
        [&out](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot
                // run out of room.
                char buf[24];
                const auto r = std::to_chars(buf, buf + sizeof buf, v);
                out.append(buf, r.ptr);
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no notation for NaN or infinity.
                if (!std::isfinite(v)) {
                    out += "null";
                    return;
                }
                char buf[32];
                // Writes the shortest text that reads back as the same number. A whole double
                // loses its type on the way: 2.0 is written as "2" and parsed again as an integer.
                const auto r = std::to_chars(buf, buf + sizeof buf, v);
                out.append(buf, r.ptr);
            } else if constexpr (std::is_same_v<T, std::string>) {
                dumpString(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                bool first = true;
                for (const auto &e : v) {
                    if (!first) {
                        out += ',';
                    }
                    first = false;
                    e.dumpTo(out);
                }
                out += ']';
            } else {
                out += '{';
                bool first = true;
                for (const auto &[k, e] : v) {
                    if (!first) {
                        out += ',';
                    }
                    first = false;
                    dumpString(out, k);
                    out += ':';
                    e.dumpTo(out);
                }
                out += '}';
            }
        },
        m_v);
}

// The text has to live only for this call, since the resulting strings are copies. Any error gives
// none, with no position or reason.
std::optional<Value> parse(std::string_view text, int maxDepth)
{
    return Parser(text, maxDepth).document();
}

} // namespace serverjson
