#pragma once

// The listing of the worked example, a dish 36 across and 9 deep built of four segments,
// written out by hand: CR LF between lines and none after the last.
namespace orvanta::test {

inline constexpr char kWorkedListing36x9[] = "Linear Diam. \t41.05\r\n"
                                             "Diameter     \t36.00\r\n"
                                             "Depth        \t09.00\r\n"
                                             "Focal Length \t09.00\r\n"
                                             "\r\n"
                                             "x -18.00  y   9.00\r\n"
                                             "x  -9.00  y   2.25\r\n"
                                             "x   0.00  y   0.00\r\n"
                                             "x   9.00  y   2.25\r\n"
                                             "x  18.00  y   9.00";

}  // namespace orvanta::test
