// The numbers and lists in the picture command's messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/number_format.h"  // withThousands

// `value` with `decimals` digits after the point, as printf's "%.*f" prints it.
std::string fixed(double value, int decimals);

// The names one after the other, with a comma and a space between each.
std::string joined(const std::vector<std::string>& names);
