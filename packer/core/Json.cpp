/*
 * Reads one JSON text by recursive descent and returns it as a tree of JsonValue nodes. Document
 * checks the encoding of the whole text, then Value reads the root and calls itself for nested
 * items and members, while String and Number take the leaves. They share one cursor, FPos, which
 * each reader leaves just behind what it consumed. The first fault throws a JsonError, so a caller
 * gets a whole tree or none.
 */
#include "Json.h"
#include "Binary.h"
#include "PackageValues.h"
#include <tuple>

namespace Pack {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : FText(text) {}

    JsonValue Document() {
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") Fail("the file starts with a byte-order mark; save it as UTF-8 without one");
        if (!Package::IsUtf8(FText)) Fail("the file is not valid UTF-8");
        SkipBlanks();
        JsonValue value = Value(0);
        SkipBlanks();
        // A number or word ends where its own characters do, so at top level this is where the x
        // of "truex" or the 1 of "01" is refused.
        if (FPos != FText.size()) Fail("text after the end of the value");
        return value;
    }

private:
    // Bounds the recursion of Value, and so the stack it uses. The root has depth 0, so a value
    // inside 64 arrays is still read and one inside 65 is refused.
    static constexpr int MaxDepth = 64;

    // Counts from the start of the text, which is affordable because it happens once, just before
    // the throw. Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é"
    // moves the column by one. FPos must stand at the fault before the call.
    [[noreturn]] void Fail(const std::string& what) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < FPos && i < FText.size(); ++i) {
            if (FText[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(FText[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw JsonError(line, column, what);
    }

    bool AtEnd() const { return FPos >= FText.size(); }
    // Gives '\0' at the end, so callers can compare without a bounds check; a NUL byte in the text
    // looks the same, hence AtEnd where the difference matters.
    char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }

    void SkipBlanks() {
        while (!AtEnd()) {
            const char c = FText[FPos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && (FText[FPos + 1] == '/' || FText[FPos + 1] == '*')) {
                Fail("comments are not JSON");
            } else {
                return;
            }
        }
    }

    void Expect(char c, const char* what) {
        if (Peek() != c) Fail(std::string("expected ") + what);
        ++FPos;
    }

    // Where the value at the current position starts; the count goes on from the last value's start.
    void Position(JsonValue& value) {
        for (size_t i = FLinePos; i < FPos; ++i) {
            if (FText[i] == '\n') {
                ++FLine;
                FColumn = 1;
            } else if ((static_cast<unsigned char>(FText[i]) & 0xC0) != 0x80) {
                ++FColumn;
            }
        }
        FLinePos = FPos;
        value.Line = FLine;
        value.Column = FColumn;
    }

    JsonValue Value(int depth) {
        if (depth > MaxDepth) Fail("nested too deeply");
        JsonValue value;
        Position(value);
        const char c = Peek();
        if (c == '{') {
            value.Type = JsonValue::Kind::Object;
            ++FPos;
            SkipBlanks();
            if (Peek() == '}') {
                ++FPos;
                return value;
            }
            for (;;) {
                SkipBlanks();
                // The empty object has returned above, so a '}' here can only follow a comma.
                if (Peek() != '"') Fail(Peek() == '}' ? "a comma before '}'" : "expected a key in double quotes");
                std::string key = String();
                for (const auto& member : value.Members)
                    if (member.Key == key) Fail("the key \"" + key + "\" is given twice");
                SkipBlanks();
                Expect(':', "':' after the key");
                SkipBlanks();
                JsonValue item = Value(depth + 1);
                value.Members.push_back(JsonMember{std::move(key), std::move(item)});
                SkipBlanks();
                if (Peek() == ',') {
                    ++FPos;
                    continue;
                }
                Expect('}', "',' or '}'");
                return value;
            }
        }
        if (c == '[') {
            value.Type = JsonValue::Kind::Array;
            ++FPos;
            SkipBlanks();
            if (Peek() == ']') {
                ++FPos;
                return value;
            }
            for (;;) {
                SkipBlanks();
                if (Peek() == ']') Fail("a comma before ']'");
                value.Items.push_back(Value(depth + 1));
                SkipBlanks();
                if (Peek() == ',') {
                    ++FPos;
                    continue;
                }
                Expect(']', "',' or ']'");
                return value;
            }
        }
        if (c == '"') {
            value.Type = JsonValue::Kind::String;
            value.Text = String();
            return value;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            value.Type = JsonValue::Kind::Number;
            value.Text = Number();
            return value;
        }
        for (const auto& [word, kind, flag] : {std::tuple{"true", JsonValue::Kind::Boolean, true},
                                               std::tuple{"false", JsonValue::Kind::Boolean, false},
                                               std::tuple{"null", JsonValue::Kind::Null, false}}) {
            const std::string_view w(word);
            if (FText.substr(FPos, w.size()) == w) {
                FPos += w.size();
                value.Type = kind;
                value.Flag = flag;
                return value;
            }
        }
        if (AtEnd()) Fail("the text ends where a value belongs");
        Fail("expected a value (a string in double quotes, a number, true, false, null, an object or an array)");
    }

    // Checks the grammar and returns the characters as written, so no precision is lost and no
    // range is checked. Nothing but '.', 'e' or 'E' can extend a leading 0: for "01" it returns
    // "0" and leaves the 1 to the caller.
    std::string Number() {
        const size_t start = FPos;
        if (Peek() == '-') ++FPos;
        if (Peek() == '0') {
            ++FPos;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9') ++FPos;
        } else {
            Fail("a number needs digits");
        }
        if (Peek() == '.') {
            ++FPos;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("a number needs digits after '.'");
            while (Peek() >= '0' && Peek() <= '9') ++FPos;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++FPos;
            if (Peek() == '+' || Peek() == '-') ++FPos;
            if (!(Peek() >= '0' && Peek() <= '9')) Fail("a number needs digits in its exponent");
            while (Peek() >= '0' && Peek() <= '9') ++FPos;
        }
        return std::string(FText.substr(start, FPos - start));
    }

    unsigned Hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            unsigned digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else Fail("\\u needs four hexadecimal digits");
            code = code * 16 + digit;
            ++FPos;
        }
        return code;
    }

    std::string String() {
        Expect('"', "'\"'");
        std::string out;
        for (;;) {
            if (AtEnd()) Fail("the string is not closed");
            const char c = FText[FPos];
            if (c == '"') {
                ++FPos;
                return out;
            }
            // The cast matters where char is signed: the bytes of a multi-byte character would be
            // negative there and wrongly fail this test.
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character (line break, tab) inside a string; write it as \\n or \\t");
            if (c != '\\') {
                out.push_back(c);
                ++FPos;
                continue;
            }
            ++FPos;
            // If the text ends after the backslash, e is '\0' and the default case takes back both
            // increments, so FPos is inside the text again.
            const char e = Peek();
            ++FPos;
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    unsigned code = Hex4();
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (FText.substr(FPos, 2) != "\\u") Fail("a lone surrogate in \\u escapes");
                        FPos += 2;
                        const unsigned low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail("a lone surrogate in \\u escapes");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        Fail("a lone surrogate in \\u escapes");
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    FPos -= 2;  // at the backslash
                    Fail("an unknown escape in a string (a single backslash in a Windows path? write \\\\)");
            }
        }
    }

    std::string_view FText;
    size_t FPos = 0;
    size_t FLinePos = 0, FLine = 1, FColumn = 1;
};

}  // namespace

const char* JsonValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Boolean: return "true or false";
        case Kind::Number: return "a number";
        case Kind::String: return "a string";
        case Kind::Array: return "an array";
        case Kind::Object: return "an object";
    }
    return "a value";
}

// The nodes own their strings, so text has to live only for this call.
JsonValue ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace Pack
