#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SaveStore.h"
#include "platform/StoreFormat.h"

// The check run on every file just written must accept exactly what loading it accepts.
TEST(SaveCheck, AcceptsExactlyWhatLoadingAccepts) {
    struct Case {
        std::string text;
        bool ok;
    };
    std::string deep;
    for (int i = 0; i < StoreFormat::kMaxDepth + 1; ++i) deep += "[";
    for (int i = 0; i < StoreFormat::kMaxDepth + 1; ++i) deep += "]";
    std::string justDeepEnough;
    for (int i = 0; i < StoreFormat::kMaxDepth; ++i) justDeepEnough += "[";
    for (int i = 0; i < StoreFormat::kMaxDepth; ++i) justDeepEnough += "]";
    const std::vector<Case> cases = {
        {R"({"a":1,"b":[1,2,{"c":"x"}],"d":null,"e":true,"f":-3.5})", true},
        {"\xEF\xBB\xBF{\"a\":1}", true},
        {R"([{"x":1},{"x":2}])", true},                       // same names in sibling objects
        {R"({"a":{"x":1},"b":{"x":2,"y":{"x":3}},"x":4})", true},  // and in nested ones
        {R"({"a":{"x":1,"x":2}})", false},                     // a member twice, nested
        {R"({"a":1,"b":{"c":1},"a":2})", false},               // a member twice after a closed object
        {R"({"n":2147483647,"m":-2147483648})", true},
        {R"({"n":2147483648})", false},
        {R"({"n":-2147483649})", false},
        {R"({"n":1e10})", false},
        {R"({"n":2147483647.0,"m":-1.5e3})", true},
        {R"([18446744073709551616])", false},  // too big even for 64 bits: read as a float
        {"", false},
        {"  \n", false},
        {"\xEF\xBB\xBF", false},
        {R"({"a":1} x)", false},
        {R"({"a":1)", false},
        {"{\"a\":\"\xFF\"}", false},
        {deep, false},
        {justDeepEnough, true},
        {"42", true},
        {"null", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        SaveStore::json v;
        std::string why;
        EXPECT_EQ(SaveStore::Decode(c.text, v, why), c.ok) << why;
        EXPECT_EQ(StoreFormat::CheckSaved(c.text), c.ok);
    }
}
