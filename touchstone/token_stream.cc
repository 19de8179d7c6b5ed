#include "touchstone/token_stream.h"

namespace zchart::touchstone {

namespace {

constexpr int kEnd = -1;
constexpr int kControlZ = 0x1A;

bool isSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool endsWord(int c) { return c == kEnd || c == '\n' || c == '!' || isSeparator(c); }

}  // namespace

TokenStream::TokenStream(ByteSource& source) : source_(source), block_(kBlockSize) {
  text_.reserve(kMaxTextLength);
}

int TokenStream::refill() {
  if (exhausted_) return kEnd;
  const auto count = source_.readSome(block_);
  if (!count || *count == 0) {
    exhausted_ = true;
    failed_ = !count;
    return kEnd;
  }
  position_ = 0;
  limit_ = *count;
  return peek();
}

int TokenStream::peek() {
  if (position_ >= limit_) return refill();
  const int c = static_cast<unsigned char>(block_[position_]);
  if (c == kControlZ) {
    exhausted_ = true;
    limit_ = position_;
    return kEnd;
  }
  return c;
}

void TokenStream::take() {
  if (block_[position_] == '\n') {
    ++here_.line;
    here_.column = 1;
  } else {
    ++here_.column;
  }
  ++position_;
}

void TokenStream::appendToText(int character, std::size_t& length) {
  if (text_.size() < kMaxTextLength) text_.push_back(static_cast<char>(character));
  ++length;
}

bool TokenStream::takeLoneCarriageReturn() {
  take();
  if (peek() == '\n') return false;
  ++here_.line;
  here_.column = 1;
  return true;
}

Token TokenStream::next() {
  int c = peek();
  SourcePosition start = here_;
  const auto lineEnd = [&]() { return Token{Token::Kind::LineEnd, start, {}, 0}; };
  for (;;) {
    while (isSeparator(c)) {
      start = here_;
      if (c == '\r' && takeLoneCarriageReturn()) return lineEnd();
      if (c != '\r') take();
      c = peek();
    }
    if (c != '!') break;
    while (c != kEnd && c != '\n') {
      start = here_;
      if (c == '\r' && takeLoneCarriageReturn()) return lineEnd();
      if (c != '\r') take();
      c = peek();
    }
  }
  text_.clear();
  std::size_t length = 0;
  start = here_;
  const auto token = [&](Token::Kind kind) {
    return Token{kind, start, std::string_view(text_.data(), text_.size()), length};
  };
  if (c == kEnd) return token(failed_ ? Token::Kind::ReadError : Token::Kind::End);
  if (c == '\n') {
    take();
    return token(Token::Kind::LineEnd);
  }
  if (c == '#') {
    take();
    return token(Token::Kind::OptionMarker);
  }
  if (c == '[') {
    take();
    for (c = peek(); c != ']'; c = peek()) {
      if (c == kEnd || c == '\n' || c == '\r' || length > kMaxTextLength) {
        return token(Token::Kind::UnclosedKeyword);
      }
      appendToText(c, length);
      take();
    }
    take();
    return token(Token::Kind::Keyword);
  }
  // No valid token is longer than the text kept of it: a word that goes on
  // past that ends there, so that input without separators ends too.
  while (!endsWord(c) && length <= kMaxTextLength) {
    appendToText(c, length);
    take();
    c = peek();
  }
  return token(Token::Kind::Word);
}

}  // namespace zchart::touchstone
