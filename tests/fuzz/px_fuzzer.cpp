// libFuzzer entry for the .px image reader (make fuzz): any bytes are read
// as an image; one that is accepted must write back to the same document.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/px_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  std::string doc = "untouched";
  if (!vantrel::ReadPxImage(image, doc)) {
    if (doc != "untouched") throw std::logic_error("a refused image changed the document");
    return 0;
  }
  std::string again;
  if (!vantrel::ReadPxImage(vantrel::MakePxImage(doc), again) || again != doc)
    throw std::logic_error("an accepted document does not come back from its own image");
  return 0;
}
