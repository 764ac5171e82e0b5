// The reader's once-only notices about records it reads but does not fully use.
#include "gds/reader_state.h"

// Prints each notice at most once per record type and reader state. Both kinds of notice share the
// noticeShown flags, so a type announced by one stays silent in the other. The flags are indexed
// by wire value, so the type must be a known one.
void ReaderState::showUnsupported(RecordType type) {
  bool& shown = noticeShown[static_cast<std::uint8_t>(type)];
  if (shown) return;
  shown = true;
  const std::string_view name = recordName(static_cast<std::uint8_t>(type));
  console.outf("Unsupported GDS2 record type: %.*s\n", static_cast<int>(name.size()), name.data());
}

void ReaderState::showIncomplete(RecordType type) {
  bool& shown = noticeShown[static_cast<std::uint8_t>(type)];
  if (shown) return;
  shown = true;
  const std::string_view name = recordName(static_cast<std::uint8_t>(type));
  console.outf("Incomplete support for GDS2 record type: %.*s\n", static_cast<int>(name.size()),
               name.data());
}
