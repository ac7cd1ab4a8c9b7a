#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A small JSON value for the local service: request bodies are read with a depth limit and
// strict UTF-8, answers are written in the order keys were set.
namespace serverjson
{

class Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;

class Value
{
public:
    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b)
        : m_v(b)
    {
    }
    Value(int i)
        : m_v(std::int64_t(i))
    {
    }
    Value(std::int64_t i)
        : m_v(i)
    {
    }
    Value(double d)
        : m_v(d)
    {
    }
    Value(const char *s)
        : m_v(std::string(s))
    {
    }
    Value(std::string s)
        : m_v(std::move(s))
    {
    }
    Value(std::string_view s)
        : m_v(std::string(s))
    {
    }
    Value(Array a)
        : m_v(std::move(a))
    {
    }
    Value(Object o)
        : m_v(std::move(o))
    {
    }

    [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    [[nodiscard]] bool isBool() const { return std::holds_alternative<bool>(m_v); }
    [[nodiscard]] bool isInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    [[nodiscard]] bool isNumber() const { return isInteger() || std::holds_alternative<double>(m_v); }
    [[nodiscard]] bool isString() const { return std::holds_alternative<std::string>(m_v); }
    [[nodiscard]] bool isArray() const { return std::holds_alternative<Array>(m_v); }
    [[nodiscard]] bool isObject() const { return std::holds_alternative<Object>(m_v); }

    [[nodiscard]] bool toBool(bool fallback = false) const { return isBool() ? std::get<bool>(m_v) : fallback; }
    [[nodiscard]] std::int64_t toInt(std::int64_t fallback = 0) const { return isInteger() ? std::get<std::int64_t>(m_v) : fallback; }
    [[nodiscard]] double toDouble(double fallback = 0) const;
    [[nodiscard]] const std::string &toString() const;
    [[nodiscard]] const Array &array() const;
    [[nodiscard]] const Object &object() const;
    Array &array();
    Object &object();

    // Object access: a missing key (or a value that is no object) reads as null.
    [[nodiscard]] const Value &operator[](std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const;
    // Sets (or replaces) a key of an object; a null value turns into an empty object first.
    Value &set(std::string_view key, Value value);

    [[nodiscard]] std::string dump() const;
    void dumpTo(std::string &out) const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object> m_v;
};

// Parses a whole document. Fails (nullopt) on bad syntax, invalid UTF-8, trailing text, or
// nesting deeper than maxDepth, so a hostile body can never exhaust the stack.
std::optional<Value> parse(std::string_view text, int maxDepth = 64);

} // namespace serverjson
