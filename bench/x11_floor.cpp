// The least an X11 clock can cost: a plain xcb client that wakes once a
// second, in the middle of the second, and puts a 16 x 16 block of new pixels
// on its window, nothing else. compare.sh runs it beside the two clocks, so
// that their CPU can be read against what any client waking once a second
// and its X server pay on this machine.
//
// Usage: x11_floor [SIDE]   (a SIDE x SIDE window at 0,0; default 256)

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 256;
    if (side < 16 || side > 8192) return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, uint16_t(side), uint16_t(side), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection, window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    xcb_flush(connection);

    constexpr int Block = 16;
    std::vector<uint32_t> pixels(Block * Block);
    for (uint32_t second = 0;; ++second) {
        using namespace std::chrono;
        // Until the middle of the next second: 1 to 1000 ms, never 0, so that
        // a wake-up at millisecond 500 itself waits a whole second.
        const auto intoSecond = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
        poll(nullptr, 0, int((1499 - intoSecond) % 1000) + 1);
        for (uint32_t& pixel : pixels) pixel = second * 0x010101u;
        const int x = int(second * 7 % uint32_t(side - Block));
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, Block, Block, int16_t(x), int16_t(side / 2), 0,
                      screen->root_depth, uint32_t(pixels.size() * 4), reinterpret_cast<const uint8_t*>(pixels.data()));
        if (xcb_flush(connection) <= 0) return 0;  // the server is gone
    }
}
