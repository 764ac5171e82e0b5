// The table of GDS2 record names and of the payload each type needs at least.
#include "gds/record_type.h"

#include <array>

namespace {

// Answers, for a record's wire value, what it is called and how few payload bytes it may have.
// Both lookups index one constant table directly by that value, so no search is needed. Only the
// name lookup accepts an arbitrary byte; the payload lookup relies on the caller having checked
// the type first.
struct RecordInfo {
  std::string_view name;
  std::uint8_t minimumPayload;
};

// The position of a row is its wire value, so rows must keep the order of RecordType: WIDTH is row
// 15 and needs four bytes for its one 32-bit value. A row too many does not compile, but a missing
// one shifts those after it and leaves an empty row at the end.
constexpr std::array<RecordInfo, kRecordTypeCount> kRecords = {{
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

}  // namespace

std::string_view recordName(std::uint8_t type) {
  return isKnownRecordType(type) ? kRecords[type].name : std::string_view();
}

// No range check here: call it only after isKnownRecordType() has accepted the byte.
std::uint8_t minimumPayload(RecordType type) {
  return kRecords[static_cast<std::uint8_t>(type)].minimumPayload;
}
