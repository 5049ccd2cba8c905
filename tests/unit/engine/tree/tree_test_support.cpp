// The type-system tests' compiler and code reader serve the tree tests too.
#include "../types/types_test_util.cpp"
