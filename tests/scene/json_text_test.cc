// JSON strings: what each place escapes, byte by byte.
#include "scene/json_text.h"

#include <gtest/gtest.h>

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

}  // namespace
