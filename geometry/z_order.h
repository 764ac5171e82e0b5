// Clusters in the order of a space-filling curve through their boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/clusters.h"

// Interleaves the bits of x and y: a key along the Z-order curve.
std::uint64_t zOrder(std::uint32_t x, std::uint32_t y);

// Sorts the clusters along the Z-order curve through the centres of their boxes.
void sortAlongCurve(std::vector<Cluster>& clusters);
