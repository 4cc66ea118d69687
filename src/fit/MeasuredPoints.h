#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::fit {

// What a points file may hold. Past these the file is refused with the limit named, so a
// wrong file (a photo, a log) ends in a message, not in a machine out of memory.
inline constexpr std::size_t kMaxMeasuredPoints = 10'000'000;
inline constexpr std::size_t kMaxPointsLineLength = 4096;  // characters, comment included
inline constexpr double kMaxCoordinate = 1e12;  // in any unit

// Two columns are a profile (r z), three a cloud (x y z), unless the third column is a rib:
// named "rib" in the header, or with depths, which only a profile has.
enum class PointsLayout { Profile, Cloud };

// A profile keeps r in x, 0 in y and the height in z, so one fit reads both layouts.
struct MeasuredPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct MeasuredPoints {
    PointsLayout layout = PointsLayout::Cloud;
    std::vector<MeasuredPoint> points;
    std::vector<std::uint32_t> lines;  // the file's line of each point, from 1
    std::vector<std::uint32_t> ribs;  // profile: each point's rib, from 0 in the file's order
    std::size_t ribCount = 0;  // profile: at least 1; cloud: 0
    bool depths = false;  // z is minus the depth read
};

struct PointsReadOptions {
    // The second column is the depth below a straightedge across the rim, positive down.
    bool depths = false;
};

// A refused points file. line() is the file's line at fault, 0 for the file as a whole
// (no points at all); what() already begins with "line N: " when there is one.
class PointsFileError : public std::invalid_argument {
public:
    PointsFileError(std::uint64_t line, const std::string& message);
    std::uint64_t line() const noexcept { return m_line; }

private:
    std::uint64_t m_line = 0;
};

// Reads one point a line: `#` starts a comment; the values are separated by commas,
// semicolons, tabs or spaces; `.` is the decimal mark, and so is `,` where it is not the
// separator ("1,5;2,25" and "1,5 2,25" both read 1.5 and 2.25). The first line may be a
// header of names. A blank line between points of a two-column profile starts a new rib.
// Anything else is refused with a PointsFileError naming the line.
MeasuredPoints ReadMeasuredPoints(std::istream& in, const PointsReadOptions& options = {});

}  // namespace orvanta::fit
