/*
 * Cuts the configuration file into pieces; readPiece edits what readRawPiece returns, so both cut
 * at the same places.
 */
#include "run/config_piece.h"

#include <cstring>

namespace linktrail {

bool readRawPiece(FILE* file, std::string* piece) {
  piece->clear();
  std::size_t counted = 0;
  while (counted < kPieceLength) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\r') {
      const int after = std::getc(file);
      // After 1022 characters the pair is still taken whole, which makes a raw piece of 1024
      // bytes.
      if (after == '\n') {
        *piece += "\r\n";
        break;
      }
      if (after != EOF) std::ungetc(after, file);
    }
    *piece += static_cast<char>(c);
    ++counted;
    if (c == '\n') break;
  }
  return !piece->empty();
}

bool readPiece(FILE* file, std::string* piece, bool* lineEnded) {
  if (!readRawPiece(file, piece)) return false;
  // Asked before the cut at a NUL below, which can drop the line feed.
  if (lineEnded != nullptr) *lineEnded = piece->back() == '\n';
  // A CR LF can only end a raw piece.
  const std::size_t size = piece->size();
  if (size >= 2 && (*piece)[size - 2] == '\r' && (*piece)[size - 1] == '\n')
    piece->erase(size - 2, 1);
  piece->resize(std::strlen(piece->c_str()));
  // The piece is empty here when its first byte was NUL; only false means the end.
  return true;
}

void chopLineEnd(std::string* line) {
  if (!line->empty() && line->back() == '\n') {
    line->pop_back();
    if (!line->empty() && line->back() == '\r') line->pop_back();
  }
}

}  // namespace linktrail
