#include "definitions/scanner.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) { SUCCEED(); }
