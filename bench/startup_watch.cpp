// Starts a program on the X display and reports, on one line, the milliseconds from the
// start to the first top-level window it maps, and its peak resident memory in KiB once it
// has shown that window for a moment. Used by startup.sh.
//
// Usage: orvanta-startup-watch PROGRAM [ARGS...]

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup-watch: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so the server has the mask before the program starts.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mappedMs = -1.0;
    pollfd fd {xcb_get_file_descriptor(x), POLLIN, 0};
    while (mappedMs < 0.0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            if (xcb_connection_has_error(x) || poll(&fd, 1, 30000) <= 0) break;
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY
            && reinterpret_cast<xcb_map_notify_event_t*>(event)->event == root) {
            mappedMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        std::free(event);
    }
    // Let the window paint and settle before the memory is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(x);
    if (mappedMs < 0.0) {
        std::fprintf(stderr, "startup-watch: %s mapped no window\n", argv[1]);
        return 1;
    }
    std::printf("%.2f %ld\n", mappedMs, usage.ru_maxrss);
    return 0;
}
