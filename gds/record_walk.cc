// The record loop: framing by record length, the checks on each header, and one switch.
#include "gds/record_walk.h"

#include "gds/element_assembly.h"
#include "gds/record_handlers.h"
#include "gds/stream_primitives.h"

namespace {

// Walks the stream one record at a time, each framed by a four-byte header whose length counts the
// header too. Every header is checked before its payload is touched, so the handlers can read
// their fixed fields without checks of their own. Attribute records collect in state.element, and
// the XY record then turns them into a stored element; a STRING may still follow it. The walk ends
// at ENDLIB, at a header that fails a check, or where the bytes run out.
constexpr std::size_t kHeaderSize = 4;
// 4,194,304 bytes: the least distance between two progress reports.
constexpr std::size_t kConsumedStep = std::size_t{4} << 20;

// The least payload a record of a known `type` needs, given the element in hand.
std::size_t neededPayload(RecordType type, const ReaderState& state) {
  // The table holds 0 for XY, as its need depends on the last element header: an XY after AREF
  // needs three points, 24 bytes.
  if (type == RecordType::Xy) return minimumXyPayload(state.element.elementKind);
  return minimumPayload(type);
}

}  // namespace

// Nothing is undone on an early return: what the handlers have stored by then stays in `state`.
// `consumed` may be empty, and it is not called for the last stretch before the walk ends.
StreamEnd walkRecords(std::span<const std::byte> stream, ReaderState& state,
                      const std::function<void(std::size_t)>& consumed) {
  Console& console = state.console;
  const std::size_t size = stream.size();
  std::size_t offset = 0;
  std::size_t nextReport = kConsumedStep;
  while (true) {
    // The subtraction cannot wrap, because the checks below never let offset pass the size. An
    // empty stream, or one that stops without ENDLIB, ends here.
    if (size - offset < kHeaderSize) return StreamEnd::Truncated;
    const std::byte* header = stream.data() + offset;
    const std::size_t length = loadUint16(header);
    const std::uint8_t typeByte = std::to_integer<std::uint8_t>(header[2]);
    // Messages give the position of the payload, not of the header: the first record is reported
    // at 4.
    const long position = static_cast<long>(offset + kHeaderSize);
    // A length below 4 would make the payload size below wrap around, and a length of 0 would keep
    // the loop on the same record forever.
    if (length < kHeaderSize) {
      console.outf("Malformed record type (%d) at position %ld.", typeByte, position);
      return StreamEnd::MalformedRecord;
    }
    // Has to come before the cast and before neededPayload(), which indexes the record table
    // without a range check.
    if (!isKnownRecordType(typeByte)) {
      console.outf("Unknown record type (%d) at position %ld.", typeByte, position);
      return StreamEnd::UnknownRecord;
    }
    const RecordType type = static_cast<RecordType>(typeByte);
    const std::size_t payloadSize = length - kHeaderSize;
    // Guards the unchecked reads of the handlers: a UNITS record of length 16 has 12 payload bytes
    // where two reals need 16. As this test comes before the one for truncation, a record that is
    // both too short and cut off counts as malformed.
    if (payloadSize < neededPayload(type, state)) {
      console.outf("Malformed record type (%d) at position %ld.", typeByte, position);
      return StreamEnd::MalformedRecord;
    }
    // A record cut off by the end of the stream is not handled even in part.
    if (payloadSize > size - offset - kHeaderSize) return StreamEnd::Truncated;

    // The reader gets only this record's bytes, so a list handler that reads until nothing remains
    // stops at the record's end.
    PayloadReader payload(stream.subspan(offset + kHeaderSize, payloadSize));
    ElementState& e = state.element;
    // Every RecordType has a case and there is no default, so a compiler that warns about
    // unhandled enumerators will point out a newly added type.
    switch (type) {
      case RecordType::Header:
        readHeader(state, payload);
        break;
      case RecordType::BgnLib:
      case RecordType::BgnStr:
        console.trace("%s\n", type == RecordType::BgnLib ? "BGNLIB" : "BGNSTR");
        break;  // the dates are not used
      case RecordType::LibName:
        readLibName(state, payload);
        break;
      case RecordType::Units:
        readUnits(state, payload);
        break;
      // Returns at once, so bytes after ENDLIB, such as padding, are never looked at.
      case RecordType::EndLib:
        console.traceText("ENDLIB\n");
        return StreamEnd::EndLib;
      case RecordType::StrName:
        readStrName(state, payload);
        break;
      case RecordType::EndStr:
        console.traceText("ENDSTR\n");
        break;
      case RecordType::Boundary:
        startElement(state, ElementKind::Boundary, "BOUNDARY ");
        break;
      case RecordType::Path:
        startElement(state, ElementKind::Path, "PATH ");
        break;
      case RecordType::Sref:
        startElement(state, ElementKind::Sref, "SREF ");
        break;
      case RecordType::Aref:
        startElement(state, ElementKind::Aref, "AREF ");
        break;
      case RecordType::Text:
        startElement(state, ElementKind::Text, "TEXT ");
        break;
      case RecordType::Layer:
        e.layer = payload.readInt16();
        if (state.verbose) console.trace("LAYER (%d)\n", e.layer);
        break;
      case RecordType::Datatype:
        e.datatype = payload.readInt16();
        if (state.verbose) console.trace("DATATYPE (%d)\n", e.datatype);
        break;
      case RecordType::Width:
        readWidth(state, payload);
        break;
      // Attributes must have arrived by now. Since readElementXY resets them, a WIDTH that came
      // after XY would count for the next element instead.
      case RecordType::Xy:
        console.traceText("XY ");
        readElementXY(state, payload);
        break;
      // The element was already stored at its XY record; ENDEL only stops a later STRING from
      // changing its text.
      case RecordType::EndEl:
        state.textStored = false;
        console.traceText("ENDEL\n\n");
        break;
      case RecordType::Sname:
        readSname(state, payload);
        break;
      case RecordType::ColRow:
        e.columns = payload.readInt16();
        e.rows = payload.readInt16();
        console.trace("COLROW (Columns = %d Rows = %d)\n", e.columns, e.rows);
        break;
      case RecordType::TextType:
        state.showUnsupported(type);
        e.textType = payload.readInt16();
        console.trace("TEXTTYPE (%d)\n", e.textType);
        break;
      case RecordType::Presentation:
        e.presentation = payload.readInt16();
        console.trace("PRESENTATION (%d)\n", e.presentation);
        break;
      case RecordType::String:
        readTextString(state, payload);
        break;
      case RecordType::Strans:
        state.showIncomplete(type);
        // The flags are read as a signed value and cast back: 0x8000 arrives as -32768 and is kept
        // and traced as 32768.
        e.strans = static_cast<std::uint16_t>(payload.readInt16());
        console.trace("STRANS (%d)\n", e.strans);
        break;
      case RecordType::Mag:
        e.magRead = payload.readReal8();
        e.mag = static_cast<float>(e.magRead);
        console.trace("MAG (%f)\n", e.mag);
        break;
      case RecordType::Angle:
        e.angleRead = payload.readReal8();
        e.angle = static_cast<float>(e.angleRead);
        console.trace("ANGLE (%f)\n", e.angle);
        break;
      case RecordType::PathType:
        state.showIncomplete(type);
        e.pathType = payload.readInt16();
        console.trace("PATHTYPE (%d)\n", e.pathType);
        break;
      case RecordType::BgnExtn:
      case RecordType::EndExtn:
        readExtension(state, type, payload);
        break;
      case RecordType::TextNode:
      case RecordType::Node:
      case RecordType::Box:
        // Elements that are not drawn: their XY records store nothing.
        state.showUnsupported(type);
        traceName(state, type, "\n");
        e.elementKind = ElementKind::None;
        state.textStored = false;
        break;
      case RecordType::RefLibs:
      case RecordType::Fonts:
      case RecordType::AttrTable:
      case RecordType::StypTable:
      case RecordType::StrType:
      case RecordType::PropValue:
      case RecordType::Mask:
      case RecordType::SrfName:
        state.showUnsupported(type);
        traceStringRecord(state, type, payload);
        break;
      // These payloads are only traced, as 16-bit values. In a quiet run they are not read at all,
      // which is harmless because the offset moves on by the record length.
      case RecordType::ElFlags:
      case RecordType::ElKey:
      case RecordType::LinkType:
      case RecordType::NodeType:
      case RecordType::PropAttr:
      case RecordType::BoxType:
      case RecordType::StrClass:
      case RecordType::Format:
      case RecordType::LibDirSize:
      case RecordType::LibSecur:
        state.showUnsupported(type);
        traceName(state, type, " (");
        traceInt16List(state, payload, ")\n");
        break;
      // Like the group above, but with 32-bit values: a payload of four bytes traces one number.
      case RecordType::LinkKeys:
      case RecordType::Plex:
        state.showUnsupported(type);
        traceName(state, type, " (");
        traceInt32List(state, payload, ")\n");
        break;
      case RecordType::Generations:
      case RecordType::TapeNum:
      case RecordType::TapeCode:
        state.showUnsupported(type);
        traceName(state, type, "\n\t");
        traceInt16List(state, payload, "\n");
        break;
      case RecordType::Spacing:
      case RecordType::UInteger:
      case RecordType::UString:
      case RecordType::Reserved:
      case RecordType::EndMasks:
      case RecordType::Border:
      case RecordType::SoftFence:
      case RecordType::HardFence:
      case RecordType::SoftWire:
      case RecordType::HardWire:
      case RecordType::PathPort:
      case RecordType::NodePort:
      case RecordType::UserConstraint:
      case RecordType::SpacerError:
      case RecordType::Contact:
        state.showUnsupported(type);
        traceName(state, type, "\n");
        break;
    }
    // Whatever the handler read, the next record starts where this one's length says.
    offset += length;
    // The next mark counts from the offset reached, not from the old mark: a report at 4,200,000
    // puts it at 8,394,304. Reports therefore fall on record boundaries.
    if (consumed && offset >= nextReport) {
      consumed(offset);
      nextReport = offset + kConsumedStep;
    }
  }
}
