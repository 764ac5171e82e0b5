// Buffer views compressed as the glTF extension EXT_meshopt_compression stores them, by
// meshoptimizer's codecs: lossless, so every vertex keeps its place on the database grid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a view holds: vertex attributes (elements of a stride), or triangles of 32-bit indices.
enum class MeshoptMode { Attributes, Triangles };

// The extension's name for the mode ("ATTRIBUTES", "TRIANGLES").
const char* meshoptModeName(MeshoptMode mode);

// The bytes of `data`, elements of `stride` bytes (a multiple of 4, at most 256; 4 for
// triangles, whose indices come three by three), compressed by the codec of `mode`: the vertex
// codec's version 0 and the index codec's version 1, which the extension's decoders read.
std::string meshoptCompressed(std::string_view data, std::size_t stride, MeshoptMode mode);
