// Times what a player's screen shows, from the X server itself: input goes in through XTest, and
// the DAMAGE extension reports every rectangle of the screen that was drawn, so no screen grab has
// to be polled. Runs on its own cores beside the program it watches.
//
//   nookery-window-probe press WINDOW X Y RX RY RW RH COUNT [RESET_X RESET_Y]
//       COUNT presses at (X, Y) of the window; each is timed from the press until the region
//       (RX, RY, RW, RH of the window) is drawn, after the screen held still first. With a reset
//       point, each timed press follows an untimed one there (Restart, so a tap meets the same
//       board every time).
//   nookery-window-probe start RX RY RW RH RGB MIN_PIXELS -- COMMAND...
//       starts COMMAND and times it until the region of the screen shows at least MIN_PIXELS
//       pixels of the colour RGB (hex, within a small tolerance): its first painted frame.
//
// Figures go to standard output as "key=value" words, milliseconds; samples one a line before.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool meets(int ox, int oy, int ow, int oh) const { return ox < x + w && x < ox + ow && oy < y + h && y < oy + oh; }
};

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "nookery-window-probe: %s\n", what.c_str());
    std::exit(2);
}

class Screen {
public:
    Screen() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) die("cannot open the display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) die("the X server has no DAMAGE extension");
        damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!xtest || !xtest->present) die("the X server has no XTEST extension");
        // Every drawing on the screen, windows included, as raw rectangles: nothing to acknowledge.
        damage_ = xcb_generate_id(connection_);
        xcb_damage_create(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(connection_);
    }
    ~Screen() { xcb_disconnect(connection_); }

    // A rectangle of a window in screen coordinates.
    Rect on_screen(xcb_window_t window, Rect rect) const {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, rect.x, rect.y), nullptr);
        if (!reply) die("no such window");
        rect.x = reply->dst_x;
        rect.y = reply->dst_y;
        free(reply);
        return rect;
    }

    // Waits for a drawing that meets the region; false when none came within timeout_ms.
    bool wait_for_drawing(const Rect& region, double timeout_ms) {
        const auto start = Clock::now();
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool hit = meets(event, region);
                free(event);
                if (hit) return true;
            }
            const double left = timeout_ms - ms_since(start);
            if (left <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, std::max(1, int(std::ceil(left))));
            if (xcb_connection_has_error(connection_)) die("the display went away");
        }
    }

    // Waits until the region has not been drawn for quiet_ms; false when that never happened.
    bool wait_until_still(const Rect& region, double quiet_ms, double timeout_ms) {
        const auto start = Clock::now();
        while (ms_since(start) < timeout_ms)
            if (!wait_for_drawing(region, quiet_ms)) return true;
        return false;
    }

    void move_pointer(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, x, y, 0);
        xcb_flush(connection_);
    }
    void click() {
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }

    // How many pixels of the screen region are within 12 levels of rgb in every channel.
    long pixels_of(const Rect& region, unsigned rgb) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, region.x, region.y, region.w, region.h, ~0u),
            nullptr);
        if (!image) return 0;
        const int length = xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        long count = 0;
        const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
        for (int at = 0; at + 3 < length; at += 4)  // 24-bit depth: B, G, R, pad
            count +=
                std::abs(data[at + 2] - r) <= 12 && std::abs(data[at + 1] - g) <= 12 && std::abs(data[at] - b) <= 12;
        free(image);
        return count;
    }

private:
    bool meets(const xcb_generic_event_t* event, const Rect& region) const {
        if ((event->response_type & 0x7f) != damage_event_) return false;
        const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        return region.meets(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_damage_damage_t damage_ = 0;
    uint8_t damage_event_ = 0;
};

void print_summary(std::vector<double> samples, int missed) {
    for (double sample : samples) std::printf("%.3f\n", sample);
    std::sort(samples.begin(), samples.end());
    // The smallest sample with at least the fraction q of them at or below it.
    const auto at = [&](double q) {
        if (samples.empty()) return 0.0;
        const size_t rank = std::max<size_t>(1, size_t(std::ceil(q * samples.size())));
        return samples[std::min(samples.size(), rank) - 1];
    };
    const long over_50 = std::count_if(samples.begin(), samples.end(), [](double s) { return s > 50; });
    std::printf("n=%zu missed=%d min=%.3f median=%.3f p99=%.3f max=%.3f over50=%ld\n", samples.size(), missed, at(0),
                at(0.5), at(0.99), samples.empty() ? 0.0 : samples.back(), over_50);
}

int press(int argc, char** argv) {
    if (argc != 10 && argc != 12) die("usage: press WINDOW X Y RX RY RW RH COUNT [RESET_X RESET_Y]");
    const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
    const Rect local{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    const int count = std::atoi(argv[9]);
    Screen screen;
    const Rect region = screen.on_screen(window, local);
    const Rect point = screen.on_screen(window, {std::atoi(argv[3]), std::atoi(argv[4]), 1, 1});
    const bool resets = argc == 12;
    const Rect reset = resets ? screen.on_screen(window, {std::atoi(argv[10]), std::atoi(argv[11]), 1, 1}) : Rect{};
    const Rect everything{-100000, -100000, 200000, 200000};
    // Moving the pointer repaints what it leaves and enters; that must be over before a press.
    const auto move_and_settle = [&](const Rect& to) {
        screen.move_pointer(to.x, to.y);
        if (!screen.wait_until_still(everything, 250, 10000)) die("the screen never held still");
    };
    std::vector<double> samples;
    int missed = 0;
    if (!resets) move_and_settle(point);
    for (int i = 0; i < count; ++i) {
        if (resets) {
            move_and_settle(reset);
            screen.click();
            move_and_settle(point);
        } else if (!screen.wait_until_still(everything, 250, 10000)) {
            die("the screen never held still");  // whatever the last press set moving ends first
        }
        const auto pressed = Clock::now();
        screen.click();
        if (screen.wait_for_drawing(region, 2000))
            samples.push_back(ms_since(pressed));
        else
            ++missed;
    }
    print_summary(samples, missed);
    return 0;
}

int start(int argc, char** argv) {
    if (argc < 10 || std::strcmp(argv[8], "--") != 0) die("usage: start RX RY RW RH RGB MIN_PIXELS -- COMMAND...");
    const Rect region{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    const auto rgb = unsigned(std::strtoul(argv[6], nullptr, 16));
    const long min_pixels = std::atol(argv[7]);
    Screen screen;
    screen.move_pointer(0, 0);
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[9], argv + 9);
        std::_Exit(127);
    }
    if (child < 0) die("fork failed");
    double painted = -1;
    while (ms_since(started) < 20000) {
        if (!screen.wait_for_drawing(region, 100)) {
            if (::waitpid(child, nullptr, WNOHANG) == child) die("the program ended before it painted");
            continue;
        }
        const double at = ms_since(started);
        if (screen.pixels_of(region, rgb) >= min_pixels) {
            painted = at;
            break;
        }
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    if (painted < 0) die("the region never showed its colour within 20 s");
    std::printf("%.3f\n", painted);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "press") return press(argc, argv);
    if (mode == "start") return start(argc, argv);
    die("usage: press ... | start ...");
}
