/*
 * Paints a sticky note with cairo and hands it to the report library as a built-in picture.
 * Registration draws it once at a fixed size, and cairo passes the encoded PNG to a callback that
 * gathers it in a string. Painting runs from back to front, since later shapes cover earlier ones.
 */
#include "invoice_print/notepicture.h"

#include <cairo.h>

#include <mutex>

#include "platform/report/report.h"

namespace crv::ar::invprint {

namespace {

// Cairo may call this several times for one picture, so each piece is appended; an error status
// would end the writing.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string drawNotePicture(int width, int height) {
  std::string png;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const double w = width, h = height;
  const double margin = w * 0.03, fold = w * 0.12;
  const double x0 = margin, y0 = margin * 1.6, x1 = w - margin * 1.6, y1 = h - margin * 1.6;

  // A soft shadow below and to the right of the note.
  for (int i = 4; i >= 1; --i) {
    // At 600 by 520 the offsets run from 25.2 down to 6.3 pixels, and the widest rectangle ends at
    // x 596.4, inside the picture. Overlaps add up, so the shadow fades outwards.
    const double d = margin * 0.35 * i;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.05);
    cairo_rectangle(cr, x0 + d, y0 + d, x1 - x0, y1 - y0);
    cairo_fill(cr);
  }

  // The note, its lower right corner turned up.
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y0);
  cairo_line_to(cr, x1, y1 - fold);
  cairo_line_to(cr, x1 - fold, y1);
  cairo_line_to(cr, x0, y1);
  cairo_close_path(cr);
  cairo_pattern_t* paper = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(paper, 0, 1.0, 0.96, 0.62);
  cairo_pattern_add_color_stop_rgb(paper, 1, 1.0, 0.92, 0.50);
  cairo_set_source(cr, paper);
  // Keeps the path for the outline below; a plain fill would clear it.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(paper);
  cairo_set_source_rgb(cr, 0.86, 0.78, 0.36);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);

  // The turned-up corner: a darker fold.
  cairo_move_to(cr, x1, y1 - fold);
  cairo_line_to(cr, x1 - fold, y1 - fold * 0.85);
  cairo_line_to(cr, x1 - fold, y1);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.93, 0.83, 0.40);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.80, 0.70, 0.30);
  cairo_stroke(cr);

  // A strip of tape across the top edge, slightly turned.
  cairo_save(cr);
  // Puts the origin on the top edge's middle, so the tape turns about that point.
  cairo_translate(cr, w / 2, y0);
  cairo_rotate(cr, -0.04);
  cairo_rectangle(cr, -w * 0.14, -margin * 1.2, w * 0.28, margin * 2.6);
  cairo_set_source_rgba(cr, 0.95, 0.95, 0.92, 0.75);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0.70, 0.70, 0.66, 0.6);
  cairo_stroke(cr);
  cairo_restore(cr);

  cairo_destroy(cr);
  cairo_surface_write_to_png_stream(surface, &appendBytes, &png);
  cairo_surface_destroy(surface);
  return png;
}

void registerNotePicture() {
  static std::once_flag once;
  // Should the drawing throw, the flag stays unset and the next call tries again.
  std::call_once(once, [] { report::registerImage("PostIt.jpg", drawNotePicture(600, 520)); });
}

}  // namespace crv::ar::invprint
