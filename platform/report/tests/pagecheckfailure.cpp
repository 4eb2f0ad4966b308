// Linked into every test program: a page that fails the page check (platform/report/pagecheck.h)
// fails the test that printed it, and the test goes on.
#include <gtest/gtest.h>

extern "C" void crv_page_check_failed(const char* message) { ADD_FAILURE() << message; }
