// The record walk: every record of a stream, from its first byte to ENDLIB.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "gds/reader_state.h"
#include "gds/stream_reader.h"

// Walks the records of `stream`, handing each to its handler and every XY record to element
// assembly; reports an unknown or malformed record itself. `consumed`, when set, is told
// every few MB how many leading bytes the walk has left behind.
StreamEnd walkRecords(std::span<const std::byte> stream, ReaderState& state,
                      const std::function<void(std::size_t)>& consumed);
