#include "show/window_scale.hpp"

#include <algorithm>

#include "show/present.hpp"

namespace show {

int window_scale_for(int desktop_width, int desktop_height) {
    if (desktop_width <= 0 || desktop_height <= 0) {
        return 1;
    }
    // In 64 bits: a desktop size near the int limit times three must not wrap.
    const long long room_x = static_cast<long long>(desktop_width) * desktop_share_num / desktop_share_den;
    const long long room_y = static_cast<long long>(desktop_height) * desktop_share_num / desktop_share_den;
    const long long scale = std::min(room_x / window_width, room_y / window_height);
    return static_cast<int>(std::max(scale, 1LL));
}

}  // namespace show
