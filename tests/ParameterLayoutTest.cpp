#include <gtest/gtest.h>
TEST (Smoke, Placeholder) {}
