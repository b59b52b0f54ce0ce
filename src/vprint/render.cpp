// Draws the page model with cairo: ruling as strokes, blocks as fills, text
// in runs with every glyph set at its cell, so a PDF keeps its text
// selectable and the columns stay exact at any pitch.
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "core/cp437.h"
#include "vprint/page_model.h"
#include "vprint/vprint.h"

namespace rovat {

namespace {

using vprint::Document;
using vprint::Font;
using vprint::Page;
using vprint::PrintedChar;

// Owners of cairo's handles: each is released when its owner goes.
template <class T, void (*release)(T*)>
struct Release {
    void operator()(T* handle) const { release(handle); }
};
using Surface = std::unique_ptr<cairo_surface_t, Release<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Release<cairo_t, cairo_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t, Release<cairo_font_options_t, cairo_font_options_destroy>>;
using Glyphs = std::unique_ptr<cairo_glyph_t, Release<cairo_glyph_t, cairo_glyph_free>>;
using Clusters = std::unique_ptr<cairo_text_cluster_t, Release<cairo_text_cluster_t, cairo_text_cluster_free>>;

constexpr double png_dots_per_inch = 150;
constexpr const char* face = "DejaVu Sans Mono";

void append_utf8(std::string& out, char32_t c) {
    char bytes[3];
    out.append(bytes, static_cast<size_t>(encode_utf8(c, bytes)));
}

void select_face(cairo_t* cr, const Font& font) {
    cairo_select_font_face(cr, face, font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// The face's advance per unit of size, so that a font matrix can make it
// exactly one pitch wide.
double unit_advance(cairo_t* cr, const Font& font) {
    select_face(cr, font);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "M", &extents);
    return extents.x_advance > 0 ? extents.x_advance / 100 : 0.6;
}

// Shows glyphs [first, last) of one line and font, each at its own cell.
void show_run(cairo_t* cr, const Document& document, const PrintedChar* first, const PrintedChar* last) {
    const Font& font = document.fonts[first->font];
    select_face(cr, font);
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, font.pitch / unit_advance(cr, font), font.height);
    cairo_set_font_matrix(cr, &matrix);
    std::string text;
    for (const PrintedChar* g = first; g != last; ++g) append_utf8(text, g->code);
    cairo_glyph_t* glyphs = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    const cairo_status_t status =
        cairo_scaled_font_text_to_glyphs(scaled, first->x, first->y, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &glyph_count, &clusters, &cluster_count, &flags);
    const Glyphs owned_glyphs(glyphs);
    const Clusters owned_clusters(clusters);
    if (status != CAIRO_STATUS_SUCCESS) return;
    if (glyph_count == last - first) {
        for (int k = 0; k < glyph_count; ++k) {
            glyphs[k].x = first[k].x;
            glyphs[k].y = first[k].y;
        }
    }
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs, glyph_count, clusters, cluster_count,
                           flags);
}

void draw_page(cairo_t* cr, const Document& document, const Page& page) {
    const FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options.get());

    for (const auto& fill : page.fills) {
        cairo_set_source_rgba(cr, 0, 0, 0, fill.ink);
        cairo_rectangle(cr, fill.x, fill.y, fill.w, fill.h);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Square caps close the corners where a horizontal and a vertical stroke meet.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (const auto& rule : page.rules) {
        cairo_set_line_width(cr, rule.width);
        cairo_move_to(cr, rule.x0, rule.y0);
        cairo_line_to(cr, rule.x1, rule.y1);
        cairo_stroke(cr);
    }
    // Runs: consecutive glyphs on one baseline, in one font, one pitch apart.
    const auto& glyphs = page.glyphs;
    size_t start = 0;
    for (size_t i = 1; i <= glyphs.size(); ++i) {
        const bool ends = i == glyphs.size() || glyphs[i].font != glyphs[start].font ||
                          glyphs[i].y != glyphs[start].y ||
                          std::fabs(glyphs[i].x - glyphs[i - 1].x - document.fonts[glyphs[start].font].pitch) > 0.01f;
        if (ends && start < glyphs.size()) {
            show_run(cr, document, glyphs.data() + start, glyphs.data() + i);
            start = i;
        }
    }
}

void set_error(char* error, size_t size, const std::string& text) {
    if (error == nullptr || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    text.copy(error, n);
    error[n] = '\0';
}

std::string failure(const std::string& path, cairo_status_t status) {
    return "cannot write " + path + ": " + cairo_status_to_string(status);
}

// Where a rendering goes: a named file, or an open descriptor (-1 for none),
// and on which paper.
struct Sink {
    std::string path;
    int descriptor = -1;
    Paper paper = Paper::sheet;
    std::string name() const { return descriptor >= 0 ? "standard output" : path; }
};

// The size of the paper a sheet is drawn on, in points.
struct PaperSize {
    double width, height;
};
PaperSize paper_for(const Page& page, Paper paper) {
    using namespace vprint::geometry;
    switch (paper) {
        case Paper::sheet: break;
        case Paper::letter: return {letter_width, letter_height};
        case Paper::a4: return {a4_width, a4_height};
    }
    return {page.width, page.height};
}

// The sheet on other paper: scaled so that what lies inside its margins
// fits inside the same margins of the paper, and centred; on its own
// paper, as it is.
void place_on_paper(cairo_t* cr, const Page& page, const PaperSize& paper) {
    const double margin = vprint::geometry::sheet_margin;
    const double inner_width = page.width - 2 * margin, inner_height = page.height - 2 * margin;
    if (inner_width <= 0 || inner_height <= 0) return;
    const double scale = std::min((paper.width - 2 * margin) / inner_width, (paper.height - 2 * margin) / inner_height);
    cairo_translate(cr, (paper.width - inner_width * scale) / 2, (paper.height - inner_height * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -margin, -margin);
}

cairo_status_t write_to_descriptor(void* closure, const unsigned char* data, unsigned int length) {
    const int descriptor = *static_cast<const int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(descriptor, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

bool write_pdf(const Document& document, Sink& sink, std::string& error) {
    const Page blank{vprint::geometry::letter_width, vprint::geometry::letter_height, {}, {}, {}};
    const PaperSize first = paper_for(document.pages.empty() ? blank : document.pages.front(), sink.paper);
    const Surface surface(
        sink.descriptor >= 0
            ? cairo_pdf_surface_create_for_stream(write_to_descriptor, &sink.descriptor, first.width, first.height)
            : cairo_pdf_surface_create(sink.path.c_str(), first.width, first.height));
    cairo_status_t status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "rovat");
        Context cr(cairo_create(surface.get()));
        const size_t pages = std::max<size_t>(1, document.pages.size());
        for (size_t n = 0; n < pages; ++n) {
            const Page& page = document.pages.empty() ? blank : document.pages[n];
            const PaperSize paper = paper_for(page, sink.paper);
            cairo_pdf_surface_set_size(surface.get(), paper.width, paper.height);
            cairo_save(cr.get());
            place_on_paper(cr.get(), page, paper);
            draw_page(cr.get(), document, page);
            cairo_restore(cr.get());
            cairo_show_page(cr.get());
        }
        status = cairo_status(cr.get());
        cr.reset();  // the surface finishes only once nothing draws on it
        cairo_surface_finish(surface.get());
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    }
    if (status != CAIRO_STATUS_SUCCESS) error = failure(sink.name(), status);
    return status == CAIRO_STATUS_SUCCESS;
}

// Sheet n (from 1) of a PNG output: the named file, then NAME-2.png, ...
// (NAME-2 for a name that does not end in .png).
std::string png_name(const std::string& path, size_t n) {
    if (n == 1) return path;
    const size_t stem = render_format(path.c_str()) == RenderFormat::png ? path.size() - 4 : path.size();
    return path.substr(0, stem) + "-" + std::to_string(n) + path.substr(stem);
}

bool write_png(const Document& document, Sink& sink, std::string& error) {
    const Page blank{vprint::geometry::letter_width, vprint::geometry::letter_height, {}, {}, {}};
    const size_t pages = std::max<size_t>(1, document.pages.size());
    const double scale = png_dots_per_inch / 72;
    for (size_t n = 0; n < pages; ++n) {
        const Page& page = document.pages.empty() ? blank : document.pages[n];
        const PaperSize paper = paper_for(page, sink.paper);
        // Letter at 150 dpi is exactly 1275 x 1650; float noise must not add
        // a row. A4 is 1240 x 1754, as its millimetres give it.
        const bool named = sink.paper != Paper::sheet;
        const auto dots = [&](double points) {
            return static_cast<int>(named ? std::round(points * scale) : std::ceil(points * scale - 1e-3));
        };
        const int w = dots(paper.width), h = dots(paper.height);
        const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        Context cr(cairo_create(surface.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        cairo_scale(cr.get(), scale, scale);
        place_on_paper(cr.get(), page, paper);
        draw_page(cr.get(), document, page);
        cairo_status_t status = cairo_status(cr.get());
        cr.reset();
        const std::string name = sink.descriptor >= 0 ? sink.name() : png_name(sink.path, n + 1);
        if (status == CAIRO_STATUS_SUCCESS)
            status = sink.descriptor >= 0
                         ? cairo_surface_write_to_png_stream(surface.get(), write_to_descriptor, &sink.descriptor)
                         : cairo_surface_write_to_png(surface.get(), name.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            error = failure(name, status);
            return false;
        }
    }
    return true;
}

bool render(const uint8_t* bytes, size_t count, RenderFormat format, Sink& sink, char* error, size_t error_size) {
    if (format == RenderFormat::none) {
        set_error(error, error_size, sink.name() + ": the output name must end in .pdf or .png");
        return false;
    }
    const vprint::Document document = vprint::lay_out_print_stream(bytes, count);
    if (format == RenderFormat::png && sink.descriptor >= 0 && document.pages.size() > 1) {
        set_error(error, error_size,
                  std::to_string(document.pages.size()) + " sheets printed; " + sink.name() + " takes one PNG image");
        return false;
    }
    std::string reason;
    const bool ok = format == RenderFormat::pdf ? write_pdf(document, sink, reason) : write_png(document, sink, reason);
    // Nothing of cairo's or fontconfig's font caches outlives a print: a
    // print is rare, and the process stays as clean as before it.
    cairo_debug_reset_static_data();
    FcFini();
    if (!ok) set_error(error, error_size, reason);
    return ok;
}

}  // namespace

bool render_print_stream(const uint8_t* bytes, size_t count, const char* output_path, char* error, size_t error_size,
                         RenderFormat format, Paper paper) {
    Sink sink{output_path != nullptr ? output_path : "(none)", -1, paper};
    return render(bytes, count, format != RenderFormat::none ? format : render_format(output_path), sink, error,
                  error_size);
}

bool render_print_stream_to(const uint8_t* bytes, size_t count, RenderFormat format, int descriptor, char* error,
                            size_t error_size, Paper paper) {
    Sink sink{{}, descriptor, paper};
    return render(bytes, count, format, sink, error, error_size);
}

}  // namespace rovat
