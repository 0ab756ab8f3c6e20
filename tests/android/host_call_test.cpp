// What the host bridge accepts before it goes near a Java VM.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostCall.h"

namespace {

// One row of the table below. The name becomes part of the gtest test name, so it must be unique
// and made of letters and digits.
struct CallCase {
    const char* name;
    std::string className, method, signature;
    std::string problemContains;  // "" when the call is accepted
};

// Test names carry the case's name; gtest would otherwise print the bytes of the struct.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class HostCallProblemTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(HostCallProblemTest, AcceptsPlainNamesAndOnlyTheNoArgumentVoidSignature) {
    const CallCase& c = GetParam();
    // An empty result means the call is accepted; otherwise the text says what is wrong with it.
    const std::string problem = runa::android::hostCallProblem(c.className, c.method, c.signature);
    // Acceptance needs its own branch: find("") succeeds at position 0 of any string, so a refused
    // call would pass as accepted.
    if (c.problemContains.empty()) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(c.problemContains), std::string::npos) << problem;
    }
}

// Several rows sit right at an edge. 513 characters is one over the limit of 512, for class and
// method alike. The class with a zero byte is given its length of 9, since the bare literal would
// end at "com/ru", a valid name. "()V " differs from the accepted signature by one trailing space,
// so the comparison must be exact. Both '/' and '.' separate the parts of a class name, and no
// part may be empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostCallProblemTest,
    ::testing::Values(
        CallCase{"TheGameExit", "com/kavo/game/runa/runa", "exitGame", "()V", ""},
        CallCase{"DottedName", "com.kavo.game.runa.runa", "exitGame", "()V", ""},
        CallCase{"NestedClassAndDollar", "a/b/Outer$Inner", "_run$1", "()V", ""},
        CallCase{"TopLevelClass", "Host", "go", "()V", ""},
        CallCase{"EmptyClass", "", "exitGame", "()V", "not a class name"},
        CallCase{"EmptyPart", "com//runa", "exitGame", "()V", "not a class name"},
        CallCase{"TrailingSeparator", "com/runa/", "exitGame", "()V", "not a class name"},
        CallCase{"PartStartsWithDigit", "com/9runa", "exitGame", "()V", "not a class name"},
        CallCase{"ArrayClass", "[Lcom/runa;", "exitGame", "()V", "not a class name"},
        CallCase{"SpaceInClass", "com/ru na", "exitGame", "()V", "not a class name"},
        CallCase{"NonAsciiClass", "com/跑", "exitGame", "()V", "not a class name"},
        CallCase{"NulInClass", std::string("com/ru\0na", 9), "exitGame", "()V", "not a class name"},
        CallCase{"HugeClass", std::string(513, 'a'), "exitGame", "()V", "longer than 512"},
        CallCase{"EmptyMethod", "com/runa", "", "()V", "not a method name"},
        CallCase{"ClassInitialiser", "com/runa", "<clinit>", "()V", "not a method name"},
        CallCase{"MethodWithSlash", "com/runa", "a/b", "()V", "not a method name"},
        CallCase{"HugeMethod", "com/runa", std::string(513, 'm'), "()V", "longer than 512"},
        CallCase{"TakesAnInt", "com/runa", "exitGame", "(I)V", "(I)V"},
        CallCase{"ReturnsAnInt", "com/runa", "exitGame", "()I", "()I"},
        CallCase{"EmptySignature", "com/runa", "exitGame", "", "only methods"},
        CallCase{"TrailingSpace", "com/runa", "exitGame", "()V ", "only methods"}),
    [](const ::testing::TestParamInfo<CallCase>& param) { return std::string(param.param.name); });

}  // namespace
