#pragma once
#include <cstdint>

// Kind of the rewarded ad asked for. It picks the analytics event; `none` means no reward waits.
enum class adType : int32_t { btc = 0, keys = 1, bronze = 2, sale = 3, none = 4 };
