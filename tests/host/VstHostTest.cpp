#include <gtest/gtest.h>
TEST (HostSmoke, Placeholder) {}
