#pragma once
// What the read-only views share (not for callers).
#include <string>

#include "platform/db/file.h"
#include "platform/runtime/types.h"

namespace crv::miscview {

// Puts a buffer back as it was when the view opened.
template <class Rec>
class KeepBuffer {
 public:
  explicit KeepBuffer(Rec& buffer) : buffer_(buffer), copy_(buffer) {}
  ~KeepBuffer() { buffer_ = copy_; }
  KeepBuffer(const KeepBuffer&) = delete;
  KeepBuffer& operator=(const KeepBuffer&) = delete;

 private:
  Rec& buffer_;
  Rec copy_;
};

// A customer's name, read through a buffer of the view's own ("" when not found).
std::string customerName(Long customerId);

}  // namespace crv::miscview
