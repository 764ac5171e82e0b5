// The GDS2 record types with their wire values, names and least payloads, as one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class RecordType : std::uint8_t {
  Header = 0,
  BgnLib = 1,
  LibName = 2,
  Units = 3,
  EndLib = 4,
  BgnStr = 5,
  StrName = 6,
  EndStr = 7,
  Boundary = 8,
  Path = 9,
  Sref = 10,
  Aref = 11,
  Text = 12,
  Layer = 13,
  Datatype = 14,
  Width = 15,
  Xy = 16,
  EndEl = 17,
  Sname = 18,
  ColRow = 19,
  TextNode = 20,
  Node = 21,
  TextType = 22,
  Presentation = 23,
  Spacing = 24,
  String = 25,
  Strans = 26,
  Mag = 27,
  Angle = 28,
  UInteger = 29,
  UString = 30,
  RefLibs = 31,
  Fonts = 32,
  PathType = 33,
  Generations = 34,
  AttrTable = 35,
  StypTable = 36,
  StrType = 37,
  ElFlags = 38,
  ElKey = 39,
  LinkType = 40,
  LinkKeys = 41,
  NodeType = 42,
  PropAttr = 43,
  PropValue = 44,
  Box = 45,
  BoxType = 46,
  Plex = 47,
  BgnExtn = 48,
  EndExtn = 49,
  TapeNum = 50,
  TapeCode = 51,
  StrClass = 52,
  Reserved = 53,
  Format = 54,
  Mask = 55,
  EndMasks = 56,
  LibDirSize = 57,
  SrfName = 58,
  LibSecur = 59,
  Border = 60,
  SoftFence = 61,
  HardFence = 62,
  SoftWire = 63,
  HardWire = 64,
  PathPort = 65,
  NodePort = 66,
  UserConstraint = 67,
  SpacerError = 68,
  Contact = 69,
};

// Types 0 to kRecordTypeCount - 1 are known; every higher type ends the walk.
inline constexpr int kRecordTypeCount = 70;

// What the walk needs to know of a known type: its name as traces and notices print it, and
// the least payload, in bytes, that its fixed fields need (an XY record's least payload
// depends on the element and is decided by element assembly).
struct RecordInfo {
  std::string_view name;
  std::uint8_t minimumPayload;
};

inline constexpr std::array<RecordInfo, kRecordTypeCount> kRecordTable = {{
    {"HEADER", 2},      {"BGNLIB", 0},     {"LIBNAME", 0},     {"UNITS", 16},
    {"ENDLIB", 0},      {"BGNSTR", 0},     {"STRNAME", 0},     {"ENDSTR", 0},
    {"BOUNDARY", 0},    {"PATH", 0},       {"SREF", 0},        {"AREF", 0},
    {"TEXT", 0},        {"LAYER", 2},      {"DATATYPE", 2},    {"WIDTH", 4},
    {"XY", 0},          {"ENDEL", 0},      {"SNAME", 0},       {"COLROW", 4},
    {"TEXTNODE", 0},    {"NODE", 0},       {"TEXTTYPE", 2},    {"PRESENTATION", 2},
    {"SPACING", 0},     {"STRING", 0},     {"STRANS", 2},      {"MAG", 8},
    {"ANGLE", 8},       {"UINTEGER", 0},   {"USTRING", 0},     {"REFLIBS", 0},
    {"FONTS", 0},       {"PATHTYPE", 2},   {"GENERATIONS", 0}, {"ATTRTABLE", 0},
    {"STYPTABLE", 0},   {"STRTYPE", 0},    {"ELFLAGS", 0},     {"ELKEY", 0},
    {"LINKTYPE", 0},    {"LINKKEYS", 0},   {"NODETYPE", 0},    {"PROPATTR", 0},
    {"PROPVALUE", 0},   {"BOX", 0},        {"BOXTYPE", 0},     {"PLEX", 0},
    {"BGNEXTN", 4},     {"ENDEXTN", 4},    {"TAPENUM", 0},     {"TAPECODE", 0},
    {"STRCLASS", 0},    {"RESERVED", 0},   {"FORMAT", 0},      {"MASK", 0},
    {"ENDMASKS", 0},    {"LIBDIRSIZE", 0}, {"SRFNAME", 0},     {"LIBSECUR", 0},
    {"BORDER", 0},      {"SOFTFENCE", 0},  {"HARDFENCE", 0},   {"SOFTWIRE", 0},
    {"HARDWIRE", 0},    {"PATHPORT", 0},   {"NODEPORT", 0},    {"USERCONSTRAINT", 0},
    {"SPACERERROR", 0}, {"CONTACT", 0},
}};

inline bool isKnownRecordType(std::uint8_t type) {
  return type < kRecordTypeCount;
}

// The record's name ("BOUNDARY"); empty for an unknown type.
inline std::string_view recordName(std::uint8_t type) {
  return isKnownRecordType(type) ? kRecordTable[type].name : std::string_view();
}

inline std::uint8_t minimumPayload(RecordType type) {
  return kRecordTable[static_cast<std::uint8_t>(type)].minimumPayload;
}
