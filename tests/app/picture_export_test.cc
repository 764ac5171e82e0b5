// What an export may write over, and the command line its page gives.
#include "app/picture_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/gltf_page.h"
#include "tests/support/temp_dir.h"

namespace {

// Tries exportRefusal on files made in a temporary folder: it takes the output's path, its kind
// and the layout's path, and returns a reason or nothing. An existing file may be replaced only if
// its content shows it to be an earlier export of the same kind. The extension alone decides the
// kind, and the command shown on a page is rebuilt from the program's own arguments.
TEST(PictureExportTest, OnlyFilesOfItsOwnKindAreWrittenOver) {
  TempDir dir;
  // The length is given because the bytes begin with a null, where a plain C string would end.
  const std::string gds = dir.write("in.gds", std::string("\0\6\0\2\2\130", 6));
  const std::string notes = dir.write("notes.glb", "my notes");
  const std::string old = dir.write("old.glb", "glTF\2\0\0\0");
  const std::string page = dir.write("page.html", std::string(kPageMark) + "\n<html>");
  const std::string other = dir.write("other.html", "<!DOCTYPE html><p>mine");
  const std::string gltf =
      dir.write("model.gltf", R"({"asset":{},"buffers":[{"uri":"model.bin"}]})");
  dir.write("model.bin", "bytes");
  // No stray.gltf exists to name this buffer, so writing stray.gltf is refused for the file beside
  // it, though the .gltf itself would be new.
  dir.write("stray.bin", "bytes");
  struct Case {
    std::string output;
    ExportKind kind;
    std::string refusal;  // empty: may be written
  };
  const std::vector<Case> cases = {
      {dir.path("new.glb"), ExportKind::Glb, ""},
      {old, ExportKind::Glb, ""},
      {page, ExportKind::Html, ""},
      {gltf, ExportKind::Gltf, ""},  // and the .bin it names
      {gds, ExportKind::Glb, "is the layout itself"},
      {notes, ExportKind::Glb, "exists and is not a glTF file of layrender-picture"},
      {other, ExportKind::Html, "exists and is not a page of layrender-picture"},
      {dir.path("stray.gltf"), ExportKind::Gltf, "belongs to no glTF file of layrender-picture"},
      {dir.path(""), ExportKind::Glb, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::optional<std::string> refusal = exportRefusal(c.output, c.kind, gds);
    if (c.refusal.empty()) {
      // The streamed part is evaluated only when the expectation fails, and then there is a
      // refusal to dereference.
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
    }
  }
  EXPECT_EQ(exportKindOf("a/B.GLB"), ExportKind::Glb);
  EXPECT_EQ(exportKindOf("b.gltf"), ExportKind::Gltf);
  EXPECT_EQ(exportKindOf("c.html"), ExportKind::Html);
  EXPECT_FALSE(exportKindOf("d.png"));
}

TEST(PictureExportTest, ThePagesCommandIsThePicturesWithoutItsView) {
  const char* const argv[] = {"layrender-picture",
                              "my layout.gds",
                              "out/spm.html",
                              "--zoom",
                              "2",
                              "--top",
                              "spm",
                              "--azimuth=30",
                              "--view",
                              "top",
                              "--hide",
                              "met5,met4",
                              "--elevation",
                              "10",
                              "--labels",
                              "off"};
  // The view options go together with their values, in both forms: a "2" left behind by --zoom
  // would be read as a third path. The page's extension becomes .png, and the path with a blank is
  // quoted for the shell.
  EXPECT_EQ(
      pictureCommandOf(static_cast<int>(std::size(argv)), argv),
      "layrender-picture 'my layout.gds' out/spm.png --top spm --hide met5,met4 --labels off");
}

}  // namespace
