// Turning an element's XY record into a stored boundary, path, reference, array or text.
#pragma once

#include <cstddef>

#include "gds/reader_state.h"
#include "gds/stream_primitives.h"

// The least XY payload an element of `kind` needs: one point for a reference or a text,
// three for an array; boundaries and paths may hold none.
std::size_t minimumXyPayload(ElementKind kind);

// Reads the whole XY payload for the pending element (chosen by its kind), counts it,
// appends it to the current cell where it is stored, and resets the per-element attributes.
// The walk has already checked that the payload holds minimumXyPayload() bytes.
void readElementXY(ReaderState& state, PayloadReader& payload);

void readBoundaryXY(ReaderState& state, PayloadReader& payload);
void readPathXY(ReaderState& state, PayloadReader& payload);
void readSrefArefTextXY(ReaderState& state, PayloadReader& payload);

// Returns the per-element attributes to their defaults; kind, layer, text type, structure
// name, rows and columns stay for the next element's own records to replace.
void endElement(ElementState& element);
