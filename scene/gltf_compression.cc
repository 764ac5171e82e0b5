// The two codecs of EXT_meshopt_compression, as meshoptimizer writes them.
#include "scene/gltf_compression.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Encodes a view's raw bytes with the meshoptimizer codec its mode selects, and gives the mode
// name that a reader needs to decode them. Elements are counted as size over stride, a stride of 0
// counting as none.
const char* meshoptModeName(MeshoptMode mode) {
  return mode == MeshoptMode::Triangles ? "TRIANGLES" : "ATTRIBUTES";
}

std::string meshoptCompressed(std::string_view data, std::size_t stride, MeshoptMode mode) {
  const std::size_t count = stride == 0 ? 0 : data.size() / stride;
  std::string out;
  if (mode == MeshoptMode::Triangles) {
    std::vector<unsigned int> indices(count);
    if (count > 0) std::memcpy(indices.data(), data.data(), count * sizeof(unsigned int));
    // The highest index plus one, needed only for the size bound: indices 0,1,2,2,1,3 give 4.
    const unsigned int vertices =
        indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end()) + 1;
    meshopt_encodeIndexVersion(1);
    out.resize(meshopt_encodeIndexBufferBound(count, vertices));
    // The buffer is first sized to the codec's upper bound, then cut to the bytes it reports
    // written.
    out.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                         indices.data(), count));
  } else {
    meshopt_encodeVertexVersion(0);
    out.resize(meshopt_encodeVertexBufferBound(count, stride));
    out.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                          data.data(), count, stride));
  }
  return out;
}
