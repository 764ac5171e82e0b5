// The handlers of the records that need more than one read and one trace line.
#pragma once

#include <string_view>

#include "gds/reader_state.h"
#include "gds/stream_primitives.h"

void readHeader(ReaderState& state, PayloadReader& payload);
void readLibName(ReaderState& state, PayloadReader& payload);
void readUnits(ReaderState& state, PayloadReader& payload);
void readStrName(ReaderState& state, PayloadReader& payload);
void readSname(ReaderState& state, PayloadReader& payload);
void readWidth(ReaderState& state, PayloadReader& payload);
void readTextString(ReaderState& state, PayloadReader& payload);
// BGNEXTN or ENDEXTN: the extension in user units.
void readExtension(ReaderState& state, RecordType type, PayloadReader& payload);

// An element header: the kind of the element whose attributes follow.
void startElement(ReaderState& state, ElementKind kind, const char* trace);

// Traces for the records that are read and not kept.
void traceName(ReaderState& state, RecordType type, std::string_view after);
void traceStringRecord(ReaderState& state, RecordType type, PayloadReader& payload);
// Traces every whole value as "%d " (resp. "%ld "), then `close`; a partial value is skipped.
void traceInt16List(ReaderState& state, PayloadReader& payload, std::string_view close);
void traceInt32List(ReaderState& state, PayloadReader& payload, std::string_view close);
