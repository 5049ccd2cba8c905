// px_decode IMAGE: writes the document text held in a kq2 -g image to
// standard output (the header is checked, the rest expanded with LZ6DECODE).
// Exit status 1 when the file cannot be read or is not a valid image.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "host/px_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: px_decode IMAGE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "px_decode: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string doc;
  if (!vantrel::ReadPxImage(image, doc)) {
    std::fprintf(stderr, "px_decode: %s is not a valid image\n", argv[1]);
    return 1;
  }
  std::fwrite(doc.data(), 1, doc.size(), stdout);
  return 0;
}
