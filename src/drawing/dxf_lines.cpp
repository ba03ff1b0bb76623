/*
 * Builds number value lines and entity openings in each piece's fixed array, counting the bytes
 * used as it goes.
 */
#include "drawing/dxf_lines.h"

#include <cstring>

namespace wegplot {

void Piece::Append(std::string_view text) {
  std::memcpy(text_ + length_, text.data(), text.size());
  length_ = static_cast<unsigned char>(length_ + text.size());
}

FreeLine::FreeLine(float value) {
  std::size_t length = FormatNumberText(text_, value);
  // For 0.5f the text " .5" takes 3 bytes, and these three make length_ 6.
  text_[length++] = ' ';
  text_[length++] = '\r';
  text_[length++] = '\n';
  length_ = static_cast<unsigned char>(length);
}

NumberLine::NumberLine(float value) {
  std::size_t length = FormatNumberText(text_, value);
  text_[length++] = '\r';
  text_[length++] = '\n';
  length_ = static_cast<unsigned char>(length);
}

EntityHead::EntityHead(std::string_view entity, std::string_view layer) {
  Append("0\r\n");
  // Cut only to guard the array: no caller passes longer names.
  Append(entity.substr(0, kMaxEntityLength));
  Append("\r\n8\r\n");
  Append(layer.substr(0, kMaxLayerLength));
  // The longest head, 3 + 6 + 5 + 12 + 6 = 32 bytes, fills the array exactly, leaving no
  // terminating zero.
  Append("\r\n10\r\n");
}

}  // namespace wegplot
