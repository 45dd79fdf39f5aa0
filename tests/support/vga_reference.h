// The VGAHI card as the measurement's reference, drawn once, for the benchmarks and fuzz
// targets that measure against it (they link no test framework).
#pragma once

#include "platform/measure/reference.h"

namespace test_support {

// Drawn on the first call; the same reference on every later one.
const measure::Reference& vgahi_reference();

} // namespace test_support
