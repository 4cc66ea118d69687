#pragma once

namespace orvanta {

// The screen pointer shown over the whole program: the hourglass while a long step runs,
// the default otherwise. Setting the hourglass twice needs only one restore.
class ScreenPointer {
public:
    static void setHourglass();
    static void setDefault();
    static bool isHourglass();
};

}  // namespace orvanta
