// JSON strings: what each place escapes, byte by byte; JSON numbers: every digit a double holds.
#include "scene/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(JsonTextTest, EscapesForAFileAndForAScript) {
  struct Case {
    const char* name;
    std::string_view text;
    const char* file;
    const char* script;
  };
  const Case kCases[] = {
      {"plain", "sky130_fd_sc_hd__inv_1", R"("sky130_fd_sc_hd__inv_1")",
       R"("sky130_fd_sc_hd__inv_1")"},
      {"empty", "", R"("")", R"("")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"control, DEL and high bytes", std::string_view("\x01\n\x7f\xe9\xff", 5),
       R"("\u0001\u000a\u007f\u00e9\u00ff")", R"("\u0001\u000a\u007f\u00e9\u00ff")"},
      {"a NUL inside", std::string_view("a\0b", 3), R"("a\u0000b")", R"("a\u0000b")"},
      {"end of a script", "x</script>", R"("x</script>")", R"("x<\/script>")"},
      {"slashes elsewhere", "a/b </</ <x/", R"("a/b </</ <x/")", R"("a/b <\/<\/ <x/")"},
      {"a quote between", R"(<"/)", R"("<\"/")", R"("<\"/")"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string file = "[";
    appendJsonString(file, c.text);
    EXPECT_EQ(file, std::string("[") + c.file);
    std::string script;
    appendJsonString(script, c.text, JsonPlace::Script);
    EXPECT_EQ(script, c.script);
  }
}

// A number keeps the digits of its double (a page's aspect ratio, a root node's metres per unit)
// and is always a JSON number: no exponent, no "nan" or "inf".
TEST(JsonTextTest, NumbersAsShortestPlainDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  const Case kCases[] = {
      {16.0 / 9, "1.7777777777777777"},
      {1e-9, "0.000000001"},
      {1e21, "1000000000000000000000"},
      {-0.5, "-0.5"},
      {0.1f, "0.10000000149011612"},  // a float's value, not its shortest float text
      {std::nan(""), "0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string out = "[";
    appendNumber(out, c.value);
    EXPECT_EQ(out, std::string("[") + c.text);
  }
  std::string out;
  appendNumber(out, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(out.substr(0, 5), "-1797");
  EXPECT_EQ(out.find_first_not_of("-0123456789"), std::string::npos);
}

}  // namespace
