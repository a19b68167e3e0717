/*
 * Writes a plain line and a warning under one LogCapture, then checks their count, order, level
 * and text.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"

TEST(Log, CaptureSeesExactLinesAndLevels) {
    LogCapture cap;
    Debug::Log("max!");
    Debug::LogWarning("CHYBA ID");
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[1].level, LogLevel::Warning);
    EXPECT_TRUE(cap.Contains("max!"));
    EXPECT_EQ(cap.Count("CHYBA ID"), 1);
}
