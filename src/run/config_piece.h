// The configuration file is read in pieces, as fgets reads a text file into a
// 1024-byte buffer: at most 1023 characters, up to and including a line feed,
// so a longer line arrives in pieces and each piece is judged as a line of its
// own. The reader and the rewrite of dead areas read the same pieces.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace linktrail {

constexpr std::size_t kPieceLength = 1023;

// The next piece with its bytes as they are, so that a rewrite can copy it
// unchanged: CR LF counts as one character, as text mode reads it on the
// DOS-family systems, but both bytes stay in the piece, and a NUL byte is kept.
// False at the end of the file.
bool readRawPiece(FILE* file, std::string* piece);

// The next piece as the reader takes it: the same characters with CR LF as one
// line feed, ending at a zero byte as the C string it was read into would.
// False at the end of the file. *lineEnded, when given, tells whether the
// piece ended its line (the next piece begins a new one).
bool readPiece(FILE* file, std::string* piece, bool* lineEnded = nullptr);

// Removes one line end, LF or CR LF.
void chopLineEnd(std::string* line);

}  // namespace linktrail
