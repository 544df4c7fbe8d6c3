// The test programs' precompiled header: the wx headers every source shares, and GoogleTest's,
// which every test file includes and which cost about a second a file to parse under the
// sanitizers.
#pragma once
#include "Foundation/Precompiled.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
