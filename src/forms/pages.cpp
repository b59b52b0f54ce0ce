#include "forms/pages.h"

#include "app/program.h"

namespace rovat {

namespace {
#include "forms/page_images.inc"
}  // namespace

const uint8_t* page_image(int page) {
    switch (page) {
        case 2: return page2_image;
        case 3: return page3_image;
        default: return page1_image;
    }
}

void draw_page_frame(Program& program, int page) {
    Screen& screen = program.screen;
    screen.clear_screen();
    screen.put_text(menu_bar_text, 1, 1, 78);
    screen.put_text(version_text, 1, 8, 5);
    screen.put_text(page_image(page), 1, 80, page_image_size);
    if (page == 2 || page == 3) screen.set_attributes(24, 0, 80, program.config.menu_attribute);
}

}  // namespace rovat
