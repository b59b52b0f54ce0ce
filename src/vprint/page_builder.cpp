#include "vprint/page_builder.h"

#include <algorithm>
#include <cmath>

#include "vprint/printer_glyphs.h"

namespace rovat::vprint {

namespace {

constexpr float rule_width = 0.6f;
constexpr float touch = 0.01f;

enum Arm { up, down, left, right };

// How far an arm's line reaches past the cell's centre (signed, along the
// arm's axis, towards the arm positive), so that double lines meet their
// perpendiculars as a drawn form would: a line stops at the near line of a
// double perpendicular on its side, runs on when the opposite arm continues
// it, and turns the corner at the far line otherwise.
float reach(const uint8_t (&w)[4], Arm arm, bool perpendicular_on_side, float d) {
    const Arm opposite = static_cast<Arm>(arm ^ 1);
    const bool horizontal = arm == left || arm == right;
    const uint8_t p = horizontal ? std::max(w[up], w[down]) : std::max(w[left], w[right]);
    if (p < 2) return 0;
    if (perpendicular_on_side) return d;
    if (w[opposite] != 0) return 0;
    return -d;
}

}  // namespace

PageBuilder::PageBuilder(Document& document) : document_(document) {
    page_.width = geometry::letter_width;
    page_.height = geometry::letter_height;
}

void PageBuilder::set_sheet(float width, float height) {
    page_.width = width;
    page_.height = height;
}

uint16_t PageBuilder::font_index(const Font& font) {
    auto& fonts = document_.fonts;
    for (size_t i = fonts.size(); i-- > 0;) {
        const Font& f = fonts[i];
        if (f.pitch == font.pitch && f.height == font.height && f.bold == font.bold && f.italic == font.italic)
            return static_cast<uint16_t>(i);
    }
    // A stream that keeps changing its font reuses the last slot rather than
    // growing the table without end.
    if (fonts.size() >= 0xFFFF) {
        fonts.back() = font;
        return static_cast<uint16_t>(fonts.size() - 1);
    }
    fonts.push_back(font);
    return static_cast<uint16_t>(fonts.size() - 1);
}

void PageBuilder::put(uint8_t byte, char32_t code, const PrintCell& cell, uint16_t font) {
    if (!(cell.pitch > 0) || !(cell.line_height > 0)) return;
    // Nothing lands off the sheet.
    if (cell.x < 0 || cell.top < 0 || cell.x + cell.pitch > page_.width + touch ||
        cell.top + cell.line_height > page_.height + touch)
        return;
    BoxArms arms;
    if (box_arms(byte, arms)) {
        put_rules(byte, cell);
        return;
    }
    BlockPart part;
    if (block_part(byte, part)) {
        page_.fills.push_back({cell.x + part.x * cell.pitch, cell.top + part.y * cell.line_height, part.w * cell.pitch,
                               part.h * cell.line_height, part.ink});
        return;
    }
    if (code == 0 || code == U' ' || code == 0xA0) return;
    page_.glyphs.push_back({cell.x, cell.top + geometry::baseline_fraction * cell.line_height, code, font});
}

void PageBuilder::put_rules(uint8_t byte, const PrintCell& cell) {
    BoxArms arms;
    box_arms(byte, arms);
    const uint8_t w[4] = {arms.up, arms.down, arms.left, arms.right};
    // Quantised, so that the same column or line computed along different
    // paths still merges into one stroke.
    auto quantise = [](float v) { return std::round(v * 1000.f) / 1000.f; };
    const float cx = quantise(cell.x + cell.pitch / 2);
    const float cy = quantise(cell.top + cell.line_height / 2);
    const float d = 0.25f * std::min(cell.pitch, cell.line_height);
    for (int a = up; a <= right; ++a) {
        if (w[a] == 0) continue;
        const Arm arm = static_cast<Arm>(a);
        const bool horizontal = arm == left || arm == right;
        const float sign = (arm == up || arm == left) ? -1.f : 1.f;
        const float edge = sign * (horizontal ? cell.pitch : cell.line_height) / 2;
        const uint8_t side_neg = horizontal ? w[up] : w[left];
        const uint8_t side_pos = horizontal ? w[down] : w[right];
        const float offsets[2] = {-d, d};
        const int lines = w[a] == 2 ? 2 : 1;
        for (int k = 0; k < lines; ++k) {
            const float across = lines == 2 ? offsets[k] : 0.f;
            const bool on_side =
                lines == 2 ? (k == 0 ? side_neg != 0 : side_pos != 0) : (side_neg != 0 && side_pos != 0);
            const float end = sign * reach(w, arm, on_side, d);
            float a0 = std::min(edge, end), a1 = std::max(edge, end);
            if (a1 - a0 <= 0) continue;
            if (horizontal)
                page_.rules.push_back({cx + a0, cy + across, cx + a1, cy + across, rule_width});
            else
                page_.rules.push_back({cx + across, cy + a0, cx + across, cy + a1, rule_width});
        }
    }
}

namespace {
// Joins collinear ruling segments that touch or overlap, so a ruled line
// across many cells becomes one stroke.
void merge_rules(std::vector<Segment>& rules) {
    auto horizontal = [](const Segment& s) { return s.y0 == s.y1; };
    std::sort(rules.begin(), rules.end(), [&](const Segment& a, const Segment& b) {
        const bool ha = horizontal(a), hb = horizontal(b);
        if (ha != hb) return ha;
        const float fa = ha ? a.y0 : a.x0, fb = hb ? b.y0 : b.x0;
        if (fa != fb) return fa < fb;
        if (a.width != b.width) return a.width < b.width;
        return (ha ? a.x0 : a.y0) < (hb ? b.x0 : b.y0);
    });
    size_t out = 0;
    for (size_t i = 0; i < rules.size(); ++i) {
        const Segment& s = rules[i];
        if (out > 0) {
            Segment& last = rules[out - 1];
            const bool h = horizontal(s);
            if (horizontal(last) == h && last.width == s.width && (h ? last.y0 == s.y0 : last.x0 == s.x0)) {
                if (h && s.x0 <= last.x1 + touch) {
                    last.x1 = std::max(last.x1, s.x1);
                    continue;
                }
                if (!h && s.y0 <= last.y1 + touch) {
                    last.y1 = std::max(last.y1, s.y1);
                    continue;
                }
            }
        }
        rules[out++] = s;
    }
    rules.resize(out);
}
}  // namespace

void PageBuilder::eject() {
    if (!page_.empty()) {
        merge_rules(page_.rules);
        const float w = page_.width, h = page_.height;
        document_.pages.push_back(std::move(page_));
        page_ = Page{};
        page_.width = w;
        page_.height = h;
    }
}

}  // namespace rovat::vprint
