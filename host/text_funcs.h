// The host's text helpers (pure functions behind gfunc; see pub_u_func).
#pragma once

#include "runtime/value/value.h"

namespace host {

// Piece n (from 1) of `text` cut at `separator`. A piece that is not there, n < 1 included, is "".
// An empty separator leaves the whole text as piece 1. A null text or separator answers null.
rt::String xsubs(const rt::String& text, const rt::String& separator, int n);

// The number of pieces of `text` cut at `separator`. Each piece may be closed by the separator,
// so "a=1^b=2^" and "a=1^b=2" both hold two pieces; "" and null hold none; "^" holds one empty
// piece. An empty or null separator counts a non-empty text as one piece.
int xcnts(const rt::String& text, const rt::String& separator);

// The text, with null turned into "".
rt::String str2str(const rt::String& text);

// The text fitted to exactly `width` character columns, as on a pin printer: a character takes as
// many columns as it has bytes in GBK (ASCII one, Chinese two, a character that GBK cannot hold one,
// as it prints as "?"). Mode 1 places the text at
// the left, 2 in the middle (an odd spare column goes to the right), 3 at the right; any other
// mode places it at the left. A text that is too wide keeps its beginning; a double-width character
// that would be cut in two is left out and a blank takes its column. Null reads as "".
// A width below 1 answers "".
rt::String xlen_str(const rt::String& text, int width, int mode);

// The text without blanks: ASCII spaces, tabs, line breaks and the full-width blank U+3000 are
// removed, so "商 品　名称" becomes "商品名称". Null stays null.
rt::String compress_str(const rt::String& text);

// Decodes a member card's stored balance (card_sbalance) into plain decimal text. The stand-in
// stores balances as plain decimal text; blanks around it are dropped and an empty or null stored
// value, a card without balance, answers "0".
rt::String str_xor2(const rt::String& stored);

// Column width of a UTF-8 text as xlen_str counts it (its length in GBK bytes).
int text_columns(std::string_view utf8);

}  // namespace host
