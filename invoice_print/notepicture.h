#pragma once
// The sticky-note picture the invoice formats print an invoice's note on ("~PostIt.jpg"),
// drawn by the program itself and registered once as a built-in picture.
#include <string>

namespace crv::ar::invprint {

// Registers the picture under "PostIt.jpg" the first time it is called; later calls do nothing.
void registerNotePicture();
// The picture as PNG bytes: a pale yellow note with a shadow, a turned-up corner and a strip
// of tape, `width` by `height` pixels.
std::string drawNotePicture(int width, int height);

}  // namespace crv::ar::invprint
