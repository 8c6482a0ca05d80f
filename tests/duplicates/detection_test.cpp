#include "duplicates/detection.h"
#include <gtest/gtest.h>
namespace corvid { namespace { TEST(Placeholder, X) {} } }
