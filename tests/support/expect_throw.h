#pragma once
// The one way the tests check an error: the call throws exactly the exception type asked for,
// with exactly the text the user would read.

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Fails the test, naming `context` when given, unless `call()` throws an `E` whose what() is
// `message`. An exception of another type escapes and fails the test on its own.
template <class E, class Call>
void expectThrowWithMessage(Call&& call, const std::string& message,
                            const std::string& context = {}) {
    try {
        call();
        ADD_FAILURE() << context << (context.empty() ? "" : ": ")
                      << "no error; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message) << context;
    }
}

}  // namespace testing_support
