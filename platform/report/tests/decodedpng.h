/*
 * Decodes a PNG held in memory into a cairo surface at construction, then answers size and colour
 * queries from that surface. Check valid() first, since a failed decode still yields an object.
 */
#pragma once
// What the drawing tests read their pictures back with.
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace crv::report::testkit {

// A PNG decoded through cairo, read pixel by pixel.
class DecodedPng {
 public:
  explicit DecodedPng(const std::string& png) {
    struct Src {
      const std::string* b;
      size_t pos;
    } src{&png, 0};
    surface_ = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* data, unsigned int len) -> cairo_status_t {
          auto* s = static_cast<Src*>(c);
          // Cairo takes success to mean all len bytes were filled, so a truncated PNG must fail
          // here.
          if (s->b->size() - s->pos < len) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, s->b->data() + s->pos, len);
          s->pos += len;
          return CAIRO_STATUS_SUCCESS;
        },
        &src);
  }
  ~DecodedPng() { cairo_surface_destroy(surface_); }
  // The surface has one owner; a copy would destroy it twice.
  DecodedPng(const DecodedPng&) = delete;
  DecodedPng& operator=(const DecodedPng&) = delete;

  bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // The pixel's colour as 0xRRGGBB.
  uint32_t rgb(int x, int y) const {
    // Rows are stride bytes apart, which may exceed 4 * width; x and y are not range-checked.
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    // Drops the top byte: 0xFFCC2020 becomes 0xCC2020.
    return v & 0xFFFFFF;
  }

 private:
  cairo_surface_t* surface_;
};

}  // namespace crv::report::testkit
