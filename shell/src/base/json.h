#pragma once
#include <nlohmann/json.hpp>

namespace vornel {
// Ordered so that records keep their declared key order on the wire.
using Json = nlohmann::ordered_json;
}  // namespace vornel
