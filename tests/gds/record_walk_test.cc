// Tests of the record walk: traces, notices and messages to the byte, framing, every type.
#include "gds/record_walk.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/read_stream.h"

namespace {

// Gives the walk tests one shared layer table, built on first use and alive until the program
// ends, so names that stored elements point to stay valid. It defines layers 1 and 5 for any
// datatype; tests that need an undefined layer use 7, 8 or 9.
const LayerTable& layers() {
  static const LayerTable table = tableOf({
      {"metal1", 1, -1, 100, 50, 1},
      {"label", 5, -1, 0, 0, 1},
  });
  return table;
}

// Messages give the offset just behind the four-byte record header, hence the 4. Call this before
// appending the faulty record, while the builder's size is still that record's start.
std::string position(const GdsBuilder& before) {
  return std::to_string(before.size() + 4);
}

// One stream with everything it must produce. The defaults describe a walk that reaches ENDLIB and
// writes nothing to the error output, so a case names the last two fields only when it ends
// otherwise.
struct Case {
  const char* name;
  GdsBuilder stream;
  bool verbose;
  std::string out;
  StreamEnd end = StreamEnd::EndLib;
  std::string err = "";
};

std::vector<Case> traceCases() {
  std::vector<Case> cases;
  auto lib = [] { return GdsBuilder().library(); };
  // Verbose text for the records that open a library. The units message is part of it but is also
  // printed in quiet mode, which is why quiet cases expect that message alone.
  const std::string frame =
      "HEADER\n\tVersion = 600\nBGNLIB\nLIBNAME  (\"lib\")\nUNITS\n" + std::string(kUnitsMessage);
  const std::string strName = "BGNSTR\nSTRNAME (\"top\")\n";

  cases.push_back({"library, quiet", lib().endLibrary(), false, kUnitsMessage});
  cases.push_back({"library, verbose", lib().endLibrary(), true, frame + "ENDLIB\n"});

  // The trace shows the five points from the stream, scaled by 0.001, without the closing vertex
  // that the stored prism gains. A blank follows each point, including the last.
  cases.push_back({"boundary",
                   lib()
                       .structure("my-cell.1")
                       .boundary(1, 0, rectangle(0, 0, 1000, 500))
                       .endStructure()
                       .endLibrary(),
                   true,
                   frame + "BGNSTR\nSTRNAME (\"my_cell_1\")\nBOUNDARY LAYER (1)\nDATATYPE (0)\n"
                           "XY (0.000,0.000) (1.000,0.000) (1.000,0.500) (0.000,0.500) "
                           "(0.000,0.000) \nENDEL\n\nENDSTR\nENDLIB\n"});

  {
    GdsBuilder s = lib().structure("top");
    s.record(RecordType::Path).int16s(RecordType::Layer, {1}).int16s(RecordType::Datatype, {2});
    // The trace prints twice the halved width: 1001 / 2 = 500, and 2 * 500 * 0.001 gives 1.000.
    // The second path's -1000 also prints as 1.000, without its sign.
    s.int16s(RecordType::PathType, {4}).int32s(RecordType::Width, {1001});
    s.int32s(RecordType::BgnExtn, {50}).int32s(RecordType::EndExtn, {-70});
    s.points({{0, 0}, {2000, 0}}).record(RecordType::EndEl);
    s.record(RecordType::Path).int16s(RecordType::Layer, {1}).int16s(RecordType::PathType, {2});
    s.int32s(RecordType::Width, {-1000}).points({{0, 0}, {0, 1}}).record(RecordType::EndEl);
    // Notices come before the record's own trace line and appear once per type: the second path
    // prints PATHTYPE without one. The extensions are printed unscaled, one as a float and the
    // other as an integer.
    cases.push_back({"paths with every attribute", s.endLibrary(), true,
                     frame + strName +
                         "PATH LAYER (1)\nDATATYPE (2)\n"
                         "Incomplete support for GDS2 record type: PATHTYPE\nPATHTYPE (4)\n"
                         "WIDTH (1.000)\n"
                         "Unsupported GDS2 record type: BGNEXTN\nBGNEXTN (50.000000)\n"
                         "Unsupported GDS2 record type: ENDEXTN\nENDEXTN (-70)\n"
                         "XY (0.000,0.000) (2.000,0.000) \nENDEL\n\n"
                         "PATH LAYER (1)\nPATHTYPE (2)\nWIDTH (1.000)\n"
                         "XY (0.000,0.000) (0.000,0.001) \nENDEL\n\nENDLIB\n"});
  }
  // The WIDTH record is present with value 0. Such a path is not drawn, and its XY line then lists
  // no points.
  cases.push_back({"path without width",
                   lib().structure("top").path(1, 0, 0, {{0, 0}, {5, 5}}).endLibrary(), true,
                   frame + strName +
                       "PATH LAYER (1)\nDATATYPE (0)\nWIDTH (0.000)\nXY \nENDEL\n\n"
                       "ENDLIB\n"});

  // STRANS is printed as an unsigned value, 32768 for 0x8000, and the angle as read, before the
  // sign change made for storage. The second SREF repeats STRANS without the notice.
  cases.push_back(
      {"references and arrays",
       lib()
           .structure("top")
           .sref("a.b", {1000, 2000}, Placement().withStrans(0x8000).withMag(2).withAngle(90))
           .sref("a.b", {0, 0}, Placement().withStrans(0x8000))
           .aref("c", 3, 2, {0, 0}, {3000, 0}, {0, 2000}, Placement().withAngle(270.5))
           .endLibrary(),
       true,
       frame + strName +
           "SREF SNAME (\"a_b\")\nIncomplete support for GDS2 record type: STRANS\n"
           "STRANS (32768)\nMAG (2.000000)\nANGLE (90.000000)\nXY (1.000,2.000)\nENDEL\n\n"
           "SREF SNAME (\"a_b\")\nSTRANS (32768)\nXY (0.000,0.000)\nENDEL\n\n"
           "AREF SNAME (\"c\")\nANGLE (270.500000)\nCOLROW (Columns = 3 Rows = 2)\n"
           "XY (0.000,0.000) (3.000,0.000) (0.000,2.000)\nENDEL\n\nENDLIB\n"});

  // "XY " is written before the layer lookup, so the notice for layer 9 continues that line. The
  // ignored text's STRING line stays empty, since there is no stored text to print.
  cases.push_back(
      {"texts stored and ignored",
       lib()
           .structure("top")
           .label(5, {1000, 2000}, "hi", {}, 6)
           .label(9, {0, 0}, "lost")
           .endLibrary(),
       true,
       frame + strName +
           "TEXT LAYER (5)\nUnsupported GDS2 record type: TEXTTYPE\nTEXTTYPE (0)\n"
           "PRESENTATION (6)\nXY (1.000,2.000)\nSTRING (\"hi\")\nENDEL\n\n"
           "TEXT LAYER (9)\nTEXTTYPE (0)\nXY Notice: Layer found in gds2 file that is not defined "
           "in the process configuration. Layer is 9, datatype -1.\n\tIgnoring this string.\n"
           "STRING \nENDEL\n\nENDLIB\n"});

  // Notices are printed in quiet mode too. Boundaries and paths report the datatype from their
  // record, while a text reports -1.
  cases.push_back(
      {"undefined layers, quiet",
       lib()
           .structure("top")
           .boundary(7, 3, rectangle(0, 0, 1, 1))
           .path(8, 0, 10, {{0, 0}, {1, 1}})
           .label(9, {0, 0}, "x")
           .endLibrary(),
       false,
       std::string(kUnitsMessage) +
           "Notice: Layer found in gds2 file that is not defined in the process configuration. "
           "Layer is 7, datatype 3.\n\tIgnoring this boundary.\n"
           "Notice: Layer found in gds2 file that is not defined in the process configuration. "
           "Layer is 8, datatype 0.\n\tIgnoring this path.\n"
           "Unsupported GDS2 record type: TEXTTYPE\n"
           "Notice: Layer found in gds2 file that is not defined in the process configuration. "
           "Layer is 9, datatype -1.\n\tIgnoring this string.\n"});

  {
    GdsBuilder s = lib();
    s.int16s(RecordType::Strans, {1}).int16s(RecordType::Strans, {2});
    s.int16s(RecordType::TextType, {1}).int16s(RecordType::TextType, {2});
    cases.push_back({"once-only notices, quiet", s.endLibrary(), false,
                     std::string(kUnitsMessage) +
                         "Incomplete support for GDS2 record type: STRANS\n"
                         "Unsupported GDS2 record type: TEXTTYPE\n"});
  }

  {
    // Empty payloads print differently: LIBNAME, SNAME and REFLIBS show empty quotes, STRNAME
    // shows nothing because it opens no cell, and STRING shows nothing because no text is waiting
    // for it.
    GdsBuilder s = lib();
    s.record(RecordType::StrName).record(RecordType::LibName).record(RecordType::Sname);
    s.record(RecordType::RefLibs).record(RecordType::String);
    cases.push_back({"empty string payloads", s.endLibrary(), true,
                     frame + "STRNAME \nLIBNAME  (\"\")\nSNAME (\"\")\n"
                             "Unsupported GDS2 record type: REFLIBS\nREFLIBS (\"\")\nSTRING \n"
                             "ENDLIB\n"});
  }

  {
    GdsBuilder s = lib();
    s.text(RecordType::Fonts, "f1").text(RecordType::AttrTable, "at");
    // Length 7 is the four-byte header plus three bytes: one 16-bit value, 1, and the 9 that is
    // left over.
    s.raw({0, 7, 38, 2, 0, 1, 9});  // ELFLAGS with a stray byte: whole values only
    s.int16s(RecordType::LibSecur, {-3, 4});
    // Length 14 leaves ten bytes: two 32-bit values, 5 and -1, then two bytes that are skipped.
    s.raw({0, 14, 47, 3, 0, 0, 0, 5, 0xff, 0xff, 0xff, 0xff, 1, 2});  // PLEX, two bytes over
    s.int16s(RecordType::Generations, {3}).int16s(RecordType::TapeCode, {1, 2});
    s.record(RecordType::Reserved).record(RecordType::Contact);
    cases.push_back({"records read only for the trace", s.endLibrary(), true,
                     frame + "Unsupported GDS2 record type: FONTS\nFONTS (\"f1\")\n"
                             "Unsupported GDS2 record type: ATTRTABLE\nATTRTABLE (\"at\")\n"
                             "Unsupported GDS2 record type: ELFLAGS\nELFLAGS (1 )\n"
                             "Unsupported GDS2 record type: LIBSECUR\nLIBSECUR (-3 4 )\n"
                             "Unsupported GDS2 record type: PLEX\nPLEX (5 -1 )\n"
                             "Unsupported GDS2 record type: GENERATIONS\nGENERATIONS\n\t3 \n"
                             "Unsupported GDS2 record type: TAPECODE\nTAPECODE\n\t1 2 \n"
                             "Unsupported GDS2 record type: RESERVED\nRESERVED\n"
                             "Unsupported GDS2 record type: CONTACT\nCONTACT\n"
                             "ENDLIB\n"});
  }

  {
    GdsBuilder s = lib().structure("top");
    s.record(RecordType::Node).int16s(RecordType::Layer, {1}).int16s(RecordType::NodeType, {0});
    s.points({{0, 0}}).record(RecordType::EndEl);
    s.record(RecordType::Box).int16s(RecordType::Layer, {1}).int16s(RecordType::BoxType, {0});
    s.points(rectangle(0, 0, 1, 1)).record(RecordType::EndEl);
    s.record(RecordType::TextNode).record(RecordType::Spacing);
    s.record(RecordType::UInteger).record(RecordType::UString);
    // The XY lines list no points because NODE and BOX leave no drawable element pending; "ENDEL"
    // therefore follows on the same line.
    cases.push_back({"standard records that are not drawn", s.endLibrary(), true,
                     frame + strName +
                         "Unsupported GDS2 record type: NODE\nNODE\nLAYER (1)\n"
                         "Unsupported GDS2 record type: NODETYPE\nNODETYPE (0 )\nXY ENDEL\n\n"
                         "Unsupported GDS2 record type: BOX\nBOX\nLAYER (1)\n"
                         "Unsupported GDS2 record type: BOXTYPE\nBOXTYPE (0 )\nXY ENDEL\n\n"
                         "Unsupported GDS2 record type: TEXTNODE\nTEXTNODE\n"
                         "Unsupported GDS2 record type: SPACING\nSPACING\n"
                         "Unsupported GDS2 record type: UINTEGER\nUINTEGER\n"
                         "Unsupported GDS2 record type: USTRING\nUSTRING\n"
                         "ENDLIB\n"});
  }

  {
    // Type 70 is the first one past the table. Its record length of 4 is valid, so the type alone
    // stops the walk.
    GdsBuilder s = lib().structure("top");
    const std::string at = position(s);
    s.rawRecord(4, 70);
    cases.push_back(
        {"unknown type", s.endLibrary(), false,
         std::string(kUnitsMessage) + "Unknown record type (70) at position " + at + ".",
         StreamEnd::UnknownRecord});
  }
  {
    GdsBuilder s = lib();
    const std::string at = position(s);
    s.rawRecord(8, 255, encodeReal8(1));
    cases.push_back({"unknown type 255, verbose", s.endLibrary(), true,
                     frame + "Unknown record type (255) at position " + at + ".",
                     StreamEnd::UnknownRecord});
  }

  // Records too short for their fields stop the walk; nothing of them is traced or counted.
  struct Short {
    const char* name;
    std::uint16_t length;
    std::uint8_t type;
  };
  // Each length is too small for the header plus the type's fixed fields: LAYER needs 4 + 2 = 6
  // and gets 5, UNITS needs 4 + 16 = 20 and gets 12. Type 200 with length 2 is reported as
  // malformed, not unknown, so the length is checked before the type.
  for (const Short& bad :
       {Short{"length below 4", 3, 13}, Short{"length 0", 0, 0},
        Short{"unknown type below 4 bytes", 2, 200}, Short{"HEADER", 5, 0}, Short{"LAYER", 5, 13},
        Short{"WIDTH", 7, 15}, Short{"COLROW", 6, 19}, Short{"MAG", 11, 27}, Short{"ANGLE", 4, 28},
        Short{"UNITS", 12, 3}, Short{"STRANS", 4, 26}, Short{"PATHTYPE", 5, 33},
        Short{"TEXTTYPE", 4, 22}, Short{"BGNEXTN", 7, 48}, Short{"ENDEXTN", 6, 49},
        Short{"PRESENTATION", 4, 23}, Short{"DATATYPE", 4, 14}}) {
    GdsBuilder s = lib();
    const std::string at = position(s);
    // Eight payload bytes follow whatever the length says, so the data is there and the result
    // must be MalformedRecord, not Truncated.
    s.rawRecord(bad.length, bad.type, std::vector<std::byte>(8)).endLibrary();
    cases.push_back({bad.name, s, false,
                     std::string(kUnitsMessage) + "Malformed record type (" +
                         std::to_string(bad.type) + ") at position " + at + ".",
                     StreamEnd::MalformedRecord});
  }
  {
    // How many bytes an XY record needs depends on the pending element: one point, 8 bytes, for an
    // SREF. With 4 bytes the walk stops before "XY " is traced.
    GdsBuilder s = lib().structure("top");
    s.record(RecordType::Sref).text(RecordType::Sname, "a");
    const std::string at = position(s);
    s.rawRecord(8, 16, std::vector<std::byte>(4));
    cases.push_back(
        {"SREF with half a point", s.endLibrary(), true,
         frame + strName + "SREF SNAME (\"a\")\nMalformed record type (16) at position " + at + ".",
         StreamEnd::MalformedRecord});
  }
  {
    GdsBuilder s = lib().structure("top");
    s.record(RecordType::Aref).text(RecordType::Sname, "a");
    const std::string at = position(s);
    // Two points are 16 bytes, but an AREF needs three, 24 bytes: origin, column point and row
    // point.
    s.points({{0, 0}, {1, 1}});
    cases.push_back(
        {"AREF with two points", s.endLibrary(), false,
         std::string(kUnitsMessage) + "Malformed record type (16) at position " + at + ".",
         StreamEnd::MalformedRecord});
  }

  {
    // The stream ends cleanly between two records and still counts as truncated, because ENDLIB is
    // what marks the end. The warning goes to the error output and what was read is kept.
    GdsBuilder s = lib().structure("top").boundary(1, 0, rectangle(0, 0, 1, 1));
    cases.push_back({"no ENDLIB", s, false, kUnitsMessage, StreamEnd::Truncated,
                     "Warning: The stream ended before ENDLIB; the scene holds what was read.\n"});
  }
  cases.push_back({"empty stream", GdsBuilder(), false, "", StreamEnd::Truncated,
                   "Warning: The stream ended before ENDLIB; the scene holds what was read.\n"});
  {
    GdsBuilder s = lib();
    // Length 20 promises 16 payload bytes where two exist. Those two would be enough for a layer
    // number, but a record that is not there in full is not handed on, so no LAYER line is traced.
    s.rawRecord(20, 13, std::vector<std::byte>(2));  // a LAYER whose length runs past the end
    cases.push_back({"record past the end", s, true, frame, StreamEnd::Truncated,
                     "Warning: The stream ended before ENDLIB; the scene holds what was read.\n"});
  }
  // Type 99 would stop the walk as unknown if it were read; ENDLIB ends the walk before it.
  cases.push_back(
      {"bytes after ENDLIB", lib().endLibrary().raw({0, 4, 99, 0, 0, 0}), false, kUnitsMessage});
  return cases;
}

// Compares both outputs in full, so a changed blank, line break or notice order fails here.
// SCOPED_TRACE names the failing case.
TEST(RecordWalk, TracesAndMessagesMatchWhole) {
  for (const Case& c : traceCases()) {
    SCOPED_TRACE(c.name);
    const ReadOutcome got = readStream(c.stream, layers(), c.verbose);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.result.end, c.end);
  }
}

TEST(RecordWalk, UnitsScaleTheReaderAndItsMessage) {
  const ReadOutcome got = readStream(GdsBuilder().library(0.01, 1e-8).endLibrary(), layers());
  // The values follow from UNITS: 1 / 0.01 = 100 database units per user unit, and 1e-8 / 0.01 =
  // 1e-6 metres per user unit.
  EXPECT_EQ(got.out,
            "DB units/user units = 100\nSize of DB units in metres = 1e-08\n"
            "Size of user units in m = 1e-06\n\n");
  EXPECT_FLOAT_EQ(got.result.unitScale, 0.01f);
}

// Every known type, with a payload of zero bytes long enough for any of its fields, is read
// and the walk goes on at the next record; the once-only notices name exactly these types.
TEST(RecordWalk, EveryKnownTypeIsReadAndTheWalkGoesOn) {
  // Types that print the "Unsupported" notice. Types 26 and 33 print "Incomplete support" instead
  // and are handled below; a type given or losing support has to move here as well.
  const std::set<int> unsupported = {20, 21, 22, 24, 29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40,
                                     41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
                                     56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
  // UNITS 0.001 1e-9 and eight zero bytes: enough for every fixed field.
  std::vector<std::byte> payload;
  // The first two reals are valid units, so that when the type is UNITS the payload repeats the
  // library's own scale and yields the same message.
  for (double v : {0.001, 1e-9, 0.0}) {
    const auto real = encodeReal8(v);
    payload.insert(payload.end(), real.begin(), real.end());
  }
  for (int type = 0; type < kRecordTypeCount; ++type) {
    // ENDLIB would end the walk at its first copy, leaving nothing to show about the next record.
    if (type == static_cast<int>(RecordType::EndLib)) continue;
    SCOPED_TRACE(recordName(static_cast<std::uint8_t>(type)));
    GdsBuilder s = GdsBuilder().library();
    // Written twice so that a notice printed per record instead of once per type would show up as
    // a second line.
    s.record(static_cast<RecordType>(type), payload).record(static_cast<RecordType>(type), payload);
    s.endLibrary();
    const ReadOutcome got = readStream(s, layers());
    EXPECT_EQ(got.result.end, StreamEnd::EndLib);
    std::string expected = kUnitsMessage;
    // The units message is not limited to once: the library's own UNITS and the two copies print
    // it three times.
    if (type == 3) expected += std::string(kUnitsMessage) + kUnitsMessage;
    if (unsupported.count(type)) {
      expected += "Unsupported GDS2 record type: " +
                  std::string(recordName(static_cast<std::uint8_t>(type))) + "\n";
    }
    if (type == 26 || type == 33) {
      expected += "Incomplete support for GDS2 record type: " +
                  std::string(recordName(static_cast<std::uint8_t>(type))) + "\n";
    }
    EXPECT_EQ(got.out, expected);
  }
}

TEST(RecordWalk, TypesAboveTheTableAreUnknown) {
  // 70 is the first value past the table; 128 and 255 would turn negative if the type byte were
  // read as signed.
  for (int type : {70, 71, 128, 255}) {
    SCOPED_TRACE(type);
    GdsBuilder s = GdsBuilder().library();
    const std::string at = position(s);
    s.rawRecord(4, static_cast<std::uint8_t>(type)).endLibrary();
    const ReadOutcome got = readStream(s, layers());
    EXPECT_EQ(got.result.end, StreamEnd::UnknownRecord);
    EXPECT_EQ(got.out, std::string(kUnitsMessage) + "Unknown record type (" + std::to_string(type) +
                           ") at position " + at + ".");
  }
}

// A record longer than its handler reads, or one over 32767 bytes, leaves the walk in step.
TEST(RecordWalk, ResumesAtTheNextRecordWhateverTheHandlerRead) {
  GdsBuilder s = GdsBuilder().library();
  // LAYER uses the first two of six payload bytes. If the walk resumed where the handler stopped,
  // it would take 0x7fff as the next record's length, so it has to go by the length in the header.
  s.rawRecord(10, 13,
              std::vector<std::byte>{std::byte(0), std::byte(1), std::byte(0x7f), std::byte(0xff),
                                     std::byte(0), std::byte(4)});
  // With its header the record is 40004 bytes long, which a signed 16-bit length cannot hold.
  std::vector<std::byte> big(40000, std::byte(0x41));  // a 40000-byte FONTS string
  s.record(RecordType::Fonts, big);
  s.int16s(RecordType::Datatype, {3}).endLibrary();
  CellLibrary library;
  CapturedConsole console(true);
  const StreamResult result = readLibrary(s.span(), layers(), library, console);
  EXPECT_EQ(result.end, StreamEnd::EndLib);
  const std::string out = console.out();
  EXPECT_NE(out.find("LAYER (1)\nUnsupported GDS2 record type: FONTS\nFONTS (\"AAAA"),
            std::string::npos);
  // DATATYPE directly after the closing quote shows that the walk came out of the large record at
  // the right byte.
  EXPECT_NE(out.find("AAA\")\nDATATYPE (3)\nENDLIB\n"), std::string::npos);
}

TEST(RecordWalk, TellsTheCallerWhatItConsumed) {
  GdsBuilder s = GdsBuilder().library().structure("top");
  // Each boundary takes 4 + 6 + 6 + 44 + 4 = 64 bytes, so 200000 of them make 12.8 MB, enough for
  // reports during the walk and not just at its end.
  for (int i = 0; i < 200000; ++i) s.boundary(1, 0, rectangle(i, 0, i + 1, 1));
  s.endStructure().endLibrary();
  std::vector<std::size_t> reports;
  CellLibrary library;
  CapturedConsole console;
  readLibrary(s.span(), layers(), library, console,
              [&reports](std::size_t offset) { reports.push_back(offset); });
  ASSERT_GE(reports.size(), 2u);  // 12.8 MB: every few MB, and once at the end
  // Offsets must rise strictly, so the final report may not repeat the previous one. The last
  // offset equals the stream size because ENDLIB is its last record.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i], reports[i - 1]);
  EXPECT_EQ(reports.back(), s.size());
}

}  // namespace
