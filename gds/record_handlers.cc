// The library, structure and attribute records: what each keeps and how it is traced.
#include "gds/record_handlers.h"

#include "model/names.h"

namespace {

int lengthOf(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

void readHeader(ReaderState& state, PayloadReader& payload) {
  const int version = payload.readInt16();
  state.console.trace("HEADER\n\tVersion = %d\n", version);
}

void readLibName(ReaderState& state, PayloadReader& payload) {
  // An empty payload names the library with the empty text.
  const std::string_view text = payload.readString().value_or(std::string_view());
  state.libraryName.assign(text);
  state.console.trace("LIBNAME  (\"%.*s\")\n", lengthOf(text), text.data());
}

void readUnits(ReaderState& state, PayloadReader& payload) {
  const double userUnit = payload.readReal8();
  const double metresPerDbUnit = payload.readReal8();
  const float scale = static_cast<float>(userUnit);
  // With the exact geometry kept (the merged form), the shapes are drawn at one user unit per
  // database unit when the stream gives no usable unit: the placements must agree with them.
  state.unitScale = state.grid && !isUsableUnit(userUnit) ? 1.0f : scale;
  state.metresPerDbUnit = metresPerDbUnit;
  if (state.grid) state.grid->setUserUnit(userUnit);
  state.console.trace("UNITS\n");
  state.console.outf(
      "DB units/user units = %g\nSize of DB units in metres = %g\nSize of user units in m = "
      "%g\n\n",
      1 / scale, metresPerDbUnit, metresPerDbUnit / scale);
}

void readStrName(ReaderState& state, PayloadReader& payload) {
  state.console.trace("STRNAME ");
  if (const auto text = payload.readString()) {
    std::string& name = state.nameBuffer;
    name.assign(*text);
    sanitiseName(name);
    state.console.trace("(\"%s\")", name.c_str());
    state.currentCell = &state.library.addCell(name);
    state.textStored = false;
  }
  state.console.trace("\n");
}

void readSname(ReaderState& state, PayloadReader& payload) {
  state.console.trace("SNAME ");
  // An empty payload names the structure with the empty text (which no cell can have).
  std::string& name = state.nameBuffer;
  name.assign(payload.readString().value_or(std::string_view()));
  sanitiseName(name);
  state.element.sname = state.library.internName(name);
  state.console.trace("(\"%s\")\n", name.c_str());
}

void readWidth(ReaderState& state, PayloadReader& payload) {
  const std::int32_t width = payload.readInt32();
  state.element.widthRead = width;
  const std::int32_t half = width / 2;  // toward zero: an odd width loses its last unit
  // A negative width is absolute in GDS2; it is drawn like the positive one.
  const std::int32_t magnitude = half < 0 ? -half : half;
  state.element.halfWidth = static_cast<float>(magnitude) * state.unitScale;
  state.console.trace("WIDTH (%.3f)\n", 2 * state.element.halfWidth);
}

void readTextString(ReaderState& state, PayloadReader& payload) {
  state.console.trace("STRING ");
  const auto text = payload.readString();
  if (state.currentCell && text && state.textStored) {
    state.currentCell->setTextString(*text);
    state.console.trace("(\"%.*s\")", lengthOf(*text), text->data());
  }
  state.console.trace("\n");
}

void readExtension(ReaderState& state, RecordType type, PayloadReader& payload) {
  // The merged form draws the extensions (it keeps the grid geometry); the default form does not.
  if (!state.grid) state.showUnsupported(type);
  const std::int32_t value = payload.readInt32();
  const float extension = static_cast<float>(value) * state.unitScale;
  // The two traces differ on purpose, as the trace has always printed them: BGNEXTN as a
  // real ("%f", "5.000000"), ENDEXTN as an integer ("%ld"). Golden tests pin both; do not
  // make them alike.
  if (type == RecordType::BgnExtn) {
    state.element.bgnExtn = extension;
    state.element.bgnExtnRead = value;
    state.console.trace("BGNEXTN (%f)\n", static_cast<double>(value));
  } else {
    state.element.endExtn = extension;
    state.element.endExtnRead = value;
    state.console.trace("ENDEXTN (%ld)\n", static_cast<long>(value));
  }
}

void startElement(ReaderState& state, ElementKind kind, const char* trace) {
  state.element.elementKind = kind;
  state.textStored = false;
  state.console.traceText(trace);
}

void traceName(ReaderState& state, RecordType type, std::string_view after) {
  if (!state.verbose) return;
  state.console.out(recordName(static_cast<std::uint8_t>(type)));
  state.console.out(after);
}

void traceStringRecord(ReaderState& state, RecordType type, PayloadReader& payload) {
  const std::string_view text = payload.readString().value_or(std::string_view());
  const std::string_view name = recordName(static_cast<std::uint8_t>(type));
  state.console.trace("%.*s (\"%.*s\")\n", lengthOf(name), name.data(), lengthOf(text),
                      text.data());
}

void traceInt16List(ReaderState& state, PayloadReader& payload, std::string_view close) {
  if (!state.verbose) return;
  while (payload.remaining() >= 2) state.console.trace("%d ", payload.readInt16());
  state.console.out(close);
}

void traceInt32List(ReaderState& state, PayloadReader& payload, std::string_view close) {
  if (!state.verbose) return;
  while (payload.remaining() >= 4)
    state.console.trace("%ld ", static_cast<long>(payload.readInt32()));
  state.console.out(close);
}
