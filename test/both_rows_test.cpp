// both_rows_test.cpp - the C table of both_rows_test.c, built as C++.
#include "both_rows_test.c"
