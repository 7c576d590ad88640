#pragma once
// A strict JSON reader for package definitions: objects, arrays, strings, numbers, true, false, null
// (RFC 8259). It refuses what editors let slip and a publisher would not notice: a key given twice,
// a trailing comma, comments, text after the value, a byte-order mark, invalid UTF-8. Errors name the
// line and column.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Pack {

class JsonError : public std::runtime_error {
public:
    JsonError(size_t line, size_t column, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
          Line(line), Column(column) {}
    size_t Line, Column;
};

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind Type = Kind::Null;
    bool Flag = false;          // Boolean
    std::string Text;           // String (UTF-8), Number (as written)
    std::vector<JsonValue> Items;  // Array
    std::vector<JsonMember> Members;  // Object, in the order written
    size_t Line = 0, Column = 0;   // where the value starts

    // "a string", "true or false", ...: for messages.
    static const char* KindName(Kind kind);
};

struct JsonMember {
    std::string Key;
    JsonValue Value;
};

// Throws JsonError.
JsonValue ParseJson(std::string_view text);

}  // namespace Pack
