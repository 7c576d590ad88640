// The definition's JSON reader: what it takes, and what it refuses with the place of the fault.
#include "Json.h"
#include <gtest/gtest.h>

using Pack::JsonValue;

namespace {

// Checks Pack::ParseJson on its own: one text holding each kind of value must give the right tree,
// and a table of faulty texts must each give a JsonError with the right reason, line and column.
// Lines and columns count from 1.
TEST(Json, ReadsValuesOfEveryKind) {
    const JsonValue root = Pack::ParseJson(
        "{\n  \"text\": \"a\\\\b \\\"q\\\" \\u00e9 \\ud83c\\udfb5\",\n  \"yes\": true, \"no\": false, \"none\": null,\n"
        "  \"number\": -12.5e3, \"list\": [1, \"two\", []], \"object\": {}\n}");
    ASSERT_EQ(root.Type, JsonValue::Kind::Object);
    ASSERT_EQ(root.Members.size(), 7u);
    EXPECT_EQ(root.Members[0].Key, "text");
    EXPECT_EQ(root.Members[0].Value.Text, "a\\b \"q\" \xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(root.Members[0].Value.Line, 2u);
    // The position is that of the value, not the key: two blanks, seven characters of "text": and
    // a blank put the opening quote at column 11.
    EXPECT_EQ(root.Members[0].Value.Column, 11u);
    EXPECT_TRUE(root.Members[1].Value.Flag);
    EXPECT_EQ(root.Members[2].Value.Type, JsonValue::Kind::Boolean);
    EXPECT_FALSE(root.Members[2].Value.Flag);
    EXPECT_EQ(root.Members[3].Value.Type, JsonValue::Kind::Null);
    // Numbers keep their spelling as text.
    EXPECT_EQ(root.Members[4].Value.Text, "-12.5e3");
    EXPECT_EQ(root.Members[5].Value.Items.size(), 3u);
    EXPECT_EQ(root.Members[5].Value.Line, 4u);
    EXPECT_EQ(root.Members[6].Value.Type, JsonValue::Kind::Object);
}

TEST(Json, RefusesWhatIsNotStrictJsonAndSaysWhere) {
    // The place is where reading cannot go on. In {"a": 1,} that is the brace at column 9, not the
    // comma; in {"a": 01} the 0 is a whole number, so the 1 at column 8 is the fault. Bad UTF-8 is
    // reported at 1, 1 wherever it stands.
    const struct { const char* text; size_t line, column; const char* reason; } cases[] = {
        {"{\"a\": 1,}", 1, 9, "comma before '}'"},
        {"[1, 2,]", 1, 7, "comma before ']'"},
        {"{\"a\": 1, \"a\": 2}", 1, 13, "given twice"},
        {"{\"a\": 1} x", 1, 10, "after the end"},
        {"{\n  // note\n  \"a\": 1}", 2, 3, "comments"},
        {"{\"path\": \"C:\\Apps\"}", 1, 13, "single backslash"},
        {"{\"a\": \"line\nbreak\"}", 1, 12, "control character"},
        {"{\"a\": 'x'}", 1, 7, "expected a value"},
        {"{a: 1}", 1, 2, "key in double quotes"},
        {"{\"a\" 1}", 1, 6, "':'"},
        {"{\"a\": tru}", 1, 7, "expected a value"},
        {"{\"a\": 01}", 1, 8, "',' or '}'"},
        {"{\"a\": \"\\ud800\"}", 1, 14, "lone surrogate"},
        {"\xEF\xBB\xBF{}", 1, 1, "byte-order mark"},
        {"{\"a\": \"\xC3\x28\"}", 1, 1, "UTF-8"},
        {"", 1, 1, "ends where a value belongs"},
        {"{\"a\": \"open", 1, 12, "not closed"},
    };
    for (const auto& c : cases) {
        try {
            Pack::ParseJson(c.text);
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const Pack::JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.text << ": " << e.what();
            EXPECT_EQ(e.Line, c.line) << c.text << ": " << e.what();
            EXPECT_EQ(e.Column, c.column) << c.text << ": " << e.what();
        }
    }
}

TEST(Json, DeepNestingIsRefusedNotOverflowed) {
    // A reader that recursed once per bracket without a limit would exhaust the stack here instead
    // of throwing.
    EXPECT_THROW(Pack::ParseJson(std::string(100000, '[')), Pack::JsonError);
}

}  // namespace
