// The log of the report list's menu tests, on the fake window layer, in the Linux dialog and
// in the Windows dialog: a mission outside net/coop and net/dogfight, then a dogfight mission
// that Kite flies in two aircraft, one after the other, leaving after the second landing.
#pragma once

namespace sortiebook::testing {

inline constexpr char kModesLog[] =
    "[Sep 20, 2013 8:00:00 PM] Mission: Ezh/targets.mis is Playing\r\n"
    "[8:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[8:20:00 PM] Kite:Yak-3 landed at 3 4\r\n"
    "[8:21:00 PM] Kite has left\r\n"
    "[Sep 21, 2013 9:00:00 PM] Mission: net/dogfight/1/Arena.mis is Playing\r\n"
    "[9:01:00 PM] Kite:Yak-3 seat occupied by Kite at 1 2\r\n"
    "[9:05:00 PM] Kite:Yak-3 shot down by Bosco:Bf-109 at 1 2\r\n"
    "[9:06:00 PM] Kite:P-39 seat occupied by Kite at 1 2\r\n"
    "[9:30:00 PM] Kite:P-39 landed at 3 4\r\n"
    "[9:31:00 PM] Kite has left\r\n"
    "[9:40:00 PM] Mission END\r\n";

}  // namespace sortiebook::testing
