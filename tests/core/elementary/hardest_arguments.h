#pragma once

// Arguments known to be among the hardest to round (their exact results have
// 45 or more identical bits after the rounding bit), as published by
// Lefèvre and Muller's searches and the lists of the CORE-MATH project.
// A part of each list; the random and contiguous runs cover the rest.

#include <array>
#include <utility>

namespace potential::elementary::test {

inline constexpr std::array HardExpArguments = {
    0x1.0122ef37212ebp-1, 0x1.00d48a707b93ep-1, 0x1.00e0e33c8c3fdp-1, 0x1.00bcc31ebded7p-1, 0x1.012c061237773p-1,
    0x1.00c3594568d32p-1, 0x1.005ae04256babp-1, 0x1.0036671ff87efp-1, 0x1.00cb9ef6145e1p-1, 0x1.01ae25c609a38p-1,
    0x1.0303c5638675fp-1, 0x1.03524109555f7p-1, 0x1.0420cae31f66ep-1, 0x1.0582220d9645ep-1, 0x1.06dbea5b3ec8cp-1,
    0x1.2b2f6c2d827ep-1,  0x1.3d963bb752ap-1,   0x1.4095d4fb5304p-1,  0x1.5da74f9de668p-1,  0x1.8f60a7ee187bp-1,
    0x1.62e062da73194p-1, 0x1.62f71c4656b61p-1, 0x1.a13cc6a1d73a3p-1, 0x1.c43682353601ep-1, 0x1.fedc746ddf8fap-1,
    0x1.008eb56314daap+0, 0x1.0138c96e1a075p+0, 0x1.0133cf37485cfp+0, 0x1.001e6892695eep+0, 0x1.01b720730f958p+0,
    0x1.034b7c73cd59cp+0, 0x1.05439777ada1cp+0, 0x1.053f6a90b554p+0,  0x1.075a4eac01d43p+0, 0x1.07679b0edbd55p+0,
    0x1.1249997a87ddp+0,  0x1.15ca7795606ap+0,  0x1.2fb7cf2d44e3p+0,  0x1.303239b51efbp+0,  0x1.3b4eae354aa3p+0,
    0x1.516cf0ad645ep+0,  0x1.5234c03f1889p+0,  0x1.58324f77fed4p+0,  0x1.5f4dc1b98132p+0,  0x1.6c66cedb7546p+0,
    0x1.718eb2bca77dp+0,  0x1.6fbce05407de8p+0, 0x1.704809e9afabdp+0, 0x1.6f699e4b482b7p+0, 0x1.70a1a8cb942d3p+0,
};

inline constexpr std::array HardLogArguments = {
    0x1.a6ae5142326b5p+0,  0x1.a6ba95b1520f9p+0,  0x1.a702b2ce91b3p+0,   0x1.a775c6c1d8d3ep+0,  0x1.b072ab04ee9bfp+0,
    0x1.c877cba59d0acp+0,  0x1.bbfff9457d5c3p+0,  0x1.bdfbc244c2cfep+0,  0x1.befeb75414206p+0,  0x1.c19bdd1656c31p+0,
    0x1.c9f6ad292698fp+0,  0x1.b188600086feep+0,  0x1.ca3665f2edf3dp+0,  0x1.d2e75daa7d786p+0,  0x1.c47c00242ae49p+0,
    0x1.1e852e6951306p+1,  0x1.1f1f3da2014bbp+1,  0x1.21e133699fd0fp+1,  0x1.dafdb40362537p+0,  0x1.dd17c2931712fp+0,
    0x1.000976581ce4ep+1,  0x1.009ea32637a95p+1,  0x1.01387a8e4eb77p+1,  0x1.03e90f7831304p+1,  0x1.04b2b4c56443p+1,
    0x1.967e2d739876bp+1,  0x1.992cf056fea69p+1,  0x1.9a8ca1333663dp+1,  0x1.dacc581d105a4p+1,  0x1.dc504dd7a6c37p+1,
    0x1.39e3e05fe5f35p+3,  0x1.3c3f4d2fbc29ep+3,  0x1.0af4fba7063b8p+4,  0x1.0c40409e8630cp+4,  0x1.144cbfac49e1p+4,
    0x1.15956b273c365p+8,  0x1.adebbbff2a477p+8,  0x1.07598f4a78f02p+9,  0x1.9241eb1a449bdp+9,  0x1.38a3dbb5a6a4fp+10,
    0x1.a455a70c31d8p+13,  0x1.f63e8a05c6055p+14, 0x1.561031d4db97cp+16, 0x1.51335f6f0989cp+18, 0x1.7d822b508bb3bp+20,
    0x1.5106c15d1fc3fp+22, 0x1.70945ecdc0194p+28, 0x1.69f42533c22b5p+32, 0x1.b61a3bd0deacp+39,  0x1.a6004162f2b8cp+45,
};

// Pairs (x, y) whose powers have 102 to 153 identical bits after the
// rounding bit.
inline constexpr std::array<std::pair<double, double>, 4> HardPowArguments = {{
    {0x1.ffffffffffffcp-1, 0x1.fffffffffffffp-2},
    {0x1.ffffffffffffcp-1, -0x1.ffffffffffffdp-2},
    {0x1.ffffffffffffp-1, -0x1.ffffffffffff6p-3},
    {0x1.ffffffffffff8p-1, -0x1.ffffffffffffbp-3},
}};

} // namespace potential::elementary::test
