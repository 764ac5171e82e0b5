// The GDS2 record types with their wire values, and their names for traces and notices.
#pragma once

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

inline bool isKnownRecordType(std::uint8_t type) {
  return type < kRecordTypeCount;
}

// The record's name as traces and notices print it ("BOUNDARY"); empty for an unknown type.
std::string_view recordName(std::uint8_t type);

// The least payload, in bytes, that the fixed fields of a known type need (an XY record's
// least payload depends on the element and is decided by the walk).
std::uint8_t minimumPayload(RecordType type);
